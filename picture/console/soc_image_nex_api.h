// The slide show's effect-kit side: which buffer holds the past and the last picture, and the
// transition parameters of each of the sixteen effects.
#pragma once

#include <cstdint>

#include "neximage/neximage.h"

// Buffer numbers: 0 and 3 the decoder buffer, 1 first, 2 second, 4 backup.
struct soc_image_nex_buffers {
  int32_t unused[6];
  int32_t last;
  int32_t past;
  int32_t temporary;
};
static_assert(sizeof(soc_image_nex_buffers) == 9 * 4);

// 1, or 0 without memory.
int soc_image_nex_effect_init();
void soc_image_nex_effect_deinit();
void soc_image_nex_effect_memeset_memory_buffer_str();
soc_image_nex_buffers* soc_image_nex_effect_get_buffers();
void soc_image_nex_effect_set_buffer_first();        // last := 4 backup, past := 3 decoder
void soc_image_nex_effect_update_buffer_info();      // last and past swapped; temporary := last

// The kit's parameter record of effect index 0-15 (NEXIMAGE_NONE outside).
struct soc_image_transition {
  int32_t word[NEXIMAGE_PARAM_WORDS];  // word 0 the kit's transition type
};
soc_image_transition SocImage_GetTransitionEffectInfo(int32_t index);
// The effect index of slide effect 1-15 (effect - 1); effect 0 picks one of 0-15 at random;
// another effect (16) gives 16, a plain cut.
int32_t soc_image_nex_effect_index(int32_t effect);

// The slide transition from past to last (YUV 4:2:0 pictures of width x height): the kit's
// fifteen steps drawn into output (virtual and physical), each converted by the 2D engine into
// the video layer's memory so it shows. The steps drawn (15), or -1 when the video layer or a
// picture is missing.
int soc_image_nex_effect_Transition(uint8_t* past, uint8_t* last, uint8_t* output, uint32_t output_phy,
                                    int32_t width, int32_t height, int32_t effect);
