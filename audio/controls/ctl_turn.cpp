// "Uturn": a button that shows one of its pictures and steps to the next on each release,
// posting the new index to its parent.
#include <cstring>

#include "ctl_controls.h"
#include "ctl_state.h"

namespace {

// The window procedure keeps a private array of picture ids and an index into it. take_layout
// replaces both together, and painting, releases and ctlTurnSetButton check the index or count
// against that array. A count of 0 therefore means nothing to draw or step through.
struct TurnState {
  int32_t index;
  int32_t count;
  uint32_t* images;  // the control's own copy
};

void take_layout(TurnState* s, const UturnImages* rec) {
  free(s->images);
  // Cleared before the early returns, so a failed or empty layout leaves no stale pointer for the
  // next call or WM_DESTROY to free.
  s->images = nullptr;
  s->count = 0;
  s->index = 0;
  if (!rec || rec->count == 0) return;  // nothing to draw, index stays 0
  s->images = static_cast<uint32_t*>(calloc(rec->count, sizeof(uint32_t)));
  if (!s->images) return;
  memcpy(s->images, rec->image, rec->count * sizeof(uint32_t));
  s->count = (int32_t)rec->count;
}

}  // namespace

LRESULT ctlturn_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  TurnState* s = ctl_state_for<TurnState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_DESTROY:
      free(s->images);
      ctl_state_free<TurnState>(h);
      return 0;
    case WM_SETCTRLIMAGES:
      take_layout(s, reinterpret_cast<const UturnImages*>(lParam));
      ctl_repaint(h);
      return 0;
    case WM_LBUTTONUP:
      if (s->count <= 0) return 0;
      // Wraps at the end: with 3 pictures, index 2 goes to 0. The check above keeps the modulo off
      // zero.
      s->index = (s->index + 1) % s->count;
      ctl_repaint(h);
      control_NotifyWindow(GetParent(h), 0, (int)GetWindowLongW(h, GWL_ID), s->index);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (s->count > 0) DrawImageResource(dc, 0, 0, GetInstanceHandle(), s->images[s->index], 0);
      EndPaint(h, &ps);
      return 0;
    }
    default: return ctl_default(h, msg, wParam, lParam, true);
  }
}

int ctlTurnGetButton(HWND turn) {
  auto* s = IsWindow(turn) ? ctrl_state<TurnState>(turn) : nullptr;
  return s ? s->index : 0;
}

// An index outside the pictures is ignored. Nothing is repainted or sent to the parent here, so
// the new picture shows at the next paint.
void ctlTurnSetButton(HWND turn, int index) {
  auto* s = IsWindow(turn) ? ctrl_state<TurnState>(turn) : nullptr;
  if (s && index >= 0 && index < s->count) s->index = index;
}
