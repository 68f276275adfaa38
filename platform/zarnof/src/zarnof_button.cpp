// "Button": a picture from the program's resources that reports a tap released on it.
#include "zarnof_control.h"

namespace {

struct ButtonState {
  ZarButtonImages images;
  // Set by a press and cleared by its release, so a release with no press before it is ignored.
  bool pressed;
};

void paint(HWND hwnd, ButtonState* st) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (st->images.image) {
    DrawImageResource(dc, 0, 0, st->images.instance, st->images.image, 0);
  } else {
    // Without a picture: a grey face with the window's text.
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetStockObject(st->pressed ? DKGRAY_BRUSH : GRAY_BRUSH));
    WCHAR text[128];
    // Longer text is cut to 127 units plus the NUL.
    GetWindowTextW(hwnd, text, 128);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    SelectObject(dc, GetStockObject(103));
    DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT zar_button_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState* st = zar_control_state<ButtonState>(hwnd, msg);
  if (!st) return msg == WM_CREATE ? -1 : DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_SETCTRLIMAGES:
      // A null lParam keeps the present picture but still repaints.
      if (lParam) st->images = *(const ZarButtonImages*)lParam;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT: paint(hwnd, st); return 0;
    case WM_LBUTTONDOWN:
      st->pressed = true;
      // Capture brings the release here even when it happens outside the button; otherwise pressed
      // could stay set.
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      if (!st->pressed) return 0;
      st->pressed = false;
      ReleaseCapture();
      POINT p = zar_control_point(lParam);
      RECT r;
      GetClientRect(hwnd, &r);
      // Capture can deliver points outside the client area, negative ones included. Right and
      // bottom are exclusive: on a button 80 wide, x 79 counts and 80 does not. A button disabled
      // while pressed reports nothing.
      if (p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom && IsWindowEnabled(hwnd)) zar_control_command(hwnd, 0);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
