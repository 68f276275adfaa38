// The slideshow: on and off with the power-off and backlight-off tasks held while it runs,
// and the step that flips after each interval and ends after one round.
#pragma once

#include <cstdint>

#include "picture_flip.h"

struct PictureSlide {
  int32_t on;
  int32_t interval;     // ms
  uint32_t clock;       // tick the interval counts from; 0 while not running
  int32_t start_index;  // play-list index the show began on
};

// Toggles the show (any value but 0 and 1 turns it off); returns the new flag.
int picture_slide_toggle(PictureSlide* slide, PictureRing* ring, uint32_t now);
void SlideTimeingStart(PictureSlide* slide, uint32_t now);
void SlideTimeingEnd(PictureSlide* slide);
// The 400 ms tick: 1 when it flipped to the next picture, -1 when the show ended, 0 otherwise.
int picture_slide_step(PictureSlide* slide, PictureRing* ring, RenderPane* pane, uint32_t now);
