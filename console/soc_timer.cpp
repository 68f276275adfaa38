// The software timer pool.
#include "soc_timer.h"

#include <time.h>

#include <atomic>
#include <mutex>
#include <new>

#include "sys/soc_mem.h"

namespace {

struct soc_timer_pool {
  uint8_t initialised;
  std::mutex lock;
  soc_timer_slot slots[conSocTimerSlots];
};

soc_timer_pool* g_timers;
std::atomic<uint64_t (*)()> g_clock{nullptr};

uint64_t monotonic_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

bool valid(int slot) { return slot >= 0 && slot < conSocTimerSlots; }

}  // namespace

uint64_t soc_timer_now_us() {
  auto clock = g_clock.load();
  return clock ? clock() : monotonic_us();
}

// Start times already stored came from the former clock, so a change belongs before the timers are
// armed.
void soc_timer_set_clock(uint64_t (*now_us)()) { g_clock.store(now_us); }

int soc_timer_init() {
  if (g_timers) return 1;
  void* block = SOC_malloc(sizeof(soc_timer_pool));
  if (!block) return -1;
  // The block is raw memory, so placement new constructs the mutex and clears the slots;
  // soc_timer_deinit must call the destructor itself before the free.
  g_timers = new (block) soc_timer_pool{};
  for (int i = 0; i < conSocTimerSlots; ++i) g_timers->slots[i].number = (uint8_t)i;
  g_timers->initialised = 1;
  return 1;
}

// No other thread may be in a timer function by now, since the pool's own lock goes with it.
void soc_timer_deinit() {
  if (!g_timers) return;
  g_timers->~soc_timer_pool();
  SOC_free(g_timers);
  g_timers = nullptr;
}

int soc_timer_create() {
  if (!g_timers) return -1;
  std::lock_guard<std::mutex> hold(g_timers->lock);
  for (soc_timer_slot& s : g_timers->slots) {
    if (s.in_use) continue;
    s = soc_timer_slot{1, 0, 0, s.number, 0, 0, nullptr};
    return s.number;
  }
  return -1;
}

int soc_timer_settime(int periodic, uint32_t milliseconds, int slot, soc_timer_callback callback) {
  if (!g_timers || !valid(slot)) return -1;
  uint64_t now = soc_timer_now_us();
  std::lock_guard<std::mutex> hold(g_timers->lock);
  soc_timer_slot& s = g_timers->slots[slot];
  if (!s.in_use) return -1;
  s.armed = 1;
  // Widened before the multiplication: 5000000 ms is 5000000000 us, too big for 32 bits.
  s.interval_us = (uint64_t)milliseconds * 1000u;
  s.periodic = periodic ? 1 : 0;
  s.start_us = now;
  s.callback = callback;
  return 1;
}

void soc_timer_destroy(int slot) {
  if (!g_timers || !valid(slot)) return;
  std::lock_guard<std::mutex> hold(g_timers->lock);
  soc_timer_slot& s = g_timers->slots[slot];
  s = soc_timer_slot{0, 0, 0, s.number, 0, 0, nullptr};
}

void soc_timer_process() {
  if (!g_timers) return;
  uint64_t now = soc_timer_now_us();
  for (soc_timer_slot& s : g_timers->slots) {
    soc_timer_callback fire;
    {
      std::lock_guard<std::mutex> hold(g_timers->lock);
      if (!s.armed || s.start_us + s.interval_us > now) continue;
      if (s.periodic) {
        // Counted from this pass, not from the due time: a 100 ms timer started at 0 and seen at
        // 130 fires once and is next due at 230.
        s.start_us = now;
      } else {
        // The slot stays in use, so it can be armed again until soc_timer_destroy gives it back.
        s.armed = 0;
      }
      fire = s.callback;
    }
    // Called without the lock, so a callback may create, set or destroy timers without blocking on
    // itself.
    if (fire) fire();
  }
}
