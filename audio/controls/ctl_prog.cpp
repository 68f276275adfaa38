// "Uprog": a bar that shows a position in its range: a background and a done part from the
// usable left edge (or, with style 4, from the usable bottom up).
#include <algorithm>

#include "ctl_controls.h"
#include "ctl_range.h"
#include "ctl_state.h"

namespace {

struct ProgState {
  int32_t minimum, maximum, position;
  uint32_t background, done;
  int32_t margin[4];
};

// Keeps the low 16 bits of each bound: a maximum of 70000 is reported as 4464.
LRESULT packed_range(const ProgState* p) { return MAKELONG((WORD)p->minimum, (WORD)p->maximum); }

void paint(HWND h, const ProgState* p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HINSTANCE inst = GetInstanceHandle();
  RECT u = SubMarginRect(h, p->margin);
  bool vertical = GetWindowLongW(h, GWL_STYLE) & UPS_VERT;
  // Pixels to show as done: position 25 in a range of 0 to 100 over 200 usable pixels gives 50.
  int done = ctl_range_done(p->position, p->minimum, p->maximum, vertical ? u.bottom - u.top : u.right - u.left);
  if (p->background) DrawBmpResource(dc, 0, 0, inst, p->background);
  RECT clip = u;
  if (vertical) clip.top = u.bottom - done;
  else clip.right = u.left + done;
  // The picture is anchored at the usable corner in both directions, so progress uncovers it in
  // place instead of moving it. At 0 pixels the clip is empty and nothing is drawn.
  ctl_draw_clipped(dc, clip, u.left, u.top, p->done);
  EndPaint(h, &ps);
}

}  // namespace

LRESULT ctlProg_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ProgState* p = ctl_state_for<ProgState>(h, msg);
  if (!p) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    // Minimum and position are already 0 from the zeroed block, giving a range of 0 to 100.
    case WM_CREATE: p->maximum = 100; return 0;
    case WM_DESTROY: ctl_state_free<ProgState>(h); return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT before = packed_range(p);
      // PBM_SETRANGE packs both bounds into lParam as unsigned 16-bit words; the 32-bit form has
      // one in each parameter and so can carry negative bounds.
      p->minimum = msg == PBM_SETRANGE ? LOWORD(lParam) : (int)wParam;
      p->maximum = msg == PBM_SETRANGE ? HIWORD(lParam) : (int)lParam;
      ctl_repaint(h);
      return before;
    }
    case PBM_SETPOS: {
      LRESULT before = p->position;
      // std::clamp needs an upper bound not below the lower one. With a reversed range such as 10
      // to 5, std::max makes both 10 and the position becomes 10.
      p->position = std::clamp((int)wParam, p->minimum, std::max(p->minimum, p->maximum));
      ctl_repaint(h);
      return before;
    }
    case PBM_GETRANGE:
      if (lParam) {
        auto* out = reinterpret_cast<int32_t*>(lParam);
        out[0] = p->minimum;
        out[1] = p->maximum;
      }
      return wParam ? p->minimum : p->maximum;
    case PBM_GETPOS: return p->position;
    case WM_SETCTRLIMAGES:
      if (const auto* rec = reinterpret_cast<const UprogImages*>(lParam)) {
        p->background = rec->background;
        p->done = rec->done;
        std::copy(rec->margin, rec->margin + 4, p->margin);
      }
      ctl_repaint(h);
      return 0;
    case WM_PAINT: paint(h, p); return 0;
    default: return ctl_default(h, msg, wParam, lParam, false);
  }
}
