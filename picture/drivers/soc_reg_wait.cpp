#include "soc_reg_wait.h"

#include <sched.h>

#include <chrono>

#include "sys/sys_reg.h"

uint32_t soc_reg_wait_any(const volatile void* reg, uint32_t mask, int timeout_ms, bool yield) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (unsigned n = 0;; ++n) {
    uint32_t v = sys_readl(reg);
    if (v & mask) return v;
    // The clock is read every few polls: a spin stays a spin.
    if ((n & 63) == 0 && std::chrono::steady_clock::now() >= deadline) return 0;
    if (yield) sched_yield();
  }
}
