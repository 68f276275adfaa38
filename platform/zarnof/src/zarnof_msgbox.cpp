// Message boxes and the busy box: modal boxes on layer 1 above every window, each run by a
// nested message loop on the caller's thread until it is answered (a button, a key, the knob
// msgbox_answer) or, for the busy box, closed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "zarnof_control.h"
#include "zarnof_text.h"
#include "zarnof_win.h"

namespace {

// Callers enter through MessageBoxW, or through CreateBusyBox followed by DoBusyBox. Both creators
// use open_box, which hands a BoxInit to the window procedure, where it is copied into the box's
// own BoxState. The procedure turns a button or key into an answer and destroys the window;
// WM_DESTROY then posts that answer as the quit code, and run returns it. The quit mark belongs to
// one thread, so a box has to be created, run and destroyed on the same thread.
constexpr RECT conBox{200, 140, 600, 340};
constexpr UINT_PTR conTurnTimer = 1;
constexpr UINT conTurnMs = 150;

struct BoxState {
  std::u16string text;
  UINT type;
  bool busy;
  // Starts as the result for a box closed without a choice; a button or key replaces it before the
  // window is destroyed.
  int answer;
  int step;
  HWND buttons[2];
  int count;
};

// Creation record of a box (lpCreateParams).
struct BoxInit {
  LPCWSTR text;
  UINT type;
  bool busy;
};

// The text goes to stdout first, so it still shows there when the log path or file cannot be had.
// The file gets one write in append mode, which keeps a line in one piece beside other writers.
void log_text(const char* what, const std::u16string& text) {
  std::string t = zar_utf16_to_8(text.data(), text.size());
  printf("%s: %s\n", what, t.c_str());
  fflush(stdout);
  char path[512];
  if (zar_root_file("board/zarnof.msgbox.log", path, sizeof path) != 0) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string line = std::string(what) + " " + t + "\n";
  if (write(fd, line.data(), line.size()) != (ssize_t)line.size()) zar_error(what, __LINE__, "log not written \n");
  close(fd);
}

// The low four bits of type hold the button set and the higher bits other options, so they are
// masked off before the comparison.
bool yes_no(UINT type) { return (type & 0xF) == MB_YESNO; }

void add_buttons(HWND box, BoxState* b) {
  int w = conBox.right - conBox.left, h = conBox.bottom - conBox.top;
  static constexpr struct {
    int id;
    const WCHAR* title;
  } conOk[] = {{IDOK, u"OK"}}, conYesNo[] = {{IDYES, u"Yes"}, {IDNO, u"No"}};
  const auto* set = yes_no(b->type) ? conYesNo : conOk;
  b->count = yes_no(b->type) ? 2 : 1;
  for (int i = 0; i < b->count; ++i) {
    // With the 400 wide box a single button starts at 150. A pair starts at 80 and 220, which
    // leaves 40 between the buttons and 80 at either side.
    int x = b->count == 1 ? (w - 100) / 2 : (i == 0 ? w / 2 - 120 : w / 2 + 20);
    b->buttons[i] = CreateWindowExW(0, u"Button", set[i].title, WS_CHILD | WS_VISIBLE, x, h - 60, 100, 44, box,
                                    (HMENU)(uintptr_t)set[i].id, 0, nullptr);
  }
}

void paint(HWND h, BoxState* b) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HBRUSH face = CreateSolidBrush(RGB(48, 48, 56));
  FillRect(dc, &r, face);
  DeleteObject(face);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, GetStockObject(104));
  // The text area ends 10 above the buttons, which start 60 from the bottom, or 14 above the row
  // of dots in a busy box.
  RECT text{20, 20, r.right - 20, b->busy ? r.bottom - 50 : r.bottom - 70};
  DrawTextW(dc, b->text.c_str(), (int)b->text.size(), &text, DT_CENTER | DT_VCENTER);
  if (b->busy) {
    // Eight dots in a row, one of them lit: the box turns while the work goes on.
    for (int i = 0; i < 8; ++i) {
      // In a client area 400 wide the dots start at 120, 140 and so on up to 260, each 10 wide.
      RECT dot{r.right / 2 - 80 + 20 * i, r.bottom - 36, r.right / 2 - 70 + 20 * i, r.bottom - 26};
      FillRect(dc, &dot, GetStockObject(i == b->step % 8 ? WHITE_BRUSH : GRAY_BRUSH));
    }
  }
  EndPaint(h, &ps);
}

HWND open_box(HWND owner, LPCWSTR text, UINT type, bool busy) {
  // This record may live on the stack because WM_CREATE runs inside CreateWindowExW and copies the
  // text. A null text becomes an empty one here, so the procedure can assign it unchecked.
  BoxInit init{text ? text : u"", type, busy};
  HWND box = CreateWindowExW(WS_EX_TOPMOST, u"ZarMessageBox", u"", WS_POPUP, conBox.left, conBox.top,
                             conBox.right - conBox.left, conBox.bottom - conBox.top, owner, 0, 0, &init);
  if (!box) return 0;
  SetWindowLayer(box, 1);
  // The buttons were made on the default layer, under a playing video: they move with the box.
  for (int id : {IDOK, IDYES, IDNO})
    if (HWND button = GetDlgItem(box, id)) SetWindowLayer(button, 1);
  ShowWindow(box, SW_SHOW);
  SetFocus(box);
  UpdateWindow(box);
  return box;
}

// Takes messages for the thread's other windows too, so they keep painting and answering while the
// box is up. The loop ends on WM_QUIT, whose wParam is the code given to PostQuitMessage.
int run(HWND box) {
  MSG m;
  while (GetMessageW(&m, 0, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return (int)m.wParam;
}

}  // namespace

LRESULT zar_msgbox_proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    // The answer ends the box's loop.
    const BoxState* st = (const BoxState*)GetWindowLongW(h, GWL_USERDATA);
    // Copied out before the state is given WM_DESTROY, as the state must not be read after that.
    int answer = st ? st->answer : IDOK;
    zar_control_state<BoxState>(h, WM_DESTROY);
    PostQuitMessage(answer);
    return 0;
  }
  BoxState* b = zar_control_state<BoxState>(h, msg);
  // Without state a box cannot work, so -1 refuses its creation and open_box returns 0.
  if (!b) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: {
      const BoxInit* init = (const BoxInit*)((const CREATESTRUCTW*)lParam)->lpCreateParams;
      b->text = init->text;
      b->type = init->type;
      b->busy = init->busy;
      // A yes/no box that is merely closed counts as No; the other boxes give IDOK.
      b->answer = b->busy ? IDOK : yes_no(b->type) ? IDNO : IDOK;
      if (b->busy) SetTimer(h, conTurnTimer, conTurnMs, nullptr);
      else add_buttons(h, b);
      return 0;
    }
    case WM_PAINT: paint(h, b); return 0;
    case WM_TIMER:
      ++b->step;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_COMMAND:
      // A nonzero high word is a notification other than a click, and must not close the box.
      if (b->busy || HIWORD(wParam) != 0) return 0;
      b->answer = LOWORD(wParam);
      DestroyWindow(h);
      return 0;
    case WM_KEYUP:
      if (b->busy) return 0;
      // Codes 13 and 18 accept and 27 and 8 refuse. With a lone OK button both pairs give IDOK.
      if (wParam == 13 || wParam == 18) b->answer = yes_no(b->type) ? IDYES : IDOK;
      else if (wParam == 27 || wParam == 8) b->answer = yes_no(b->type) ? IDNO : IDOK;
      else return 0;
      DestroyWindow(h);
      return 0;
    case WM_CLOSE: DestroyWindow(h); return 0;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR, UINT type) {
  std::u16string t = text ? text : u"";
  log_text("MessageBoxW", t);
  long knob = zar_knob("msgbox_answer", 0);
  // A plain box can only answer IDOK, so a knob set to IDYES or IDNO still gives IDOK there. Any
  // other knob value shows the box.
  if (knob == IDOK || knob == IDYES || knob == IDNO) return yes_no(type) || knob == IDOK ? (int)knob : IDOK;
  zar_controls_register();
  HWND focus = GetFocus();
  HWND box = open_box(owner, text, type, false);
  if (!box) return IDOK;
  int answer = run(box);
  // open_box took the focus. The window that had it may have been destroyed while the nested loop
  // ran, hence the check.
  if (focus && IsWindow(focus)) SetFocus(focus);
  return answer;
}

HWND CreateBusyBox(HWND owner, LPCWSTR text, LPCWSTR, UINT type) {
  log_text("CreateBusyBox", text ? text : u"");
  zar_controls_register();
  return open_box(owner, text, type, true);
}

// A box already gone is not waited for, since its quit would never come and the loop would hang.
int DoBusyBox(HWND box) { return IsWindow(box) ? run(box) : 0; }
