// Test pictures for the kit's tests and the picture viewer's, made in memory.
#pragma once

#include <vector>

#include "ik_test_util.h"

// w x h RGBA: red rising with x, green 40, blue 200, alpha rising with y; or an RGB picture,
// optionally interlaced.
bytes make_png(int w, int h, bool alpha, bool interlaced);

struct frame {
  int left, top, w, h, colour, transparent_every, disposal, delay;
};
// An 8 x 8 screen, colours 0 black, 1 red, 2 blue, 3 green; index 0 transparent where asked.
bytes make_gif(const std::vector<frame>& frames);

// A w x h BMP (24 or 8 bits): the top row red, the rest green; 8-bit with a 2-entry palette and
// one index outside it in the last column.
bytes make_bmp(int w, int h, int bits, bool top_down);
