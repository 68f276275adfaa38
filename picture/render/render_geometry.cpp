// Picture geometry on the screen.
#include "render_geometry.h"

#include <algorithm>
#include <cstring>

namespace {

// Works out where a picture lies on the screen and what a gesture does to it. GetSurfaceZone gives
// the scaled box, render_top_left centres it, and the two point mappings build on that corner in
// opposite directions. Zoom, rotation and flip results are only computed here and handed back;
// ErrorLog alone changes the surface.
constexpr int conOutlineInset = 96, conOutlineWidth = 3;

bool inside(RenderSize size, RenderPoint p) { return p.x >= 0 && p.y >= 0 && p.x < size.w && p.y < size.h; }

}  // namespace

RenderSize GetSurfaceImageSizeOfAngle(const PictureSurface* s) {
  return s->angle == 90 || s->angle == 270 ? RenderSize{s->height, s->width} : RenderSize{s->width, s->height};
}

RenderSize GetSurfaceZone(const PictureSurface* s, RenderSize screen, bool clamp) {
  int zoom = std::clamp(s->zoom, 25, 200);
  RenderSize size = GetSurfaceImageSizeOfAngle(s);
  RenderSize zone = {size.w * zoom / 100, size.h * zoom / 100};
  if (clamp) zone = {std::max(zone.w, screen.w), std::max(zone.h, screen.h)};
  return zone;
}

RenderPoint render_top_left(const PictureSurface* s, RenderSize screen) {
  RenderSize zone = GetSurfaceZone(s, screen, false);
  RenderPoint p = {s->x, s->y};
  // x and y are offsets from the centred place: 400 wide on an 800 screen at x = 0 starts at 200.
  if (zone.w < screen.w) p.x += (screen.w - zone.w) / 2;
  if (zone.h < screen.h) p.y += (screen.h - zone.h) / 2;
  return p;
}

bool ImageToScreen(const PictureSurface* s, RenderSize screen, RenderPoint* p) {
  if (!inside(GetSurfaceImageSizeOfAngle(s), *p)) return false;
  RenderPoint tl = render_top_left(s, screen);
  *p = {tl.x + p->x * s->zoom / 100, tl.y + p->y * s->zoom / 100};
  return true;
}

bool ScreenToImage(const PictureSurface* s, RenderSize screen, RenderPoint* p) {
  if (s->zoom <= 0) return false;
  RenderPoint tl = render_top_left(s, screen);
  RenderPoint q = {(p->x - tl.x) * 100 / s->zoom, (p->y - tl.y) * 100 / s->zoom};
  // The caller's point is overwritten only on success, so a miss leaves it as it was.
  if (!inside(GetSurfaceImageSizeOfAngle(s), q)) return false;
  *p = q;
  return true;
}

int render_zoom_after(int zoom, int delta, int* bounded) {
  int z = zoom + delta;
  *bounded = z < RENDER_ZOOM_MIN || z > RENDER_ZOOM_MAX;
  return std::clamp(z, RENDER_ZOOM_MIN, RENDER_ZOOM_MAX);
}

void render_rotate_fit(const PictureSurface* s, int delta, RenderSize screen, int* angle, int* zoom) {
  // The second modulo keeps negative turns in range: 0 - 90 gives -1, then 3, then 270.
  int a = (((s->angle + delta) / 90) % 4 + 4) % 4 * 90;
  RenderSize r = (a == 90 || a == 270) ? RenderSize{s->height, s->width} : RenderSize{s->width, s->height};
  int z = 100;
  // An empty picture keeps 100 and avoids dividing by zero. An 800 x 480 picture turned by 90 on
  // an 800 x 480 screen is limited by height: 480 * 100 / 800 = 60.
  if (r.w > 0 && r.h > 0)
    z = (r.h * 100 / screen.h < r.w * 100 / screen.w) ? screen.w * 100 / r.w : screen.h * 100 / r.h;
  *angle = a;
  *zoom = std::min(z, 100);
}

int render_flip_decision(int distance, int x, int zone_w, int screen_w) {
  if (distance >= RENDER_FLIP_DRAG) return -1;
  if (x > screen_w / 2) return -1;
  // A short drag still flips when the box's right edge has passed mid-screen: x = -500 with width
  // 800 ends at 300, left of 400, so the answer is 1.
  if (distance > -RENDER_FLIP_DRAG && x + zone_w >= screen_w / 2) return 0;
  return 1;
}

void ErrorLog(PictureSurface* s, RenderSize screen) {
  // The failed state still gets drawn, so pixels must have room for a full screen at 2 bytes each.
  s->state = PICTURE_FAILED;
  s->width = screen.w;
  s->height = screen.h;
  int w = screen.w, h = screen.h;
  memset(s->pixels, 0, (size_t)w * h * 2);
  int l = conOutlineInset, t = conOutlineInset, r = w - conOutlineInset, b = h - conOutlineInset;
  for (int y = t; y <= b && y < h; ++y)
    for (int x = l; x <= r && x < w; ++x) {
      bool edge = y < t + conOutlineWidth || y > b - conOutlineWidth || x < l + conOutlineWidth ||
                  x > r - conOutlineWidth;
      if (edge) s->pixels[(size_t)y * w + x] = 0xFFFF;
    }
}
