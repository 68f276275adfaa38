// "ToolbarWindow32": picture buttons at the hit rectangles its owner gives; a tap posts the
// button's command.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "zarnof_control.h"

namespace {

// Keeps a row of picture buttons whose commands and hit rectangles arrive in separate messages,
// TB_ADDBUTTONS and WM_SETCTRLIMAGES, in either order. Painting and hit testing pair them by
// index. A press is remembered until release, and the command is posted to the parent only when
// both fall on the same button.
struct ToolState {
  std::vector<TBBUTTON> buttons;
  ZarToolbarImages layout;
  int pressed = -1;
};

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

int hit(const ToolState* t, POINT p) {
  // Only indexes that have both a rectangle and a button count. Where rectangles overlap, the
  // lower index wins.
  int n = std::min<int>((int)t->layout.count, (int)t->buttons.size());
  for (int i = 0; i < n; ++i)
    if (inside(t->layout.hit[i], p)) return i;
  return -1;
}

void paint(HWND h, const ToolState* t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  int n = std::min<int>((int)t->layout.count, (int)t->buttons.size());
  // A button without a positive iBitmap is not drawn but can still be tapped.
  for (int i = 0; i < n; ++i)
    if (t->buttons[i].iBitmap > 0)
      DrawImageResource(dc, t->layout.hit[i].left, t->layout.hit[i].top, t->layout.instance,
                        (UINT)t->buttons[i].iBitmap, 0);
  EndPaint(h, &ps);
}

}  // namespace

LRESULT zar_toolbar_proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ToolState* t = zar_control_state<ToolState>(h, msg);
  // Without state, creation fails with -1.
  if (!t) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case TB_ADDBUTTONS: {
      const TBBUTTON* b = (const TBBUTTON*)lParam;
      if (!b) return FALSE;
      // Buttons beyond ZAR_TOOLBAR_MAX are dropped, still with TRUE.
      for (WPARAM i = 0; i < wParam && t->buttons.size() < ZAR_TOOLBAR_MAX; ++i) t->buttons.push_back(b[i]);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TB_BUTTONCOUNT: return (LRESULT)t->buttons.size();
    case WM_SETCTRLIMAGES: {
      const ZarToolbarImages* r = (const ZarToolbarImages*)lParam;
      if (!r) return 0;
      // Only the rectangles the record says it has are read.
      uint32_t n = std::min<uint32_t>(r->count, ZAR_TOOLBAR_MAX);
      t->layout = ZarToolbarImages{};
      memcpy(&t->layout, r, offsetof(ZarToolbarImages, hit) + n * sizeof(RECT));
      // The copied header holds the sender's count, which may exceed the limit, so the capped one
      // replaces it.
      t->layout.count = n;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_PAINT: paint(h, t); return 0;
    case WM_LBUTTONDOWN:
      t->pressed = hit(t, zar_control_point(lParam));
      // Capture brings the release here even when the finger has left the window.
      if (t->pressed >= 0) SetCapture(h);
      return 0;
    case WM_LBUTTONUP: {
      int was = t->pressed;
      t->pressed = -1;
      if (was < 0) return 0;
      ReleaseCapture();
      if (hit(t, zar_control_point(lParam)) == was)
        PostMessageW(GetParent(h), WM_COMMAND, (WPARAM)(WORD)t->buttons[(size_t)was].idCommand, (LPARAM)h);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}
