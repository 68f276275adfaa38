// Inside drawing: a device context as the drawing calls see it (a copy taken under the DC
// table's lock) and the walk over its clip in layer memory.
#pragma once

#include <vector>

#include "zarnof/zarnof_gdi.h"

struct ZarDc {
  HWND hwnd = 0;
  int layer = 0;
  POINT origin{};            // screen position of the client area's (0,0)
  std::vector<RECT> window;  // the window's clip, screen coordinates
  std::vector<RECT> clip;    // what drawing may touch now (window clip, narrowed)
  HBRUSH brush = 0;
  HFONT font = 0;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bkmode = OPAQUE;
  POINT pen{};
};

// A copy of the DC's state; false for an unknown DC.
bool zar_dc_copy(HDC dc, ZarDc* out);
// Stores the changeable fields (brush, font, colours, mode, pen, clip) back.
void zar_dc_store(HDC dc, const ZarDc& d);

// Calls row(pixels of the layer row, x0, x1, y) for every span of the client rectangle that the
// clip allows (screen coordinates, x1 exclusive), under the drawing lock.
template <typename Row>
void zar_dc_spans(const ZarDc& d, const RECT& client, Row row);

// The colour of a brush (stock or solid); false for the null brush or an unknown one.
bool zar_brush_colour(HBRUSH brush, COLORREF* out);
// Pixel size of a font handle (stock 101..108); 20 (font 104) for anything else.
int zar_font_px(HFONT font);

// The area a window covers on its layer (with its children); after it was destroyed, hidden or
// moved, zar_area_vacate makes that area transparent and invalidates what lies below it.
struct ZarArea {
  int layer = 0;
  std::vector<RECT> region;
};
ZarArea zar_area_of(HWND hwnd);
void zar_area_vacate(const ZarArea& area, HWND gone);
// The window's area and those of its descendants on the other layer (a hidden window's children
// leave their layer too).
std::vector<ZarArea> zar_areas_of(HWND hwnd);

// Region helpers on lists of disjoint rectangles.
bool zar_rect_clip(RECT* r, const RECT& by);
void zar_region_sub(std::vector<RECT>& region, const RECT& hole);

#include "zarnof_screen.h"

template <typename Row>
void zar_dc_spans(const ZarDc& d, const RECT& client, Row row) {
  uint16_t* px = zar_screen_layer(d.layer);
  if (!px) return;
  RECT want{client.left + d.origin.x, client.top + d.origin.y, client.right + d.origin.x, client.bottom + d.origin.y};
  if (!zar_rect_clip(&want, RECT{0, 0, ZAR_SCREEN_W, ZAR_SCREEN_H})) return;
  std::lock_guard<std::mutex> g(zar_draw_mutex());
  for (const RECT& c : d.clip) {
    RECT r = want;
    if (!zar_rect_clip(&r, c)) continue;
    for (int y = r.top; y < r.bottom; ++y) row(px + (size_t)y * ZAR_SCREEN_W, (int)r.left, (int)r.right, y);
  }
}
