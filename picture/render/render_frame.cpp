// The base pane and the drawing of a frame.
#include "render_frame.h"

#include <algorithm>
#include <cstring>

#include "render_blit.h"
#include "render_geometry.h"

// Composes each frame in the hidden half of a two-pane buffer, then swaps the halves, so a
// half-drawn frame is not the one marked as shown. render_draw_frame clears that half, lets
// LayoutSurface place the neighbours from the current picture's x, draws all three and flips last.
// front_y is the shared state that decides which half is hidden, so a pointer taken before a flip
// names the shown pane afterwards.
uint16_t* GetOffScreenPaneBuf(RenderPane* pane) {
  size_t one = (size_t)pane->screen.w * pane->screen.h;
  return pane->front_y ? pane->bits : pane->bits + one;
}

const uint16_t* render_shown_pane(const RenderPane* pane) {
  size_t one = (size_t)pane->screen.w * pane->screen.h;
  return pane->front_y ? pane->bits + one : pane->bits;
}

void FlipPaneBuf(RenderPane* pane) {
  pane->front_y = pane->front_y ? 0 : pane->screen.h;
  if (pane->show) pane->show(pane->front_y);
}

void ClearBasePane(RenderPane* pane) {
  memset(GetOffScreenPaneBuf(pane), 0, (size_t)pane->screen.w * pane->screen.h * 2);
  FlipPaneBuf(pane);
}

void DrawSurface(RenderPane* pane, uint16_t* dst, const PictureSurface* s) {
  // A picture in another state leaves its area black.
  if (s->state != PICTURE_DECODED && s->state != PICTURE_FAILED) return;
  if (s->zoom <= 0) return;
  RenderSize screen = pane->screen;
  RenderPoint tl = render_top_left(s, screen);
  RenderSize zone = GetSurfaceZone(s, screen, false);
  RenderRect vis = {std::max(tl.x, 0), std::max(tl.y, 0), std::min(tl.x + zone.w, screen.w),
                    std::min(tl.y + zone.h, screen.h)};
  if (vis.right <= vis.left || vis.bottom <= vis.top) return;
  // The visible part goes back to view pixels: at zoom 50 with tl.x = -100, the screen's left edge
  // is view column 200.
  int sl = (vis.left - tl.x) * 100 / s->zoom, st = (vis.top - tl.y) * 100 / s->zoom;
  int sr = (vis.right - tl.x) * 100 / s->zoom, sb = (vis.bottom - tl.y) * 100 / s->zoom;
  if (s->zoom == 100 && s->angle == 0) {
    BitBlt_16(dst, screen.w, vis.left, vis.top, std::min(vis.right - vis.left, s->width - sl),
              std::min(vis.bottom - vis.top, s->height - st), s->pixels, s->width, sl, st);
    return;
  }
  StretchBlt_16(dst, screen.w, vis, s->pixels, s->width, s->height, {sl, st, sr, sb}, RENDER_SRCCOPY, s->angle);
}

void LayoutSurface(RenderSize screen, PictureSurface* prev, const PictureSurface* cur, PictureSurface* next) {
  // The boxes are at least a screen wide, matching the centring in render_top_left: on an 800
  // screen with both at zoom 100 and no wider, cur->x = 0 puts the neighbours at -816 and 816.
  prev->x = cur->x - RENDER_GAP - GetSurfaceZone(prev, screen, true).w;
  next->x = cur->x + GetSurfaceZone(cur, screen, true).w + RENDER_GAP;
  prev->y = next->y = 0;
}

void render_draw_frame(RenderPane* pane, PictureSurface* prev, PictureSurface* cur, PictureSurface* next) {
  uint16_t* dst = GetOffScreenPaneBuf(pane);
  // This half still holds an older frame, which would show around smaller pictures.
  memset(dst, 0, (size_t)pane->screen.w * pane->screen.h * 2);
  LayoutSurface(pane->screen, prev, cur, next);
  DrawSurface(pane, dst, prev);
  DrawSurface(pane, dst, cur);
  DrawSurface(pane, dst, next);
  FlipPaneBuf(pane);
}
