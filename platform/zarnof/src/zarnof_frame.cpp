// Drawing into a caller's RGB 5:6:5 buffer without a session or a window (the updater's
// progress screens in the frame buffer).
#include <algorithm>
#include <cstring>
#include <string>

#include "zarnof/zarnof_frame.h"
#include "zarnof_font.h"
#include "zarnof_screen.h"
#include "zarnof_text.h"

namespace {

// A negative count means the text is zero-terminated; null text counts as no units.
size_t count_of(LPCWSTR text, int count) { return !text ? 0 : count < 0 ? zar_wlen(text) : (size_t)count; }

}  // namespace

// These four have nothing to do, because zar_glyph and zar_font_ascent open the font on first use.
BOOL sysGDIFontFileInit() { return TRUE; }
BOOL sysGDIFontInit() { return TRUE; }
void sysGDIFontClose() {}
void sysGDIFontFileClose() {}

// Widths are in pixels and serve as row strides. Neither buffer's height is passed, so the caller
// must keep y + h and sy + h within them.
BOOL BmpBitBlt_16(uint16_t* dst, int dst_w, int x, int y, int w, int h, const uint16_t* src, int src_w, int sx,
                  int sy, DWORD, int, int, int) {
  if (!dst || !src || w <= 0 || h <= 0 || x < 0 || y < 0 || sx < 0 || sy < 0 || x + w > dst_w || sx + w > src_w)
    return FALSE;
  // Rows are copied with memcpy, so the two areas must not overlap.
  for (int r = 0; r < h; ++r)
    memcpy(dst + (size_t)(y + r) * dst_w + x, src + (size_t)(sy + r) * src_w + sx, (size_t)w * 2);
  return TRUE;
}

BOOL Updater_GetSingleLineTextSize_16(LPCWSTR text, int count, int px, SIZE* size) {
  if (!size) return FALSE;
  int w = 0;
  for (size_t i = 0, n = count_of(text, count); i < n; ++i) w += zar_glyph(px, text[i])->advance;
  *size = {w, px};
  return TRUE;
}

BOOL Updater_DrawSingleLineText_16(uint16_t* screen, int width, int height, int x, int y, LPCWSTR text, int count,
                                   int px, uint16_t colour) {
  if (!screen || width <= 0 || height <= 0) return FALSE;
  int ascent = zar_font_ascent(px);
  for (size_t i = 0, n = count_of(text, count); i < n; ++i) {
    const ZarGlyph* g = zar_glyph(px, text[i]);
    for (int r = 0; r < g->rows; ++r) {
      // The ascent turns the top of the line into its baseline: y 10, ascent 16 and glyph top 12
      // put row 0 at 14.
      int sy = y + ascent - g->top + r;
      if (sy < 0 || sy >= height) continue;
      for (int c = 0; c < g->width; ++c) {
        int sx = x + g->left + c;
        // There is no blending: a pixel covered by half or more takes the full colour, others keep
        // what was there.
        if (sx >= 0 && sx < width && g->coverage[(size_t)r * g->width + c] >= 128) screen[(size_t)sy * width + sx] = colour;
      }
    }
    // The same advance is summed by Updater_GetSingleLineTextSize_16, so measured and drawn widths
    // agree.
    x += g->advance;
  }
  return TRUE;
}
