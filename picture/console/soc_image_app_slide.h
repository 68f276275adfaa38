// The slide show's clock: the one-shot software timer that shows the next picture.
#pragma once

#include <cstdint>

#include "soc_timer.h"

// What the timer runs (the console's slide step); null: nothing.
void soc_image_app_set_slide_step(soc_timer_callback step);
void timer_image_cb();
// Transition 0, 1, 2: the timer armed once after 3000, 5000 or 7000 ms: 1; other values arm
// nothing: 0 (as does a timer soc_timer_settime refuses).
int soc_image_app_slide_timer_call(int32_t transition, int timer);
