/*
 * Arms a timer whose callback looks up the step only when it fires, so a step stored after arming
 * still takes effect and a null one is skipped.
 */
#include "soc_image_app_slide.h"

#include <atomic>

namespace {

constexpr uint32_t conSlideMs[] = {3000, 5000, 7000};
std::atomic<soc_timer_callback> g_step{nullptr};

}  // namespace

void soc_image_app_set_slide_step(soc_timer_callback step) { g_step.store(step); }

void timer_image_cb() {
  if (soc_timer_callback step = g_step.load()) step();
}

int soc_image_app_slide_timer_call(int32_t transition, int timer) {
  if (transition < 0 || transition > 2) return 0;
  return soc_timer_settime(0, conSlideMs[transition], timer, timer_image_cb) == 1 ? 1 : 0;
}
