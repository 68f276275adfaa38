// The picture program's start: files from the command line or the file dialog into the play
// list, the viewer opened from either, and the message loop with its input filter.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entry.h"
#include "soc_log.h"
#include "viewer.h"

PictureHookParam g_HookParam;

const char16_t contcImageFileSpec[] = u"*.png;*.jpg;*.gif;*.bmp";

namespace {

constexpr DWORD conOfnFlags = 0x3000220;

bool is_key(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP; }
bool is_pointer(UINT m) { return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP; }

void open_viewer() {
  g_HookParam.nFiles = FillPlayerlist(g_HookParam.pListBuffer, PICTURE_LIST_SIZE, g_HookParam.ofn.nFileIndex);
  g_HookParam.bDialogUp = 0;
  Picture(g_HookParam.hInstance);
}

}  // namespace

int FillPlayerlist(const char16_t* buffer, DWORD size, int chosen) {
  player_list_init();
  int added = 0;
  for (DWORD at = 0; at < size && buffer[at];) {
    const char16_t* end = std::find(buffer + at, buffer + size, u'\0');
    if (end == buffer + size) break;  // a name cut by the buffer's end is not a file
    if (player_list_add(buffer + at)) ++added;
    at = (DWORD)(end - buffer) + 1;
  }
  if (added > 0) player_list_set_current_index(std::clamp(chosen, 0, added - 1));
  return added;
}

UINT_PTR OFNHookProc(HWND dialog, UINT message) {
  if (message == WM_INITDIALOG) {
    g_HookParam.hwndDialog = dialog;
  } else if (message == WM_OFNFILESCHOSEN) {
    open_viewer();
  }
  return 0;
}

int FiltrateMessage(HWND main, MSG* msg) {
  if (is_key(msg->message)) {
    msg->hwnd = main;
    g_PictureUI.dwLastInput = GetTickCount();
  } else if (is_pointer(msg->message)) {
    // A touch on a shown button stays with it; the rest is the viewer's.
    if (g_PictureUI.bShown) g_PictureUI.dwLastInput = GetTickCount();
    if (!g_PictureUI.bShown || msg->hwnd == g_PictureUI.hwndFront) msg->hwnd = main;
  }
  return 0;
}

int WinMain(HINSTANCE instance, HINSTANCE, char* cmdline, int) {
  g_HookParam = {};
  g_HookParam.bDialogUp = 1;
  g_HookParam.hInstance = instance;
  g_HookParam.pListBuffer = static_cast<char16_t*>(calloc(PICTURE_LIST_SIZE, sizeof(char16_t)));
  if (!g_HookParam.pListBuffer) {
    soc_log_error("%s(%d) : error : ", "WinMain", 99);
    soc_log_error("alloc failed ");
    return 0;
  }
  OPENFILENAMEW& ofn = g_HookParam.ofn;
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = contcImageFileSpec;
  ofn.lpstrFile = g_HookParam.pListBuffer;
  ofn.nMaxFile = PICTURE_LIST_SIZE;
  ofn.Flags = conOfnFlags;
  ofn.lpfnHook = OFNHookProc;

  // The line reaches the dialog's path lookup only, never a shell.
  std::u16string line(ENTRY_CMDLINE_SIZE, 0);
  if (MultiByteToWideChar(CP_UTF8, 0, cmdline, -1, line.data(), (int)line.size()) <= 0) line[0] = 0;
  if (GetOpenFileNameByFilePath(line.c_str(), &ofn, PICTURE_LIST_SIZE, OFNHookProc)) {
    g_HookParam.bFromDialog = 0;
    open_viewer();
  } else {
    // The dialog stays up; its hook opens the viewer for every choice, and leaving it ends
    // the loop below.
    g_HookParam.bFromDialog = 1;
    GetOpenFileNameW(&ofn);
  }
  MSG msg{};
  while (GetMessageW(&msg, 0, 0, 0)) {
    if (!g_HookParam.bDialogUp) FiltrateMessage(g_PictureUI.hwndMain, &msg);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  free(g_HookParam.pListBuffer);
  g_HookParam.pListBuffer = nullptr;
  return 0;
}
