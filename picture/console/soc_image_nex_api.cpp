/*
 * Keeps the record of which buffer holds the past and the last picture, and turns a slide effect
 * into the kit's parameters. The record lives on the heap between init and deinit, and the calls
 * that change it do nothing without it. The effect lookup needs no init: an effect number first
 * becomes a table index, and that index then selects a parameter record.
 */
#include "soc_image_nex_api.h"

#include <cstdlib>
#include <ctime>
#include <iterator>

#include "sys/soc_mem.h"

namespace {

soc_image_nex_buffers* g_buffers;

// word numbers 1-7 of the kit's record are indexes 0-6 here.
constexpr soc_image_transition row(int32_t type, std::initializer_list<std::pair<int, int32_t>> set) {
  // Words not named stay 0. For {{6, 8}, {4, 16}}, word[5] becomes 8 and word[3] becomes 16.
  soc_image_transition t{};
  t.word[0] = type;
  for (const auto& [word, value] : set) t.word[word - 1] = value;
  return t;
}

// The position is the effect index, so reordering rows changes what each slide effect shows.
constexpr soc_image_transition conTransitions[] = {
    row(NEXIMAGE_BLIND, {{6, 8}, {4, 16}}),        row(NEXIMAGE_COVER, {{3, 1}}),
    row(NEXIMAGE_RANDOM, {{7, 0}, {5, 1}}),        row(NEXIMAGE_RANDOM, {{7, 0}, {5, 2}, {4, 16}}),
    row(NEXIMAGE_BOX, {{4, 0}}),                   row(NEXIMAGE_BOX, {{4, 32}}),
    row(NEXIMAGE_CHECKERBOARD, {{6, 5}, {4, 16}}), row(NEXIMAGE_COMB, {{6, 8}, {4, 16}}),
    row(NEXIMAGE_SPLIT, {{4, 32}}),                row(NEXIMAGE_WEDGE, {}),
    row(NEXIMAGE_WHEEL, {{6, 1}, {4, 0}}),         row(NEXIMAGE_WHEEL, {{6, 8}, {4, 64}}),
    row(NEXIMAGE_SHAPE, {{5, 3}}),                 row(NEXIMAGE_SHAPE, {{5, 4}}),
    row(NEXIMAGE_SHAPE, {{5, 5}}),                 row(NEXIMAGE_NEW_FLASH, {{7, 1}}),
};
static_assert(std::size(conTransitions) == 16);

}  // namespace

// A repeated call keeps the existing record and its contents.
int soc_image_nex_effect_init() {
  if (!g_buffers) g_buffers = static_cast<soc_image_nex_buffers*>(SOC_calloc(1, sizeof(soc_image_nex_buffers)));
  return g_buffers ? 1 : 0;
}

void soc_image_nex_effect_deinit() {
  SOC_free(g_buffers);
  g_buffers = nullptr;
}

// Clears the numbers but keeps the allocation.
void soc_image_nex_effect_memeset_memory_buffer_str() {
  if (g_buffers) *g_buffers = soc_image_nex_buffers{};
}

soc_image_nex_buffers* soc_image_nex_effect_get_buffers() { return g_buffers; }

void soc_image_nex_effect_set_buffer_first() {
  if (!g_buffers) return;
  g_buffers->last = 4;
  g_buffers->past = 3;
}

// From last 4 and past 3 this gives last 3, past 4 and temporary 3.
void soc_image_nex_effect_update_buffer_info() {
  if (!g_buffers) return;
  const int32_t last = g_buffers->last;
  g_buffers->last = g_buffers->past;
  g_buffers->past = last;
  g_buffers->temporary = g_buffers->last;
}

soc_image_transition SocImage_GetTransitionEffectInfo(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(std::size(conTransitions))) return soc_image_transition{};
  return conTransitions[index];
}

// Effects 1 to 15 reach indexes 0 to 14; index 15 comes up only through the random choice.
int32_t soc_image_nex_effect_index(int32_t effect) {
  if (effect >= 1 && effect <= 15) return effect - 1;
  if (effect != 0) return static_cast<int32_t>(std::size(conTransitions));  // no transition
  // A static initialiser runs once, so the generator is seeded on the first random pick only.
  static const bool seeded = (srand(static_cast<unsigned>(time(nullptr))), true);
  (void)seeded;
  return rand() % 16;
}
