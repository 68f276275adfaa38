// "msctls_trackbar32": a picture slider (track, done part up to the thumb's centre, thumb)
// dragged with a finger or stepped with the volume keys; the range is integer.
#include <algorithm>

#include "zarnof_control.h"

namespace {

// Maps an integer range onto the pixels a thumb can travel, and back again for the finger.
// done_length and thumb_at turn the position into pixels for painting; position_of turns a touch
// into a position. Dragging, keys and TBM_SETPOS all change the same position, but only dragging
// and keys notify the owner. A drag lives from WM_LBUTTONDOWN to WM_LBUTTONUP under capture.
struct TrackState {
  ZarTrackbarImages img;
  bool dragging, moved;
  int minimum, maximum, position;
};

bool vertical(HWND h) { return (GetWindowLongW(h, GWL_STYLE) & TBS_VERT) != 0; }
// TBS_REVERSED has an effect on vertical sliders only; their minimum is then at the bottom.
bool reversed(HWND h) { return vertical(h) && (GetWindowLongW(h, GWL_STYLE) & TBS_REVERSED); }

RECT usable(HWND h, const TrackState* t) {
  RECT r;
  GetClientRect(h, &r);
  // Margins are in the order left, top, right, bottom.
  return {r.left + t->img.margin[0], r.top + t->img.margin[1], r.right - t->img.margin[2], r.bottom - t->img.margin[3]};
}

// The thumb's own size is taken off, so this is the distance its leading edge can travel.
int usable_length(HWND h, const TrackState* t) {
  RECT u = usable(h, t);
  return vertical(h) ? (u.bottom - u.top) - (int)t->img.thumb_h : (u.right - u.left) - (int)t->img.thumb_w;
}

int done_length(HWND h, const TrackState* t) {
  int len = usable_length(h, t);
  if (t->position <= t->minimum) return 0;
  if (t->minimum >= t->maximum) return len;
  // Position 25 of 0 to 100 over 200 pixels gives 50. The 64-bit product keeps large ranges from
  // overflowing.
  return (int)((int64_t)(t->position - t->minimum) * len / (t->maximum - t->minimum));
}

POINT thumb_at(HWND h, const TrackState* t) {
  RECT u = usable(h, t);
  int d = done_length(h, t);
  if (!vertical(h)) return {u.left + d, u.top};
  // The done length grows upwards from the bottom, and the thumb's height is taken off to get its
  // top edge.
  if (reversed(h)) return {u.left, u.bottom - d - (int)t->img.thumb_h};
  return {u.left, u.top + d};
}

int position_of(HWND h, const TrackState* t, POINT p) {
  RECT u = usable(h, t);
  int len = usable_length(h, t);
  if (t->minimum >= t->maximum || len < 1) return t->minimum;
  // Half the thumb is subtracted so that its centre follows the finger.
  int off = !vertical(h) ? p.x - u.left - (int)t->img.thumb_w / 2
            : reversed(h) ? u.bottom - p.y - (int)t->img.thumb_h / 2
                          : p.y - u.top - (int)t->img.thumb_h / 2;
  // Rounding up undoes the rounding down in done_length: position 3 of 0 to 7 over 100 pixels sits
  // at 42, and 42 maps back to 3 instead of 2. A finger beyond the ends is clamped below.
  int64_t v = ((int64_t)off * (t->maximum - t->minimum) + len - 1) / len + t->minimum;
  return (int)std::clamp<int64_t>(v, t->minimum, t->maximum);
}

void paint(HWND h, const TrackState* t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HINSTANCE inst = t->img.instance;
  if (t->img.track) DrawImageResource(dc, 0, 0, inst, t->img.track, 0);
  RECT u = usable(h, t);
  POINT th = thumb_at(h, t);
  RECT done = u;
  if (!vertical(h)) done.right = th.x + (int)t->img.thumb_w / 2;
  else if (reversed(h)) done.top = th.y + (int)t->img.thumb_h / 2;
  else done.bottom = th.y + (int)t->img.thumb_h / 2;
  if (t->img.done) {
    // The done picture is drawn at full size and cut by the clip, which must be lifted before the
    // thumb is drawn or half of it would vanish.
    IntersectClipRect(dc, done.left, done.top, done.right, done.bottom);
    DrawImageResource(dc, u.left, u.top, inst, t->img.done, 0);
    SelectClipRgn(dc, 0);
  }
  if (!(GetWindowLongW(h, GWL_STYLE) & TBS_NOTHUMB) && t->img.thumb) DrawImageResource(dc, th.x, th.y, inst, t->img.thumb, 0);
  EndPaint(h, &ps);
}

void repaint(HWND h) { InvalidateRect(h, nullptr, FALSE); }

}  // namespace

LRESULT zar_trackbar_proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  TrackState* t = zar_control_state<TrackState>(h, msg);
  if (!t) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: t->maximum = 100; return 0;
    case TBM_GETPOS: return t->position;
    case TBM_GETRANGEMIN: return t->minimum;
    case TBM_GETRANGEMAX: return t->maximum;
    case TBM_SETPOS:
      // std::clamp needs its low bound not above the high one, so an inverted range collapses to
      // minimum.
      t->position = std::clamp((int)lParam, t->minimum, std::max(t->minimum, t->maximum));
      if (wParam) repaint(h);
      return 0;
    case TBM_SETRANGE:
      // Both ends are unsigned 16-bit here; TBM_SETRANGEMIN and TBM_SETRANGEMAX take a full int.
      t->minimum = LOWORD(lParam);
      t->maximum = HIWORD(lParam);
      if (wParam) repaint(h);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (msg == TBM_SETRANGEMIN ? t->minimum : t->maximum) = (int)lParam;
      if (wParam) repaint(h);
      return 0;
    case WM_SETCTRLIMAGES:
      // The record is copied, so the sender need not keep it; null leaves the images as they are.
      if (lParam) t->img = *(const ZarTrackbarImages*)lParam;
      repaint(h);
      return 0;
    case WM_PAINT: paint(h, t); return 0;
    case WM_LBUTTONDOWN:
      if (t->dragging) return 0;
      SetCapture(h);
      // A press alone does not change the position; the next move or the release does.
      t->dragging = true;
      t->moved = false;
      repaint(h);
      return 0;
    case WM_MOUSEMOVE: {
      if (!t->dragging) return 0;
      int p = position_of(h, t, zar_control_point(lParam));
      if (p != t->position) {
        // Stored before the notification, so an owner that answers with TBM_GETPOS reads the new
        // value.
        t->position = p;
        t->moved = true;
        zar_control_notify(h, NM_TRACKBAR_CHANGING);
        repaint(h);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!t->dragging) return 0;
      t->dragging = false;
      ReleaseCapture();
      int p = position_of(h, t, zar_control_point(lParam));
      // A drag that ends where the last move left it still reports its end, while a press and
      // release with no change reports nothing.
      if (p != t->position || t->moved) {
        t->position = p;
        zar_control_notify(h, NM_RELEASEDCAPTURE);
        repaint(h);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int p = t->position;
      if (wParam == 38 || wParam == 179) p = std::min(p + 1, t->maximum);
      else if (wParam == 40 || wParam == 180) p = std::max(p - 1, t->minimum);
      if (p != t->position) {
        POINT before = thumb_at(h, t);
        t->position = p;
        zar_control_notify(h, NM_TRACKBAR_CHANGING);
        POINT after = thumb_at(h, t);
        // On a range of 1000 over 200 pixels five steps share one pixel, so most steps need no
        // repaint, though each is notified.
        if (before.x != after.x || before.y != after.y) repaint(h);
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_KEYUP: return 0;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}
