#include "soc_output_gen.h"

#include <atomic>

namespace {
std::atomic<uint32_t> g_output_generation{1};
}

uint32_t soc_output_generation() { return g_output_generation.load(std::memory_order_acquire); }

void soc_output_changed() {
  // Skips 0, which a record that never read the state holds.
  if (g_output_generation.fetch_add(1, std::memory_order_acq_rel) == UINT32_MAX) g_output_generation.fetch_add(1);
}
