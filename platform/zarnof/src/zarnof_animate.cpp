// "SysAnimate32": shows a run of pictures one after another on a timer.
#include "zarnof_control.h"

namespace {

constexpr UINT_PTR conTimer = 1;
constexpr UINT conDefaultInterval = 100;

struct AnimState {
  ZarAnimateImages img;
  UINT first, last, frame;
  int repeats;  // rounds left; -1 for ever
};

}  // namespace

LRESULT zar_animate_proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  AnimState* a = zar_control_state<AnimState>(h, msg);
  // Without state, -1 from WM_CREATE makes the window's creation fail.
  if (!a) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_SETCTRLIMAGES:
      // Copied by value; a new interval takes effect at the next ACM_PLAY, which sets the timer.
      if (lParam) a->img = *(const ZarAnimateImages*)lParam;
      return 0;
    case ACM_PLAY:
      a->first = LOWORD(lParam);
      a->last = HIWORD(lParam);
      // A reversed range shrinks to its first picture: 9 to 4 plays 9 alone.
      if (a->last < a->first) a->last = a->first;
      a->frame = a->first;
      a->repeats = (int)(intptr_t)wParam;
      SetTimer(h, conTimer, a->img.interval ? a->img.interval : conDefaultInterval, nullptr);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case ACM_STOP: KillTimer(h, conTimer); return TRUE;
    case WM_TIMER:
      // With first 5, last 7 and repeats 1, ticks show 6 and 7; the next wraps to 5 and stops the
      // timer, leaving 5 on screen.
      if (++a->frame > a->last) {
        a->frame = a->first;
        if (a->repeats > 0 && --a->repeats == 0) KillTimer(h, conTimer);
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // Frame 0 draws nothing, yet BeginPaint and EndPaint must still run to clear the update
      // region.
      if (a->frame) DrawImageResource(dc, 0, 0, a->img.instance, a->frame, 0);
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}
