// Inside text: glyphs of the screen font by pixel size, rendered by FreeType and kept.
#pragma once

#include <cstdint>
#include <vector>

struct ZarGlyph {
  int advance = 0;
  int left = 0, top = 0;  // bitmap offset from the pen: right, and up from the baseline
  int width = 0, rows = 0;
  std::vector<uint8_t> coverage;  // width x rows, 0..255
};

// The glyph of a character at a pixel size (a blank of half the size when the font lacks it);
// the pointer stays valid for the life of the process.
const ZarGlyph* zar_glyph(int px, char32_t ch);
// Baseline of a line of a pixel size, from its top; a line is exactly px high.
int zar_font_ascent(int px);
// The font file in use ("" when none was found).
const char* zar_font_file();
// The knob zarnof.fixed_metrics (tests that count pages): while on, GetSingleCharWidth gives
// half the height for ASCII and the height for any other unit. Looked at every 20 ms at most.
bool zar_fixed_metrics();
