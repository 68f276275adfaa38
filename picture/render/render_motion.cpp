// Movement, zoom and rotation of the current picture.
#include "render_motion.h"

#include <algorithm>

#include "render_geometry.h"
#include "zarnof/zarnof.h"

namespace {

// Applies drags, snap-back, zoom and rotation to the current picture and redraws the frame after
// them. Move and Zoom may leave the picture off its resting place; Tropic then walks it back in
// timed steps, and Zoom calls it itself. The methods share the surface's x, y, zoom and angle,
// which the drawing code reads on each redraw.
constexpr DWORD conStepMs = 41;

// The distance that brings one axis of the picture back inside the screen.
int snap_distance(int pos, int size, int zoom, int span) {
  if (pos > 0) return -pos;
  int box = std::max(size * zoom / 100, span);
  // A gap at the far edge is closed: pos -500 with a box of 1200 on a span of 800 ends at 700, so
  // the distance is 100.
  return pos + box < span ? span - box - pos : 0;
}

bool movable(const PictureSurface* s) { return s->state != PICTURE_EMPTY; }
// A failed picture can be dragged but not zoomed or rotated.
bool shaped(const PictureSurface* s) { return s->state != PICTURE_EMPTY && s->state != PICTURE_FAILED; }

}  // namespace

void render_redraw(RenderView* v) { render_draw_frame(v->pane, v->prev, v->cur, v->next); }

void Move(RenderView* v, int dx, int dy) {
  PictureSurface* s = v->cur;
  if (!movable(s)) return;
  RenderSize screen = v->pane->screen;
  s->x += dx;
  // Only y is held, so x can run past the edge and pull a neighbour in. A 960 high box on a 480
  // screen allows y from -480 to 0.
  int low = screen.h - std::max(s->height * s->zoom / 100, screen.h);
  s->y = std::clamp(s->y + dy, std::min(low, 0), 0);
  render_redraw(v);
}

void Tropic(RenderView* v) {
  PictureSurface* s = v->cur;
  if (!movable(s)) return;
  RenderSize screen = v->pane->screen;
  int dx = snap_distance(s->x, s->width, s->zoom, screen.w);
  int dy = snap_distance(s->y, s->height, s->zoom, screen.h);
  // Ends only when the steps add up exactly to both distances.
  while (dx || dy) {
    DWORD begun = GetTickCount();
    int sx = dx ? GetGearshift(dx, screen.w) : 0, sy = dy ? GetGearshift(dy, screen.h) : 0;
    s->x += sx;
    s->y += sy;
    render_redraw(v);
    dx -= sx;
    dy -= sy;
    DWORD spent = GetTickCount() - begun;
    if (spent < conStepMs) Sleep(conStepMs - spent);
  }
}

void Zoom(RenderView* v, int delta) {
  PictureSurface* s = v->cur;
  if (!shaped(s)) return;
  RenderSize screen = v->pane->screen;
  RenderPoint centre = {screen.w / 2, screen.h / 2};
  // Must run before the zoom changes, to find the picture point under the centre at the old scale.
  bool on_picture = ScreenToImage(s, screen, &centre);
  int bounded = 0;
  s->zoom = render_zoom_after(s->zoom, delta, &bounded);
  if (bounded) return;
  RenderPoint back = centre;
  if (on_picture && ImageToScreen(s, screen, &back)) {
    // From 100 to 125 on an 800 wide picture and screen, point 400 moves to 500, so x drops by
    // 100.
    s->x += screen.w / 2 - back.x;
    s->y += screen.h / 2 - back.y;
  }
  if (s->codec == 4) return;  // a GIF's next frame redraws
  render_redraw(v);
  Tropic(v);
}

void Rotate(RenderView* v, int delta) {
  PictureSurface* s = v->cur;
  if (!shaped(s)) return;
  int angle = 0, zoom = 100;
  render_rotate_fit(s, delta, v->pane->screen, &angle, &zoom);
  s->angle = angle;
  s->zoom = zoom;
  // Old offsets belong to the former shape; zero centres the fitted picture.
  s->x = s->y = 0;
  if (s->codec != 4) render_redraw(v);
}
