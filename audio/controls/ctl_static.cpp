// "Ustatic": a one-line label that ends in "..." when its text is wider than the window, and
// "Uimg": the default cover picture in its frame.
#include "ctl_controls.h"
#include "ctl_state.h"
#include "soc_log.h"

namespace {

struct StaticState {
  uint32_t unused;
};

struct ImgState {
  uint32_t source, flag;  // a picture source nothing sets
  RECT rect;
};

// Writes "..." over the last three characters, one position earlier each round, until the
// text fits; a text of three characters or fewer is left to the clip.
int shorten(HDC dc, WCHAR* text, int len, int width) {
  SIZE sz{};
  GetTextExtentPointW(dc, text, len, &sz);
  int at = len - 3;
  while (sz.cx > width && at >= 0 && len > 3) {
    text[at] = text[at + 1] = text[at + 2] = u'.';
    text[at + 3] = 0;
    len = at + 3;
    GetTextExtentPointW(dc, text, len, &sz);
    --at;
  }
  return len;
}

void paint_static(HWND h) {
  soc_log_debug("%s(%d) :", "ctlsta_WndProc", 59);
  soc_log_debug("WM_PAINT Begin \n");
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  ctl_clear(h, dc);
  SelectObject(dc, GetStockObject(104));
  WCHAR text[780];
  int len = GetWindowTextW(h, text, 780);
  RECT r;
  GetClientRect(h, &r);
  len = shorten(dc, text, len, r.right - r.left);
  if (len) DrawTextW(dc, text, len, &r, 0x820);
  EndPaint(h, &ps);
  soc_log_debug("%s(%d) :", "ctlsta_WndProc", 95);
  soc_log_debug("WM_PAINT End \n");
}

}  // namespace

LRESULT ctlsta_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState* s = ctl_state_for<StaticState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_DESTROY: ctl_state_free<StaticState>(h); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_GETTEXT:
    case 14: return 0;  // WM_GETTEXTLENGTH
    case WM_SETTEXT:
      SetWindowTextW(h, reinterpret_cast<LPCWSTR>(lParam));
      ctl_repaint(h);
      return TRUE;
    case WM_PAINT:
      paint_static(h);
      return DefWindowProcW(h, msg, wParam, lParam);
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

LRESULT ctlImg_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ImgState* s = ctl_state_for<ImgState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: GetWindowRect(h, &s->rect); return 0;
    case WM_DESTROY: ctl_state_free<ImgState>(h); return 0;
    case WM_SETCTRLIMAGES: ctl_repaint(h); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      ctl_clear(h, dc);
      DrawBmpResource(dc, 0, 0, GetInstanceHandle(), 2027);
      DrawPngResource(dc, 15, 44, GetInstanceHandle(), 2005);
      EndPaint(h, &ps);
      return 0;
    }
    default: return ctl_default(h, msg, wParam, lParam, true);
  }
}
