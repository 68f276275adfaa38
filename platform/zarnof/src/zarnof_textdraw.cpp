// Text on a DC: measuring, wrapping as GetMultiLinesTextSize does, and DrawTextW's formats.
// Counted text is read for exactly its count (subtitle texts are not NUL-terminated).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "zarnof_dc.h"
#include "zarnof_font.h"
#include "zarnof_state.h"
#include "zarnof_text.h"

namespace {

// The knob text_log: every drawn line that shows (some of it inside the DC's clip) is appended
// to board/zarnof.text.log as "x y colour text" (client position, COLORREF in hex), so a test
// reads what a window wrote where.
ZarKnobFlag g_textLog{"text_log"};

// The text comes in as code points, so it is split into surrogate pairs again before
// zar_utf16_to_8. Failures return silently: logging must not disturb drawing.
void log_text(const ZarDc& d, int x, int y, int w, int h, const std::u32string& text) {
  char path[512];
  if (!zar_knob_flag(g_textLog)) return;
  // The clip rectangles include the DC's origin, so it is added here, while the logged x and y
  // stay in client coordinates.
  RECT drawn{x + d.origin.x, y + d.origin.y, x + w + d.origin.x, y + h + d.origin.y};
  bool shows = false;
  for (RECT r : d.clip) shows = shows || zar_rect_clip(&r, drawn);
  if (!shows || zar_root_file("board/zarnof.text.log", path, sizeof path) != 0) return;
  std::u16string units;
  for (char32_t c : text) {
    if (c >= 0x10000) {
      units += (char16_t)(0xD800 + ((c - 0x10000) >> 10));
      units += (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += (char16_t)c;
    }
  }
  char head[48];
  snprintf(head, sizeof head, "%d %d %06X ", x, y, (unsigned)d.text & 0xFFFFFF);
  std::string line = head + zar_utf16_to_8(units.data(), units.size()) + "\n";
  // O_APPEND puts each write at the file's current end, and the whole line goes out in one write.
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, line.data(), line.size()) != (ssize_t)line.size()) {
    // a short log line is only a diagnostic loss
  }
  close(fd);
}

// Gives one element per code point, so the callers measure and break text without splitting a
// surrogate pair. A negative count means NUL-terminated; otherwise exactly count units are read,
// NULs included. Null gives empty text, and a lone surrogate is passed on unchanged.
std::u32string decode(LPCWSTR text, int count) {
  std::u32string out;
  if (!text) return out;
  size_t n = count < 0 ? zar_wlen(text) : (size_t)count;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

int width_of(int px, const std::u32string& s) {
  int w = 0;
  for (char32_t c : s) w += zar_glyph(px, c)->advance;
  return w;
}

// Lines of text within width (<= 0: no wrapping); '\n' always breaks, a line breaks after its
// last blank when it has one, else between characters.
std::vector<std::u32string> wrap(int px, const std::u32string& text, int width, bool single) {
  std::vector<std::u32string> lines;
  std::u32string cur;
  int cur_w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Dropping '\r' makes "\r\n" break once.
    if (c == U'\r') continue;
    if (c == U'\n' && !single) {
      lines.push_back(cur);
      cur.clear();
      cur_w = 0;
      continue;
    }
    // Other control characters take no room. With single set this also swallows '\n', so "ab\ncd"
    // becomes "abcd" on one line.
    if (c < 0x20) continue;
    int a = zar_glyph(px, c)->advance;
    // A blank never starts a new line; it may hang past the width instead. The test for an empty
    // line lets a glyph wider than the width stand alone rather than break for ever before it.
    if (!single && width > 0 && !cur.empty() && cur_w + a > width && c != U' ') {
      size_t blank = cur.rfind(U' ');
      std::u32string rest;
      // With glyphs 10 wide and width 50, "ab cde" overflows at 'e': "ab" is stored, "cd" is
      // carried over and 'e' joins it. A blank at the very end carries nothing over, and the line
      // is stored with it.
      if (blank != std::u32string::npos && blank + 1 < cur.size()) {
        rest = cur.substr(blank + 1);
        cur.resize(blank);
      }
      lines.push_back(cur);
      cur = rest;
      cur_w = width_of(px, cur);
    }
    cur.push_back(c);
    cur_w += a;
  }
  // At least one line comes back, even for empty text, and draw_text relies on that when it takes
  // lines[0]. A final '\n' adds no empty line.
  if (!cur.empty() || lines.empty()) lines.push_back(cur);
  return lines;
}

// Cuts from the end until text and dots fit: with glyphs and dots 10 wide, "abcdef" in 50 becomes
// "ab...". If not even the dots fit, they are returned alone and exceed the width.
std::u32string ellipsis(int px, std::u32string s, int width) {
  if (width_of(px, s) <= width) return s;
  const std::u32string dots = U"...";
  while (!s.empty() && width_of(px, s + dots) > width) s.pop_back();
  return s + dots;
}

void draw_line(const ZarDc& d, int px, int ascent, int x, int y, const std::u32string& s) {
  uint16_t colour = zar_pixel_of(d.text, d.layer);
  for (char32_t c : s) {
    const ZarGlyph* g = zar_glyph(px, c);
    // The y passed in is the top of the line; adding ascent reaches the baseline, from which the
    // glyph's top is measured upwards.
    int gx = x + g->left, gy = y + ascent - g->top;
    if (g->width > 0)
      zar_dc_spans(d, RECT{gx, gy, gx + g->width, gy + g->rows}, [&](uint16_t* row, int x0, int x1, int sy) {
        // The span callback gets coordinates with the DC's origin added, so origin and glyph
        // position are both taken off to index the coverage table.
        const uint8_t* cov = &g->coverage[(size_t)(sy - d.origin.y - gy) * g->width];
        for (int sx = x0; sx < x1; ++sx) {
          int a = cov[sx - d.origin.x - gx];
          if (a == 0) continue;
          // Coverage of 250 or more is written as the solid colour. Below that a ZAR_KEY pixel is
          // either replaced, from 128 up, or left alone, and other pixels are blended.
          uint16_t& p = row[sx];
          if (a >= 250) p = colour;
          else if (p == ZAR_KEY) p = a >= 128 ? colour : p;  // no blending with "transparent"
          else p = zar_blend(p, d.text, a, d.layer);
        }
      });
    // Glyphs without pixels, such as a blank, still move the pen.
    x += g->advance;
  }
}

// Common path of DrawTextW, DrawTextA and TextOutW: wrap, align, clip, then draw line by line.
// Returns the text's height, or 0 without a rectangle or a usable DC. Each line is px high, with
// no extra spacing.
int draw_text(HDC dc, const std::u32string& text, LPRECT rect, UINT format) {
  ZarDc d;
  if (!rect || !zar_dc_copy(dc, &d)) return 0;
  int px = zar_font_px(d.font), ascent = zar_font_ascent(px);
  int w = rect->right - rect->left;
  bool single = (format & DT_SINGLELINE) != 0;
  std::vector<std::u32string> lines = wrap(px, text, w, single);
  if (single && (format & DT_END_ELLIPSIS)) lines[0] = ellipsis(px, lines[0], w);
  int total = px * (int)lines.size();
  // Measuring ends here: right and bottom are rewritten from left and top, and nothing is drawn.
  // Any ellipsis has been applied already, so the width is that of the shortened text.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, width_of(px, l));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int top = rect->top;
  // DT_BOTTOM wins over DT_VCENTER. For a rectangle from 10 to 70 and two lines of 20, centring
  // starts at 20 and bottom alignment at 30. Taller text gets a start above the rectangle.
  if (format & DT_BOTTOM) top = rect->bottom - total;
  else if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - total) / 2;
  // Narrows the clip held in the local d to the rectangle; both drawing and the log's visibility
  // test then use it.
  if (!(format & DT_NOCLIP)) {
    RECT c{rect->left + d.origin.x, rect->top + d.origin.y, rect->right + d.origin.x, rect->bottom + d.origin.y};
    std::vector<RECT> in;
    for (RECT r : d.clip)
      if (zar_rect_clip(&r, c)) in.push_back(r);
    d.clip = in;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    int lw = width_of(px, lines[i]);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (w - lw) / 2;
    else if (format & DT_RIGHT) x = rect->right - lw;
    int y = top + px * (int)i;
    // The background covers just the line's own width, not the whole rectangle, and must be filled
    // before the glyphs because their edges blend with what lies beneath.
    if (d.bkmode == OPAQUE) {
      uint16_t bk = zar_pixel_of(d.bk, d.layer);
      zar_dc_spans(d, RECT{x, y, x + lw, y + px},
                   [&](uint16_t* row, int x0, int x1, int) { std::fill(row + x0, row + x1, bk); });
    }
    draw_line(d, px, ascent, x, y, lines[i]);
    log_text(d, x, y, lw, px, lines[i]);
  }
  return total;
}

}  // namespace

// Null text counts as one empty line here, so the result is one line's height, whereas DrawTextA
// returns 0.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  return draw_text(dc, decode(text, count), rect, format);
}

// The count is in bytes of UTF-8. After conversion the UTF-16 length is passed on explicitly, so
// an embedded NUL does not end the text.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (!text) return 0;
  std::u16string w = zar_utf8_to_16(text, count < 0 ? strlen(text) : (size_t)count);
  return draw_text(dc, decode(w.c_str(), (int)w.size()), rect, format);
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return FALSE;
  std::u32string s = decode(text, count);
  int px = zar_font_px(d.font);
  // Only left and top influence the result, since the flags ask for no alignment, ellipsis or
  // clipping.
  RECT r{x, y, x + width_of(px, s), y + px};
  draw_text(dc, s, &r, DT_SINGLELINE | DT_NOCLIP);
  return TRUE;
}

// Measures the text as a single run without wrapping; the height is one line, even for empty text.
BOOL GetTextExtentPointW(HDC dc, LPCWSTR text, int count, SIZE* size) {
  ZarDc d;
  if (!size || !zar_dc_copy(dc, &d)) return FALSE;
  int px = zar_font_px(d.font);
  *size = {width_of(px, decode(text, count)), px};
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  return GetTextExtentPointW(dc, text, count, size);
}

int GetFontHeight(HFONT font) { return zar_font_px(font); }

// With fixed metrics on, a 24 pixel font gives 12 for characters below 0x80 and 24 for the rest;
// otherwise the glyph's own advance counts.
int GetSingleCharWidth(HFONT font, WCHAR ch) {
  int px = zar_font_px(font);
  if (zar_fixed_metrics()) return ch < 0x80 ? px / 2 : px;
  return zar_glyph(px, ch)->advance;
}

// Uses the same wrap as draw_text, so the line count agrees with what DrawTextW shows at this
// width without DT_SINGLELINE. Empty text measures 0 by one line.
BOOL GetMultiLinesTextSize(HFONT font, LPCWSTR text, int count, int width, SIZE* size) {
  if (!size) return FALSE;
  int px = zar_font_px(font);
  std::vector<std::u32string> lines = wrap(px, decode(text, count), width, false);
  int widest = 0;
  for (auto& l : lines) widest = std::max(widest, width_of(px, l));
  *size = {widest, px * (int)lines.size()};
  return TRUE;
}

BOOL LoadTTCharBmpToResourceCache(HFONT font, WCHAR ch) {
  zar_glyph(zar_font_px(font), ch);
  return TRUE;
}
