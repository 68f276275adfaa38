// Geometry shared by "Utrack" and "Uprog".
#include "ctl_range.h"

RECT SubMarginRect(HWND hwnd, const int32_t margin[4]) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return {r.left + margin[0], r.top + margin[1], r.right - margin[2], r.bottom - margin[3]};
}

int ctl_range_done(int pos, int minimum, int maximum, int length) {
  // An empty range is shown whole, even at its minimum.
  if (minimum >= maximum) return length;
  if (pos <= minimum) return 0;
  return (int)((int64_t)(pos - minimum) * length / ((int64_t)maximum - minimum));
}
