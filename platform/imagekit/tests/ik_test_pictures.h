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
// The same on a width x height screen.
bytes make_gif(int width, int height, const std::vector<frame>& frames);

// A w x h BMP (24 or 8 bits): the top row red, the rest green; 8-bit with a 2-entry palette and
// one index outside it in the last column.
bytes make_bmp(int w, int h, int bits, bool top_down);

// JPEG segments: big- and little-endian words, one segment (marker, length, payload), a
// little-endian EXIF payload (IFD0 -> EXIF sub-directory with the pixel dimensions px x py,
// IFD1 with the thumbnail, whose declared length may run past the data), and a picture with
// segments put right after its SOI.
void put16(bytes& b, uint32_t v);
void put32(bytes& b, uint32_t v);
void le16(bytes& b, uint32_t v);
void le32(bytes& b, uint32_t v);
bytes segment(int marker, const bytes& payload);
bytes exif_payload(int px, int py, const bytes& thumb, uint32_t declared_len);
bytes with_segments(const bytes& jpeg, const bytes& segs);
