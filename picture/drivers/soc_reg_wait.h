// Polling a status register with a bound on the monotonic clock.
#pragma once

#include <cstdint>

inline constexpr int SOC_ENGINE_TIMEOUT_MS = 1000;

// Reads reg until one of the bits of mask is set (yielding the processor between reads when
// asked); the last value read, or 0 when none was set within timeout_ms.
uint32_t soc_reg_wait_any(const volatile void* reg, uint32_t mask, int timeout_ms, bool yield);
