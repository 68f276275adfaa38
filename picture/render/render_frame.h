// Drawing the ring's pictures into the off-screen half of the double-buffered base pane and
// showing it.
#pragma once

#include "picture_surface.h"

// Two w x h RGB565 panes one above the other; front_y (0 or h rows) says which is shown, and
// show (may be null) hands a new front offset to the platform.
struct RenderPane {
  uint16_t* bits;
  RenderSize screen;
  int front_y;
  void (*show)(int front_y);
};

uint16_t* GetOffScreenPaneBuf(RenderPane* pane);
const uint16_t* render_shown_pane(const RenderPane* pane);
void FlipPaneBuf(RenderPane* pane);
// Clears the off-screen pane and shows it.
void ClearBasePane(RenderPane* pane);
// Draws a decoded or failed surface where it lies on the screen.
void DrawSurface(RenderPane* pane, uint16_t* dst, const PictureSurface* s);
// Places the neighbours beside the current picture, 16 pixels apart.
void LayoutSurface(RenderSize screen, PictureSurface* prev, const PictureSurface* cur, PictureSurface* next);
// Clears, lays out and draws the three pictures, then shows the pane.
void render_draw_frame(RenderPane* pane, PictureSurface* prev, PictureSurface* cur, PictureSurface* next);
