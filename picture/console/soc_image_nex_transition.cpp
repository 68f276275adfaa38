/*
 * Plays a slide transition by having the kit blend two pictures step by step into one output
 * buffer, which the 2D engine converts onto the video layer after each step. Both pictures and the
 * output share one size and planar layout.
 */
#include "lcdc_ctrl.h"
#include "soc_g2d.h"
#include "soc_image_app_api.h"
#include "soc_image_nex_api.h"

namespace {

// Planes lie back to back: at 800 x 480, U starts at byte 384000 and V at 480000.
NexImage_Image describe(uint8_t* base, int32_t w, int32_t h) {
  const size_t luma = size_t(w) * size_t(h);
  return NexImage_Image{{base, base + luma, base + luma + luma / 4}, w, h, {w, w / 2, w / 2}, NEXIMAGE_FORMAT_YUV420};
}

}  // namespace

int soc_image_nex_effect_Transition(uint8_t* past, uint8_t* last, uint8_t* output, uint32_t output_phy,
                                    int32_t width, int32_t height, int32_t effect) {
  if (!past || !last || !output || width <= 0 || height <= 0) return -1;
  const uintptr_t screen = tc_lcdc_get_fb_defaultaddr();
  if (screen == 0) return -1;
  NexImage_Image out = describe(output, width, height);
  const NexImage_Image from = describe(past, width, height), to = describe(last, width, height);
  const soc_image_transition t = SocImage_GetTransitionEffectInfo(soc_image_nex_effect_index(effect));
  soc_image_reg_value* reg = soc_image_app_get_register_value_ptr();
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  int drawn = 0;
  for (int32_t step = 0; step < NEXIMAGE_STEPS; ++step) {
    // A kit failure ends the loop, so the result can be below NEXIMAGE_STEPS.
    if (NexImage_Transition(&out, &from, &to, t.word, step) != 0) break;
    // The engine reads by physical address what the kit wrote through output, so both must name
    // the same memory.
    G2D_Yuv2Rgb(output_phy, uint32_t(screen), &reg->map, reg->window_a, reg->window_b, nullptr, w, h, w, h, w, h, w, h);
    ++drawn;
  }
  return drawn;
}
