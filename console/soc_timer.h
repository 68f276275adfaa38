// Polled software timers of the console's main loop: 128 slots, millisecond periods, callbacks
// run on the polling thread without the pool's lock. A callback may run once more after another
// thread destroyed its slot (it was taken before the destroy); callbacks must tolerate that.
#pragma once

#include <cstdint>

inline constexpr int conSocTimerSlots = 128;

using soc_timer_callback = void (*)();

struct soc_timer_slot {
  uint8_t in_use;
  uint8_t armed;
  uint8_t periodic;
  uint8_t number;        // its position, kept
  uint64_t interval_us;  // 64 bits: a u32 would wrap above 71 minutes
  uint64_t start_us;
  soc_timer_callback callback;
};
static_assert(sizeof(soc_timer_slot) == (sizeof(void*) == 8 ? 32 : 28));

// The clock the timers read: monotonic microseconds (the wall clock steps). Tests replace it;
// null restores the monotonic clock.
uint64_t soc_timer_now_us();
void soc_timer_set_clock(uint64_t (*now_us)());

// 1, or -1 without memory.
int soc_timer_init();
void soc_timer_deinit();
// The first free slot's number, or -1 when all are taken (stored in an 8-bit number it reads
// 255, which settime and destroy refuse).
int soc_timer_create();
// Arms a created slot: 1, or -1 for a slot outside 0..127 or not in use.
int soc_timer_settime(int periodic, uint32_t milliseconds, int slot, soc_timer_callback callback);
void soc_timer_destroy(int slot);
// One pass: every armed slot that is due fires (periodic ones restart, one-shots disarm).
void soc_timer_process();
