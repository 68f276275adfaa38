// Flipping to the next or previous picture: the ring's step and where the new picture comes in
// from, and the flip a drag or key asks for.
#pragma once

#include "picture_ring.h"
#include "render_motion.h"

// The view of the ring's current picture and its neighbours.
RenderView picture_flip_view(PictureRing* ring, RenderPane* pane);
// 1 on success (the new picture comes in from the right), 0 when refused.
int FlipNext(PictureRing* ring, RenderPane* pane);
// -1 on success (it comes in from the left), 0 when refused.
int FlipPrev(PictureRing* ring, RenderPane* pane);
// The flip a drag of distance asks for (keys: -99 next, 99 previous): 1, -1 or 0.
int FlipDirection(PictureRing* ring, RenderPane* pane, int distance);
