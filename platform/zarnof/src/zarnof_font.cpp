// The screen font: one TrueType face from the host's Debian fonts (a CJK one first, since the
// reader shows Chinese text), rendered by FreeType at the stock sizes. Glyphs are rendered once
// per size and kept.
#include "zarnof_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "zarnof_state.h"

namespace {

constexpr const char* conFontFiles[] = {
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

std::mutex g_fontMutex;
FT_Library g_ft;
FT_Face g_face;
const char* g_file = "";
bool g_tried;
std::map<std::pair<int, char32_t>, std::unique_ptr<ZarGlyph>> g_glyphs;

FT_Face face() {
  if (g_tried) return g_face;
  g_tried = true;
  if (FT_Init_FreeType(&g_ft) != 0) return nullptr;
  for (const char* f : conFontFiles)
    if (FT_New_Face(g_ft, f, 0, &g_face) == 0) {
      g_file = f;
      return g_face;
    }
  g_face = nullptr;
  zar_error("zar_font", __LINE__, "no screen font found \n");
  return nullptr;
}

// Ascender share of the face's height, so that every line fits exactly px rows.
double ascent_share(FT_Face f) {
  double a = f ? f->ascender : 0, d = f ? -f->descender : 0;
  return a + d > 0 ? a / (a + d) : 0.8;
}

}  // namespace

int zar_font_ascent(int px) {
  std::lock_guard<std::mutex> g(g_fontMutex);
  return (int)std::lround(px * ascent_share(face()));
}

const char* zar_font_file() {
  std::lock_guard<std::mutex> g(g_fontMutex);
  face();
  return g_file;
}

const ZarGlyph* zar_glyph(int px, char32_t ch) {
  std::lock_guard<std::mutex> g(g_fontMutex);
  auto& slot = g_glyphs[{px, ch}];
  if (slot) return slot.get();
  slot = std::make_unique<ZarGlyph>();
  ZarGlyph& gl = *slot;
  gl.advance = px / 2;
  FT_Face f = face();
  if (!f) return &gl;
  // The face's full height (ascender to descender) is scaled to px rows.
  double units = (double)f->ascender - f->descender;
  double scale = units > 0 ? f->units_per_EM / units : 1.0;
  FT_Set_Pixel_Sizes(f, 0, (FT_UInt)std::max(1.0, std::floor(px * scale)));
  FT_UInt index = FT_Get_Char_Index(f, ch);
  if (!index || FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return &gl;
  FT_GlyphSlot s = f->glyph;
  gl.advance = (int)(s->advance.x >> 6);
  gl.left = s->bitmap_left;
  gl.top = s->bitmap_top;
  gl.width = (int)s->bitmap.width;
  gl.rows = (int)s->bitmap.rows;
  gl.coverage.resize((size_t)gl.width * gl.rows);
  for (int y = 0; y < gl.rows; ++y)
    for (int x = 0; x < gl.width; ++x) gl.coverage[(size_t)y * gl.width + x] = s->bitmap.buffer[y * s->bitmap.pitch + x];
  return &gl;
}

bool zar_fixed_metrics() {
  // Text measuring asks per character.
  static ZarKnobFlag s_flag{"fixed_metrics"};
  return zar_knob_flag(s_flag);
}
