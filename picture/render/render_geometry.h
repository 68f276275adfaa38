// Where a picture lies on the screen: its box at a zoom and angle, centring inside the box,
// the mapping between picture and screen points, zoom and rotation fitting, the flip decision
// of a drag, and the error picture.
#pragma once

#include "picture_surface.h"

inline constexpr int RENDER_GAP = 16;          // pixels between neighbouring pictures
inline constexpr int RENDER_FLIP_DRAG = 31;    // a drag this long flips
inline constexpr int RENDER_ZOOM_MIN = 50, RENDER_ZOOM_MAX = 200;

// Picture size times zoom / 100 (zoom held within 25..200), exchanged at 90 and 270; with clamp
// at least the screen size.
RenderSize GetSurfaceZone(const PictureSurface* s, RenderSize screen, bool clamp);
RenderSize GetSurfaceImageSizeOfAngle(const PictureSurface* s);
// Top-left of the picture on the screen, centred where its (unclamped) box is smaller.
RenderPoint render_top_left(const PictureSurface* s, RenderSize screen);
// A rotated-picture point to the screen and back; false outside the rotated picture.
bool ImageToScreen(const PictureSurface* s, RenderSize screen, RenderPoint* p);
bool ScreenToImage(const PictureSurface* s, RenderSize screen, RenderPoint* p);
// The zoom after delta, or -1 when it hits a bound (the zoom is then that bound and nothing
// else moves).
int render_zoom_after(int zoom, int delta, int* bounded);
// The angle after delta and the zoom that fits the rotated picture to the screen (at most 100).
void render_rotate_fit(const PictureSurface* s, int delta, RenderSize screen, int* angle, int* zoom);
// 1 next, -1 previous, 0 none, for a drag of distance with the current picture at x.
int render_flip_decision(int distance, int x, int zone_w, int screen_w);
// Black screen-sized picture with a white outline 3 px wide from (96, 96) to (w - 96, h - 96).
void ErrorLog(PictureSurface* s, RenderSize screen);
