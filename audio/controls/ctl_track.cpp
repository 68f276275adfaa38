// "Utrack": the music player's picture slider for seeking, volume and the equaliser bands: a
// track, a done part up to the thumb's centre and a thumb; dragged, tapped or stepped with keys.
#include <algorithm>

#include "ctl_controls.h"
#include "ctl_range.h"
#include "ctl_state.h"

namespace {

// Each window keeps one state block with range, position and pictures, and the thumb's place in
// pixels is worked out afresh by geometry_of when needed. thumb_of turns a position into pixels
// and position_at turns a pointer into a position, so both have to read the same Geometry. User
// input stores the position before it notifies the parent, so a handler that sends TBM_GETPOS
// reads the new value.
struct TrackState {
  int32_t dragging, moved;
  int32_t last_x, last_y;
  int32_t minimum, maximum, position;
  UtrackImages img;
};

struct Geometry {
  RECT usable;
  int length;  // the way the thumb's corner travels
  bool vertical, bottom_up;
};

Geometry geometry_of(HWND h, const TrackState* t) {
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  Geometry g{};
  g.usable = SubMarginRect(h, t->img.margin);
  g.vertical = style & UTKS_VERT;
  g.bottom_up = g.vertical && (style & UTKS_REVERSED);
  // The thumb's corner can travel only what the thumb leaves free: 251 high with a thumb of 20
  // gives 231. A control smaller than its thumb gives a length below 1, which position_at checks
  // for.
  g.length = g.vertical ? (g.usable.bottom - g.usable.top) - (int)t->img.thumb_h
                        : (g.usable.right - g.usable.left) - (int)t->img.thumb_w;
  return g;
}

POINT thumb_of(const Geometry& g, const TrackState* t) {
  int done = ctl_range_done(t->position, t->minimum, t->maximum, g.length);
  if (!g.vertical) return {g.usable.left + done, g.usable.top};
  // Measured from the lower edge: with bottom 251, thumb 20 and length 231, done 0 puts the corner
  // at 231 and done 231 puts it at 0.
  if (g.bottom_up) return {g.usable.left, g.usable.bottom - done - (int)t->img.thumb_h};
  return {g.usable.left, g.usable.top + done};
}

int position_at(const Geometry& g, const TrackState* t, POINT p) {
  // Keeps the division below off zero and the clamp's bounds in order.
  if (t->minimum >= t->maximum || g.length < 1) return t->minimum;
  int offset = !g.vertical   ? p.x - g.usable.left - (int)t->img.thumb_w / 2
               : g.bottom_up ? g.usable.bottom - p.y - (int)t->img.thumb_h / 2
                             : p.y - g.usable.top - (int)t->img.thumb_h / 2;
  int64_t span = (int64_t)t->maximum - t->minimum;
  // Rounds a positive offset up: with a span of 23 over 251 pixels, offset 1 gives (23 + 250) /
  // 251 = 1. The product needs 64 bits for wide ranges, and a pointer beyond the track is brought
  // back by the clamp.
  int64_t v = ((int64_t)offset * span + g.length - 1) / g.length + t->minimum;
  return (int)std::clamp<int64_t>(v, t->minimum, t->maximum);
}

void paint(HWND h, TrackState* t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HINSTANCE inst = GetInstanceHandle();
  DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
  if (style & UTKS_PARENTBACK) SendMessageW(GetParent(h), WM_PRINTCLIENT, (WPARAM)dc, 4);
  if (t->img.track) DrawBmpResource(dc, 0, 0, inst, t->img.track);
  Geometry g = geometry_of(h, t);
  POINT thumb = thumb_of(g, t);
  RECT done = g.usable;
  if (!g.vertical) done.right = thumb.x + (int)t->img.thumb_w / 2;
  else if (g.bottom_up) done.top = thumb.y + (int)t->img.thumb_h / 2;
  else done.bottom = thumb.y + (int)t->img.thumb_h / 2;
  ctl_draw_clipped(dc, done, g.usable.left, g.usable.top, t->img.done);
  if (!(style & UTKS_NOTHUMB) && t->img.thumb) DrawPngResource(dc, thumb.x, thumb.y, inst, t->img.thumb);
  EndPaint(h, &ps);
}

void keep_point(TrackState* t, POINT p) {
  t->last_x = p.x;
  t->last_y = p.y;
}

LRESULT range_changed(HWND h, WPARAM redraw) {
  if (redraw) ctl_repaint(h);
  return 0;
}

}  // namespace

LRESULT ctltrack_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  TrackState* t = ctl_state_for<TrackState>(h, msg);
  if (!t) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_DESTROY:
      if (GetCapture() == h) ReleaseCapture();
      ctl_state_free<TrackState>(h);
      return 0;
    case TBM_GETPOS: return t->position;
    case TBM_SETPOS:
      // std::clamp needs an upper bound not below the lower one, hence the max. Set the range
      // first: while it is 0 to 0, every position becomes 0.
      t->position = std::clamp((int)lParam, t->minimum, std::max(t->minimum, t->maximum));
      return range_changed(h, wParam);
    case TBM_SETRANGE:
      t->minimum = LOWORD(lParam);
      t->maximum = HIWORD(lParam);
      return range_changed(h, wParam);
    case TBM_SETRANGEMIN:
      t->minimum = (int)lParam;
      return range_changed(h, wParam);
    case TBM_SETRANGEMAX:
      t->maximum = (int)lParam;
      return range_changed(h, wParam);
    case WM_SETCTRLIMAGES:
      // Copied, so the sender's record may be a local. Its margin and thumb size also change the
      // layout.
      if (lParam) t->img = *reinterpret_cast<const UtrackImages*>(lParam);
      return range_changed(h, wParam);
    case WM_PAINT: paint(h, t); return 0;
    case WM_LBUTTONDOWN:
      if (t->dragging) return 0;
      SetCapture(h);
      keep_point(t, ctl_point(lParam));
      t->dragging = 1;
      // A press leaves the position alone; a tap takes effect at the release.
      t->moved = 0;
      ctl_repaint(h);
      return 0;
    case WM_MOUSEMOVE: {
      if (!t->dragging) return 0;
      int p = position_at(geometry_of(h, t), t, ctl_point(lParam));
      if (p != t->position) {
        t->position = p;
        t->moved = 1;
        keep_point(t, ctl_point(lParam));
        control_SendNotify(0, h, NM_TRACKBAR_CHANGING);
        ctl_repaint(h);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      // The platform keeps a capture until it is released.
      if (GetCapture() == h) ReleaseCapture();
      if (!t->dragging) return 0;
      t->dragging = 0;
      int p = position_at(geometry_of(h, t), t, ctl_point(lParam));
      // After a drag the last move has usually stored the final position already, so moved is what
      // still sends the closing notification.
      if (p != t->position || t->moved) {
        t->position = p;
        control_SendNotify(0, h, NM_RELEASEDCAPTURE);
        ctl_repaint(h);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int p = t->position;
      if (wParam == 38 || wParam == 179) p = std::min(p + 1, t->maximum);
      else if (wParam == 40 || wParam == 180) p = std::max(p - 1, t->minimum);
      if (p == t->position) return 0;
      Geometry g = geometry_of(h, t);
      // Taken before the position changes: on a wide range one step may not move the thumb by a
      // whole pixel, and then the repaint is skipped.
      POINT before = thumb_of(g, t);
      t->position = p;
      control_SendNotify(0, h, NM_TRACKBAR_CHANGING);
      POINT after = thumb_of(g, t);
      if (before.x != after.x || before.y != after.y) ctl_repaint(h);
      return 0;
    }
    case WM_KEYUP: return 0;
    default: return ctl_default(h, msg, wParam, lParam, false);
  }
}
