// Flips of the ring with the renderer's placement.
#include "picture_flip.h"

#include <algorithm>

#include "render_geometry.h"

// Steps the ring and places the incoming picture beside the outgoing one, RENDER_GAP apart, at
// zoom 100. Each flip takes the old surface before SetCurrentSurface, because offset 0 means
// another picture afterwards. A refused step returns before any placement is written.
RenderView picture_flip_view(PictureRing* ring, RenderPane* pane) {
  return {pane, picture_ring_at(ring, 4), picture_ring_at(ring, 0), picture_ring_at(ring, 1)};
}

int FlipNext(PictureRing* ring, RenderPane* pane) {
  PictureSurface* old = picture_ring_at(ring, 0);
  int x = old->x + GetSurfaceZone(old, pane->screen, true).w + RENDER_GAP;
  PictureSurface* s = SetCurrentSurface(ring, 1);
  if (!s) return 0;
  s->x = x;
  s->y = 0;
  s->zoom = 100;
  return 1;
}

int FlipPrev(PictureRing* ring, RenderPane* pane) {
  PictureSurface* old = picture_ring_at(ring, 0);
  int x = old->x;
  PictureSurface* s = SetCurrentSurface(ring, -1);
  if (!s) return 0;
  // A picture narrower than the screen still takes a full screen width: 200 wide on a 480 screen,
  // it starts 480 plus the gap left of the old x.
  s->x = x - RENDER_GAP - std::max(s->width, pane->screen.w);
  s->y = 0;
  s->zoom = 100;
  return -1;
}

int FlipDirection(PictureRing* ring, RenderPane* pane, int distance) {
  PictureSurface* cur = picture_ring_at(ring, 0);
  if (cur->state == PICTURE_EMPTY) return 0;
  int want = render_flip_decision(distance, cur->x, GetSurfaceZone(cur, pane->screen, true).w, pane->screen.w);
  if (want > 0) return FlipNext(ring, pane);
  if (want < 0) return FlipPrev(ring, pane);
  return 0;
}
