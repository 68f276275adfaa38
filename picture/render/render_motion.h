// Moving the current picture under the finger, snapping it back into place, zooming around
// the screen centre and rotating with a fit to the screen.
#pragma once

#include "render_frame.h"

struct RenderView {
  RenderPane* pane;
  PictureSurface *prev, *cur, *next;
};

void render_redraw(RenderView* v);
void Move(RenderView* v, int dx, int dy);
// Animates the current picture back inside the screen, steps at least 41 ms apart.
void Tropic(RenderView* v);
void Zoom(RenderView* v, int delta);
void Rotate(RenderView* v, int delta);
