// The drag tracker of the touch screen, the easing step and the wallpaper file.
#include "zarnof/zarnof_touch.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "zarnof/zarnof_path.h"
#include "zarnof/zarnof_window.h"

namespace {

// Follows one finger from press to release and reports each step's movement, and also holds an
// easing step and a raw picture writer. The tracker starts on WM_LBUTTONDOWN, and moves without it
// are ignored. Travel beyond this many pixels on either axis marks a drag.
constexpr int conJitter = 4;

struct Tracker {
  bool down;
  POINT start, last;
  bool moved;
};
thread_local Tracker t_drag;

// The SHORT casts keep the sign, so 0xFFFF reads as -1 during capture.
POINT point_of(LPARAM lParam) { return POINT{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)}; }

}  // namespace

int TranTouchscreenMsgEx(UINT msg, WPARAM, LPARAM lParam, POINT* move, int* distance) {
  Tracker& t = t_drag;
  if (move) *move = POINT{0, 0};
  switch (msg) {
    case WM_LBUTTONDOWN:
      t = Tracker{true, point_of(lParam), point_of(lParam), false};
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      if (!t.down) return 0;
      POINT p = point_of(lParam);
      POINT d{p.x - t.last.x, p.y - t.last.y};
      t.last = p;
      // Stays set after the finger returns or lifts, so TranTouchscreenIsMove can be asked after
      // the release.
      if (std::abs(p.x - t.start.x) > conJitter || std::abs(p.y - t.start.y) > conJitter) t.moved = true;
      if (msg == WM_LBUTTONUP) {
        t.down = false;
        if (distance) *distance = p.x - t.start.x;
      }
      if (move) *move = d;
      return d.x || d.y ? 1 : 0;
    }
    default:
      t = Tracker{};
      return 0;
  }
}

BOOL TranTouchscreenIsMove() { return t_drag.moved ? TRUE : FALSE; }

int GetGearshift(int remaining, int span) {
  if (remaining == 0) return 0;
  int mag = std::abs(remaining);
  // With span 400, remaining 100 gives 25, 20 gives the minimum of 10, and 3 is capped to 3, so
  // the target is never overshot.
  int step = std::max(mag / 4, std::max(1, std::abs(span) / 40));
  if (step > mag) step = mag;
  return remaining < 0 ? -step : step;
}

BOOL SaveWallpaperA(LPCSTR path, int width, int height, const uint16_t* pixels) {
  char actual[780];
  if (!path || !pixels || width <= 0 || height <= 0 || !PathVirtualToActualA(path, actual, sizeof actual)) return FALSE;
  FILE* f = fopen(actual, "wb");
  if (!f) return FALSE;
  uint32_t head[2] = {(uint32_t)width, (uint32_t)height};
  bool ok = fwrite(head, sizeof head, 1, f) == 1 &&
            fwrite(pixels, 2, (size_t)width * height, f) == (size_t)width * height;
  // fclose runs first, so the file is closed after a failed write too, and a failed flush also
  // yields FALSE.
  return fclose(f) == 0 && ok ? TRUE : FALSE;
}
