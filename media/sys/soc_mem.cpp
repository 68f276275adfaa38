/*
 * Passes allocations to the C runtime, with one shared countdown that can make a chosen call
 * return null.
 */
#include "sys/soc_mem.h"

#include <atomic>
#include <cstdlib>

// Allocations left before the one that fails; 0 when no failure is armed.
static std::atomic<unsigned long> g_mem_fail_countdown{0};

// Armed with 3, calls take 3, 2 and 1, and the one taking 1 fails. The exchange gives concurrent
// callers different counts, so just one fails.
static bool mem_should_fail() {
  unsigned long left = g_mem_fail_countdown.load(std::memory_order_relaxed);
  while (left != 0) {
    if (g_mem_fail_countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return left == 1;
  }
  return false;
}

void SOC_mem_fail_nth(unsigned long n) {
  g_mem_fail_countdown.store(n, std::memory_order_relaxed);
}

void* SOC_malloc(size_t size) {
  return mem_should_fail() ? nullptr : malloc(size);
}

void* SOC_calloc(size_t count, size_t size) {
  return mem_should_fail() ? nullptr : calloc(count, size);
}

void* SOC_realloc(void* ptr, size_t size) {
  // An injected failure leaves ptr allocated, as a real one does.
  return mem_should_fail() ? nullptr : realloc(ptr, size);
}

void SOC_free(void* ptr) {
  free(ptr);
}
