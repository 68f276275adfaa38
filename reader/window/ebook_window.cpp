// The reader's main window: class, buttons and volume bar, creation and end, and the window
// procedure that hands each message to its module.
#include <cstdlib>
#include <cstring>

#include "ebook_text.h"
#include "ebook_window.h"

// Runs the reader's main window from class registration to the end of the program.
// Ebookctl_RegisterClass has to come before Ebookctl_CreateMain, whose window creation triggers
// WM_CREATE; there Ebookctl_Create allocates the record and stores it in the window's extra bytes.
// Ebook_MainWndProc fetches the record from there for each message and passes it to the handler.
// WM_DESTROY saves the settings, releases what the record holds and ends the message loop.
HWND g_hVoiceSz = 0;
int g_iVoice = 0;
HWND g_hMenuHwnd = 0;
int g_index = 0;

namespace {

constexpr DWORD conMainStyle = 0xCF0000;
constexpr DWORD conChildStyle = 0x50000000;
constexpr DWORD conOfnSize = 76;  // as the device's programs pass it
constexpr const char16_t* conBookFilter = u"*.txt;*.lrc;";

struct ButtonRow {
  // Serves as the child id as well, so a press comes back to the main window as this command.
  UINT command;
  UINT image;
  RECT at;
};
constexpr ButtonRow conButtons[] = {
    {EBOOK_CMD_TTS, conEbookImgPlay, {560, 0, 640, 56}},
    {EBOOK_CMD_BACK, IDB_EBOOK_BACK, {44, 424, 138, 480}},
    {EBOOK_CMD_PAGEUP, IDB_EBOOK_PAGEUP, {198, 424, 292, 480}},
    {EBOOK_CMD_PAGEDOWN, IDB_EBOOK_PAGEDOWN, {360, 424, 454, 480}},
    {EBOOK_CMD_MENU, IDB_EBOOK_MENU, {516, 424, 610, 480}},
    {EBOOK_CMD_VOLUME, IDB_EBOOK_VOLUME, {663, 424, 757, 480}},
};

void Ebookctl_Create(HWND hwnd) {
  auto* w = static_cast<Ebook_Window*>(calloc(1, sizeof(Ebook_Window)));
  // Leaves the window without a record, which WM_CREATE reports as -1 so that the creation fails.
  if (!w) return;
  SetWindowLongW(hwnd, 0, (LONG_PTR)w);
  memset(&g_SaveFile, 0, sizeof g_SaveFile);
  // Negative coordinates mean that no press is under way, which the move and release handlers
  // test.
  w->downx = w->downy = -1;
  w->namelen = -1;
  w->textrect = {10, 0, 770, 480};
  w->view.window = hwnd;
  // Looks the record up through the window instead of keeping a pointer to it, so a call after the
  // window's end finds null and returns false.
  w->view.rearm_pagetimer = [](EbookTtsView* v) {
    Ebook_Window* owner = Ebookctl_record(v->window);
    return owner && Ebookctl_SetTimer(owner);
  };
  w->draw = Ebook_res_create(hwnd, &w->textrect);
  // Points into the draw record, so it is of no use once that is freed.
  w->drawrect = w->draw ? &w->draw->textrect : nullptr;
  Ebookctl_getini(&g_SaveFile);
  OPENFILENAMEW& ofn = w->ofn;
  ofn.lStructSize = conOfnSize;
  ofn.hwndOwner = hwnd;
  ofn.lpstrFilter = conBookFilter;
  // The file dialog's structure points into this same record, so the record must stay at its
  // address for the window's whole life.
  ofn.lpstrFile = w->bookpath;
  ofn.nMaxFile = conEbookPathUnits;
  ofn.lpstrInitialDir = nullptr;
  ofn.Flags = 0;
}

void Ebookctl_Destroy(HWND hwnd, Ebook_Window* w) {
  // The settings are saved first, while everything is still in place.
  file_ebooksave(&g_SaveFile);
  // Reading aloud ends before the text in the same view is closed.
  if (gtts_htts) Ebookctl_TTSexit(&w->view);
  if (w->view.text) consel_text_close(w->view.text);
  w->view.text = nullptr;
  Ebook_res_destroy(w->draw);
  w->draw = nullptr;
  Ebookctl_KillTimer(w);
  hButton = 0;
  // The slot is cleared before the memory is freed, so messages that still arrive see no record
  // instead of a dangling pointer.
  SetWindowLongW(hwnd, 0, 0);
  free(w);
}

HWND add_button(HWND main, HINSTANCE instance, const ButtonRow& row) {
  // The table gives corners, while the call wants a size: 560 to 640 makes a button 80 wide.
  HWND b = CreateWindowExW(0, u"Button", u"", conChildStyle, row.at.left, row.at.top, row.at.right - row.at.left,
                           row.at.bottom - row.at.top, main, (HMENU)(uintptr_t)row.command, instance, nullptr);
  if (!b) return 0;
  ZarButtonImages images{instance, row.image, {0, 0}};
  SendMessageW(b, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
  return b;
}

void add_volume_bar(HWND main, HINSTANCE instance) {
  // Created without WS_VISIBLE, so the bar stays hidden until something shows it.
  g_hVoiceSz = CreateWindowExW(0, u"msctls_trackbar32", u"", conChildStyle & ~WS_VISIBLE, 155, 355, 500, 80, main,
                               (HMENU)(uintptr_t)conEbookVolumeBarId, instance, nullptr);
  if (!g_hVoiceSz) return;
  ZarTrackbarImages images{instance, IDB_EBOOK_VOLTRACK, IDB_EBOOK_VOLTHUMB, IDB_EBOOK_VOLDONE, 25, 48, {0, 32, 0, 0}};
  SendMessageW(g_hVoiceSz, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
  SendMessageW(g_hVoiceSz, TBM_SETRANGE, 0, conEbookVolumeMax << 16);
  // Starts from the system's volume and sets the bar directly. Ebookctl_setvolume is not needed,
  // as there is no change to write back.
  g_iVoice = GetSystemMetrics(SM_ZAR_VOLUME);
  SendMessageW(g_hVoiceSz, TBM_SETPOS, 1, g_iVoice);
}

}  // namespace

// Null before WM_CREATE has stored the record, since extra bytes start as zero, and again after
// Ebookctl_Destroy.
Ebook_Window* Ebookctl_record(HWND hwnd) { return reinterpret_cast<Ebook_Window*>(GetWindowLongW(hwnd, 0)); }

int Ebook_register(HINSTANCE instance, LPCWSTR cls, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.style = 3;
  wc.lpfnWndProc = proc;
  // Room for the pointer at offset 0, which Ebookctl_record reads back.
  wc.cbWndExtra = 8;
  wc.hInstance = instance;
  wc.hbrBackground = GetStockObject(0);
  wc.lpszClassName = cls;
  return RegisterClassW(&wc) != 0;
}

int Ebookctl_RegisterClass(HINSTANCE instance) { return Ebook_register(instance, u"Ebook_Main", Ebook_MainWndProc); }

HWND Ebookctl_CreateMain(HINSTANCE instance) {
  HWND main = CreateWindowExW(0, u"Ebook_Main", u"Ebook", conMainStyle, 0, 0, 800, 480, 0, 0, instance, nullptr);
  // Without a window or its record, no children are made and g_hParent is left alone.
  if (!main || !Ebookctl_record(main)) return main;
  g_hParent = main;
  SetWindowLayer(main, 0);
  for (const ButtonRow& row : conButtons) {
    HWND b = add_button(main, instance, row);
    // This button's handle is kept so that other code can repaint it, as OnKeyup does. It is put
    // on layer 1, while the main window is on layer 0.
    if (row.command == EBOOK_CMD_TTS) {
      hButton = b;
      if (b) SetWindowLayer(b, 1);
    }
  }
  add_volume_bar(main, instance);
  return main;
}

LRESULT Ebook_MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Still null when WM_CREATE arrives, which is why that case reads the record again after
  // creating it.
  Ebook_Window* w = Ebookctl_record(hwnd);
  switch (msg) {
    case WM_CREATE:
      Ebookctl_Create(hwnd);
      if (!Ebookctl_record(hwnd)) return -1;
      break;
    case WM_DESTROY:
      if (w) Ebookctl_Destroy(hwnd, w);
      // Runs even without a record, so the message loop still ends.
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      if (w) {
        Ebookctl_Paint(hwnd, w);
        return 0;
      }
      break;
    case WM_NOTIFY:
      if (w) Ebookctl_Notify(w, reinterpret_cast<const NMHDR*>(lParam));
      break;
    case WM_KEYDOWN:
      return w ? OnKeydown(w, wParam) : 0;
    case WM_KEYUP:
      return w ? OnKeyup(hwnd, w, wParam) : 0;
    case WM_COMMAND:
      if (w) Ebookctl_Command(hwnd, w, wParam, lParam);
      break;
    case WM_TIMER:
      // The page timer drives automatic page turning through the same call that a tap or a drag
      // uses.
      if (w && wParam == conEbookPageTimer) Ebookctl_pagedown(w);
      break;
    case WM_LBUTTONDOWN:
      if (w) Ebookctl_HandleDown(w, lParam);
      break;
    case WM_MOUSEMOVE:
      if (w) Ebookctl_HandleMove(w, lParam);
      break;
    case WM_LBUTTONUP:
      if (w) Ebookctl_HandleUp(w, lParam);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
