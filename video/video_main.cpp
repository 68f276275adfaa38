// The video program's start: files from the command line or the file dialog into the play
// list, the window opened from either, and the message loop with its input filter.
#include <cstdlib>
#include <cstring>
#include <string>

#include "entry.h"
#include "player_cs_log.h"
#include "player_video.h"
#include "video_window.h"

VideoHookParam g_HookParam;

const char16_t contcVideoFileSpec[] =
    u"*.avi;*.wmv;*.mov;*.mpeg;*.vob;*.mpg;*.dat;*.rmvb;*.rm;*.m2ts;*.ts;*.tp;*.trp;*.mkv;*.m2v;*.mp4;"
    u"*.divx;*.3gp;*.asf;*.flv";

namespace {

constexpr DWORD conRecordSize = 76;  // what the device's players pass
constexpr DWORD conOfnFlags = 0x3000220;

// A file named on the command line that cannot be opened: the user is told before the dialog.
void say_cannot_play(HINSTANCE instance) {
  char16_t text[VIDEO_STRING_MAX + 1] = {0};
  LoadStringW(instance, IDS_CANNOT_PLAY, text, VIDEO_STRING_MAX + 1);
  VideoTimedMessageBox(0, text, MB_ICONHAND | 0x200000);
}

bool names_a_file(const std::u16string& line) {
  size_t used = line.find(u'\0');
  return line.substr(0, used).find_first_not_of(u' ') != std::u16string::npos;
}

}  // namespace

int FillPlayerlist(const char16_t* buffer, DWORD size) {
  player_list_init();
  int added = 0;
  for (DWORD at = 0; at < size && buffer[at];) {
    DWORD end = at;
    while (end < size && buffer[end]) ++end;
    if (end == size) break;  // a name cut by the buffer's end is not a file
    if (player_list_add(buffer + at)) ++added;
    at = end + 1;
  }
  return added;
}

UINT_PTR OFNHookProc(HWND dialog, UINT message) {
  if (message == WM_INITDIALOG) {
    g_HookParam.hwndDialog = dialog;
  } else if (message == WM_OFNFILESCHOSEN) {
    FillPlayerlist(g_HookParam.pListBuffer, VIDEO_LIST_SIZE);
    g_HookParam.bFilterOff = 0;
    Video(g_HookParam.hInstance, 0, 1);
  }
  return 0;
}

int WinMain(HINSTANCE instance, HINSTANCE, char* cmdline, int) {
  g_HookParam.hInstance = instance;
  g_HookParam.bFilterOff = 1;
  g_HookParam.pListBuffer = static_cast<char16_t*>(calloc(VIDEO_LIST_SIZE, sizeof(char16_t)));
  g_HookParam.hwndDialog = 0;
  if (!g_HookParam.pListBuffer) {
    CS_ERR("alloc failed \n");
    return 0;
  }
  player_video_app_init();

  OPENFILENAMEW& ofn = g_HookParam.ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = conRecordSize;
  ofn.lpstrFilter = contcVideoFileSpec;
  ofn.lpstrFile = g_HookParam.pListBuffer;
  ofn.nMaxFile = VIDEO_LIST_SIZE;
  ofn.Flags = conOfnFlags;
  ofn.lpfnHook = OFNHookProc;
  ofn.lpstrFile[0] = 0;

  // The line reaches the dialog's path lookup only, never a shell.
  std::u16string line(ENTRY_CMDLINE_SIZE, 0);
  if (MultiByteToWideChar(CP_UTF8, 0, cmdline, -1, line.data(), (int)line.size()) <= 0) line[0] = 0;
  if (GetOpenFileNameByFilePath(line.c_str(), &ofn, VIDEO_LIST_SIZE, OFNHookProc)) {
    FillPlayerlist(g_HookParam.pListBuffer, VIDEO_LIST_SIZE);
    g_HookParam.bFromDialog = 0;
    g_HookParam.bFilterOff = 0;
    Video(instance, 0, 1);
  } else {
    if (names_a_file(line)) say_cannot_play(instance);
    // The dialog stays up; its hook opens the window for every choice, and leaving it ends
    // the loop below.
    g_HookParam.bFromDialog = 1;
    GetOpenFileNameW(&ofn);
  }
  MSG msg{};
  while (GetMessageW(&msg, 0, 0, 0)) {
    if (!g_HookParam.bFilterOff && FiltrateMessage(g_VideoUI.hwndMain, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  int code = (int)msg.wParam;
  player_video_app_deinit();
  free(g_HookParam.pListBuffer);
  g_HookParam.pListBuffer = nullptr;
  return code;
}
