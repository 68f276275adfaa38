// Device contexts and the drawing objects: a DC's clip is taken from the window directory
// shared by every process (the window within its parents, minus its visible children and the
// windows above it on its layer), so a DC of another program's window draws only where that
// window shows. Brushes, rectangles, pixels and lines.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "zarnof_dc.h"
#include "zarnof_win.h"

namespace {

// Handles are plain numbers in separate ranges: DCs at 0x7D000000, solid brushes at 0x7E000000,
// stock objects above. SelectObject and DeleteObject tell the kinds apart by range alone, so the
// ranges must not overlap.
constexpr uint32_t conStockBase = 0x7F000000u;  // stock objects: base + index
constexpr uint32_t conSolidBase = 0x7E000000u;  // solid brushes: base + number
// Indexed by stock handle minus conStockBase, so the order must follow the brush constants from
// WHITE_BRUSH up to the one before NULL_BRUSH.
constexpr COLORREF conStockBrush[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};

// Guards both tables and both counters below. Drawing calls hold it only while copying or storing
// a ZarDc, not while touching pixels.
std::mutex g_dcMutex;
std::unordered_map<HDC, ZarDc> g_dcs;
std::unordered_map<HBRUSH, COLORREF> g_brushes;
uint32_t g_nextDc = 1, g_nextBrush = 1;

// Under the state lock: the clip of a window in screen coordinates.
std::vector<RECT> window_clip(ZarState* s, ZarWinEntry* w, bool with_children = false) {
  std::vector<RECT> region;
  if (!zar_visible(s, w)) return region;
  RECT r = zar_screen_rect(s, w);
  // A child shows only inside each of its ancestors, so the rectangle shrinks on the way up; once
  // nothing is left, the still empty region is the answer.
  for (ZarWinEntry* a = zar_win_find(s, w->parent); a; a = zar_win_find(s, a->parent))
    if (!zar_rect_clip(&r, zar_screen_rect(s, a))) return region;
  if (!zar_rect_clip(&r, RECT{0, 0, ZAR_SCREEN_W, ZAR_SCREEN_H})) return region;
  region.push_back(r);
  // Only children on the window's own layer take pixels away from it. A child on the other layer
  // draws into different memory and leaves this region whole.
  for (auto& c : s->wins)
    if (!with_children && c.hwnd && c.parent == w->hwnd && (c.style & WS_VISIBLE) && c.layer == w->layer)
      zar_region_sub(region, zar_screen_rect(s, &c));
  // Siblings above the window and above each of its ancestors, on the same layer.
  for (ZarWinEntry* n = w; n && !region.empty(); n = zar_win_find(s, n->parent)) {
    // An ancestor's covering siblings hide this window too, so the walk compares each ancestor
    // with its own siblings. Equal keys do not count as above.
    uint64_t key = zar_stack_key(*n);
    for (auto& o : s->wins) {
      if (!o.hwnd || o.hwnd == n->hwnd || o.parent != n->parent || !(o.style & WS_VISIBLE)) continue;
      // The layer compared is that of the window being clipped, not of the ancestor n, because
      // only windows sharing its pixels can cover it.
      if (o.layer != w->layer || zar_stack_key(o) <= key) continue;
      // A top-level entry whose process has died may still be in the directory; it must not go on
      // hiding the windows beneath it.
      if (!o.parent && o.pid != getpid() && !zar_proc_alive(o.pid, 0)) continue;
      zar_region_sub(region, zar_screen_rect(s, &o));
    }
  }
  return region;
}

// Builds a DC with its clip fixed at this moment; later moves of the window do not change it. If
// the window is unknown or its process is gone, the clip stays empty: the handle is still valid,
// but drawing through it touches nothing.
HDC dc_make(HWND hwnd, const RECT* update) {
  ZarDc d;
  d.hwnd = hwnd;
  d.brush = conStockBase + WHITE_BRUSH;
  d.font = conStockBase + 104;
  {
    // The state lock ends with this block, before g_dcMutex is taken, so the two are not nested
    // here.
    ZarLock s;
    ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
    if (w && (w->pid == getpid() || zar_proc_alive(w->pid, 0))) {
      RECT r = zar_screen_rect(s.get(), w);
      d.origin = {r.left, r.top};
      d.layer = w->layer & 1;
      d.window = window_clip(s.get(), w);
    }
  }
  if (update) {
    // The update rectangle is in client coordinates while the clip is in screen coordinates, so it
    // is shifted by the origin first.
    RECT u{update->left + d.origin.x, update->top + d.origin.y, update->right + d.origin.x,
           update->bottom + d.origin.y};
    std::vector<RECT> in;
    for (RECT r : d.window)
      if (zar_rect_clip(&r, u)) in.push_back(r);
    // The base clip itself is narrowed, not just the current one, so that SelectClipRgn on a
    // BeginPaint DC returns to the update area and not to the whole window.
    d.window = in;
  }
  d.clip = d.window;
  std::lock_guard<std::mutex> g(g_dcMutex);
  HDC h = 0x7D000000u | (g_nextDc++ & 0xFFFFFF);
  g_dcs[h] = std::move(d);
  return h;
}

// Bresenham's line with both end points drawn, in client coordinates; zar_dc_spans clips each
// pixel. From (0,0) to (2,1), err starts at 2 - 1 = 1: the first step moves both x and y, the
// second only x, giving (0,0), (1,1), (2,1).
void line_pixels(const ZarDc& d, int x0, int y0, int x1, int y1) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
  uint16_t p = zar_pixel_of(d.text, d.layer);
  for (;;) {
    zar_dc_spans(d, RECT{x0, y0, x0 + 1, y0 + 1}, [&](uint16_t* row, int a, int, int) { row[a] = p; });
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

}  // namespace

// Must be called while the window still shows, because window_clip gives an empty region for a
// window that is not visible. Children are left in the area, as they vanish together with the
// window.
ZarArea zar_area_of(HWND hwnd) {
  ZarArea a;
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!w) return a;
  a.layer = w->layer & 1;
  a.region = window_clip(s.get(), w, true);
  return a;
}

std::vector<ZarArea> zar_areas_of(HWND hwnd) {
  std::vector<ZarArea> out{zar_area_of(hwnd)};
  ZarLock s;
  ZarWinEntry* top = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!top) return out;
  // Walks the descendants with an explicit stack. Children on the same layer add no area of their
  // own, being part of the first one, but are still followed since their children may be on the
  // other layer.
  std::vector<HWND> todo{hwnd};
  while (!todo.empty()) {
    HWND parent = todo.back();
    todo.pop_back();
    for (auto& c : s->wins) {
      if (!c.hwnd || c.parent != parent) continue;
      todo.push_back(c.hwnd);
      if ((c.layer & 1) != (top->layer & 1)) out.push_back({c.layer & 1, window_clip(s.get(), &c, true)});
    }
  }
  return out;
}

void zar_area_vacate(const ZarArea& a, HWND gone) {
  if (a.region.empty()) return;
  // A temporary DC that never enters the table. Its origin stays (0,0), so the client rectangle
  // passed below is already in screen coordinates.
  ZarDc d;
  d.layer = a.layer;
  d.clip = a.region;
  zar_dc_spans(d, RECT{0, 0, ZAR_SCREEN_W, ZAR_SCREEN_H},
               [](uint16_t* row, int x0, int x1, int) { std::fill(row + x0, row + x1, ZAR_KEY); });
  // What lies below on the layer paints that part again, in whatever process it runs.
  std::vector<std::pair<HWND, RECT>> below;
  {
    // The repaint list is gathered under the state lock and used after it is released, so
    // zar_invalidate runs without this lock held.
    ZarLock s;
    if (!s) return;
    for (auto& w : s->wins) {
      if (!w.hwnd || w.hwnd == gone || (w.layer & 1) != a.layer || !zar_visible(s.get(), &w)) continue;
      RECT wr = zar_screen_rect(s.get(), &w);
      for (RECT r : a.region)
        if (zar_rect_clip(&r, wr))
          below.push_back({w.hwnd, RECT{r.left - wr.left, r.top - wr.top, r.right - wr.left, r.bottom - wr.top}});
    }
  }
  for (auto& [h, r] : below) zar_invalidate(h, &r);
}

// Intersects in place and tells whether anything is left. Edges are exclusive on the right and
// bottom, so rectangles that only touch do not overlap. On false, r may hold an inverted rectangle
// and must not be used.
bool zar_rect_clip(RECT* r, const RECT& by) {
  r->left = std::max(r->left, by.left);
  r->top = std::max(r->top, by.top);
  r->right = std::min(r->right, by.right);
  r->bottom = std::min(r->bottom, by.bottom);
  return r->left < r->right && r->top < r->bottom;
}

// Replaces each overlapped rectangle by up to four disjoint pieces: full-width bands above and
// below the hole, then the sides between them. {0,0,10,10} minus {2,3,5,6} gives {0,0,10,3},
// {0,6,10,10}, {0,3,2,6} and {5,3,10,6}, 91 pixels of the 100.
void zar_region_sub(std::vector<RECT>& region, const RECT& h) {
  std::vector<RECT> out;
  for (const RECT& r : region) {
    RECT i = r;
    if (!zar_rect_clip(&i, h)) {
      out.push_back(r);
      continue;
    }
    if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
  }
  region.swap(out);
}

bool zar_dc_copy(HDC dc, ZarDc* out) {
  std::lock_guard<std::mutex> g(g_dcMutex);
  auto it = g_dcs.find(dc);
  if (it == g_dcs.end()) return false;
  *out = it->second;
  return true;
}

void zar_dc_store(HDC dc, const ZarDc& d) {
  std::lock_guard<std::mutex> g(g_dcMutex);
  auto it = g_dcs.find(dc);
  // A DC released since it was copied is not brought back.
  if (it != g_dcs.end()) it->second = d;
}

bool zar_brush_colour(HBRUSH brush, COLORREF* out) {
  if (brush >= conStockBase && brush < conStockBase + NULL_BRUSH) {
    *out = conStockBrush[brush - conStockBase];
    return true;
  }
  std::lock_guard<std::mutex> g(g_dcMutex);
  auto it = g_brushes.find(brush);
  if (it == g_brushes.end()) return false;
  *out = it->second;
  return true;
}

int zar_font_px(HFONT font) {
  // Font 101 gives 8 pixels, 104 gives 8 + 4 * 3 = 20 and 108 gives 36.
  if (font >= conStockBase + ZAR_FONT_FIRST && font <= conStockBase + ZAR_FONT_LAST)
    return 8 + 4 * (int)(font - conStockBase - ZAR_FONT_FIRST);
  return 20;
}

HDC GetDC(HWND hwnd) { return dc_make(hwnd, nullptr); }

int ReleaseDC(HWND, HDC dc) {
  std::lock_guard<std::mutex> g(g_dcMutex);
  return g_dcs.erase(dc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  RECT u{};
  // The update rectangle has to be read before ValidateRect clears it. With nothing pending, the
  // whole client area is painted.
  if (!GetUpdateRect(hwnd, &u, FALSE)) GetClientRect(hwnd, &u);
  ValidateRect(hwnd, nullptr);
  HDC dc = dc_make(hwnd, &u);
  if (ps) {
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = u;
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) { return ps && ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE; }

HWND WindowFromDC(HDC dc) {
  ZarDc d;
  return zar_dc_copy(dc, &d) ? d.hwnd : 0;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return 0;
  RECT c{left + d.origin.x, top + d.origin.y, right + d.origin.x, bottom + d.origin.y};
  std::vector<RECT> in;
  for (RECT r : d.clip)
    if (zar_rect_clip(&r, c)) in.push_back(r);
  d.clip = in;
  zar_dc_store(dc, d);
  return in.empty() ? 1 : 2;  // NULLREGION, SIMPLEREGION
}

int SelectClipRgn(HDC dc, uintptr_t) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return 0;
  // Undoes every IntersectClipRect since the DC was made, as those narrow only d.clip and leave
  // d.window alone.
  d.clip = d.window;
  zar_dc_store(dc, d);
  return 2;
}

HGDIOBJ GetStockObject(int index) {
  if ((index >= WHITE_BRUSH && index <= NULL_BRUSH) || (index >= ZAR_FONT_FIRST && index <= ZAR_FONT_LAST))
    return conStockBase + (uint32_t)index;
  return 0;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  std::lock_guard<std::mutex> g(g_dcMutex);
  HBRUSH h = conSolidBase | (g_nextBrush++ & 0xFFFFFF);
  g_brushes[h] = colour & 0xFFFFFF;
  return h;
}

BOOL DeleteObject(HGDIOBJ obj) {
  if (obj >= conStockBase && obj < conStockBase + 0x1000) return TRUE;  // stock objects stay
  std::lock_guard<std::mutex> g(g_dcMutex);
  return g_brushes.erase(obj) ? TRUE : FALSE;
}

// Returns the previous object of the same kind, for the caller to select back. Whatever is outside
// the font range is stored as a brush without a lookup; an unknown one shows only when drawing
// with it fills nothing.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d) || !obj) return 0;
  HGDIOBJ old;
  bool font = obj >= conStockBase + ZAR_FONT_FIRST && obj <= conStockBase + ZAR_FONT_LAST;
  if (font) {
    old = d.font;
    d.font = obj;
  } else {
    old = d.brush;
    d.brush = obj;
  }
  zar_dc_store(dc, d);
  return old;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  ZarDc d;
  // Cannot be mistaken for a colour, since stored colours are cut to 24 bits.
  if (!zar_dc_copy(dc, &d)) return 0xFFFFFFFFu;
  COLORREF old = d.text;
  d.text = colour & 0xFFFFFF;
  zar_dc_store(dc, d);
  return old;
}

COLORREF GetTextColor(HDC dc) {
  ZarDc d;
  return zar_dc_copy(dc, &d) ? d.text : 0xFFFFFFFFu;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return 0xFFFFFFFFu;
  COLORREF old = d.bk;
  d.bk = colour & 0xFFFFFF;
  zar_dc_store(dc, d);
  return old;
}

int SetBkMode(HDC dc, int mode) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return 0;
  int old = d.bkmode;
  d.bkmode = mode;
  zar_dc_store(dc, d);
  return old;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  ZarDc d;
  COLORREF c;
  if (!rect || !zar_dc_copy(dc, &d)) return 0;
  // A null or unknown brush paints nothing yet counts as success; 0 is kept for a missing
  // rectangle or DC.
  if (!zar_brush_colour(brush, &c)) return 1;
  uint16_t p = zar_pixel_of(c, d.layer);
  zar_dc_spans(d, *rect, [&](uint16_t* row, int x0, int x1, int) { std::fill(row + x0, row + x1, p); });
  return 1;
}

int FillRectAlpha(HDC dc, const RECT* rect, int alpha) {
  ZarDc d;
  if (!rect || !zar_dc_copy(dc, &d)) return 0;
  // Zero alpha does not leave the pixels as they were: it writes the transparent key over them,
  // and the selected brush plays no part.
  if (alpha <= 0) {
    zar_dc_spans(d, *rect, [](uint16_t* row, int x0, int x1, int) { std::fill(row + x0, row + x1, ZAR_KEY); });
    return 1;
  }
  COLORREF c;
  if (!zar_brush_colour(d.brush, &c)) return 1;
  zar_dc_spans(d, *rect, [&](uint16_t* row, int x0, int x1, int) {
    for (int x = x0; x < x1; ++x) row[x] = zar_blend(row[x], c, alpha, d.layer);
  });
  return 1;
}

BOOL SetPixel(HDC dc, int x, int y, COLORREF colour) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return FALSE;
  uint16_t p = zar_pixel_of(colour, d.layer);
  zar_dc_spans(d, RECT{x, y, x + 1, y + 1}, [&](uint16_t* row, int a, int, int) { row[a] = p; });
  return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  ZarDc d;
  COLORREF c = 0xFFFFFFFFu;  // CLR_INVALID outside the clip
  if (zar_dc_copy(dc, &d))
    zar_dc_spans(d, RECT{x, y, x + 1, y + 1}, [&](uint16_t* row, int a, int, int) { c = zar_colour_of(row[a]); });
  return c;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return FALSE;
  if (old) *old = d.pen;
  d.pen = {x, y};
  zar_dc_store(dc, d);
  return TRUE;
}

// Lines are drawn in the text colour (the subset has no pens).
BOOL LineTo(HDC dc, int x, int y) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return FALSE;
  line_pixels(d, d.pen.x, d.pen.y, x, y);
  d.pen = {x, y};
  zar_dc_store(dc, d);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d) || right <= left || bottom <= top) return FALSE;
  // Right and bottom are exclusive: for 0,0,10,10 the border runs along 0 and 9 and the brush
  // fills 1 to 8. At a width or height of 1 or 2 the interior is empty and only the border is
  // drawn.
  RECT inner{left + 1, top + 1, right - 1, bottom - 1};
  FillRect(dc, &inner, d.brush);
  line_pixels(d, left, top, right - 1, top);
  line_pixels(d, right - 1, top, right - 1, bottom - 1);
  line_pixels(d, right - 1, bottom - 1, left, bottom - 1);
  line_pixels(d, left, bottom - 1, left, top);
  return TRUE;
}
