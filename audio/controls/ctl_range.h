// Inside the range controls: the geometry the trackbar and the progress bar share.
#pragma once

#include "zarnof/zarnof.h"

// The client rectangle reduced by margins {left, top, right, bottom}.
RECT SubMarginRect(HWND hwnd, const int32_t margin[4]);
// The part of length shown done at pos within [minimum, maximum]: all of it when the range is
// empty, else 0 at or below the minimum.
int ctl_range_done(int pos, int minimum, int maximum, int length);
