/*
 * Turns Q16 speeds into floats and the signed gap between a frame's time and the clock into late,
 * nothing or a wait in microseconds, which a sleep in steps can then serve.
 */
#include "components/omx_clocksrc_time.h"

#include <cmath>
#include <sys/time.h>
#include <unistd.h>

int64_t clocksrc_now_us() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
}

float convert_Q16_Float(OMX_S32 q16) {
  // The shift rounds negative values down, so adding the fraction bits holds for them too: -0x8000
  // gives -1 + 0.5 = -0.5.
  float value = float(q16 >> 16);
  for (int bit = 0; bit < 16; ++bit)
    if (q16 & (1 << bit)) value += 1.0f / float(1 << (16 - bit));
  return value;
}

int64_t clocksrc_scaled(int64_t v, float f) { return int64_t(float(v) * f); }
int64_t clocksrc_divided(int64_t v, float f) { return int64_t(float(v) / f); }

ClocksrcAnswer clocksrc_answer(int64_t difference, float speed) {
  if ((difference < 0 && speed > 0) || (difference > 0 && speed < 0)) return {CLOCKSRC_ANSWER_LATE, 0};
  if (difference == 0) return {CLOCKSRC_ANSWER_NONE, 0};
  // Two values of the same sign give a positive wait: -40000 at speed -2 is 20000.
  return {CLOCKSRC_ANSWER_WAIT, clocksrc_divided(difference, speed)};
}

void breakable_sleep(int64_t us, std::atomic<int>* stop) {
  if (us < 0) us = 0;
  for (int64_t steps = us / CLOCKSRC_SLEEP_STEP_US; steps > 0; --steps) {
    usleep(useconds_t(CLOCKSRC_SLEEP_STEP_US));
    if (stop->load()) break;
  }
  usleep(useconds_t(us % CLOCKSRC_SLEEP_STEP_US));
  stop->store(0);
}

uint32_t clocksrc_trick_sleep_ms(float speed, uint32_t previous) {
  float s = std::fabs(speed);
  if (s == 2.0f) return 600;
  if (s == 4.0f) return 300;
  if (s == 8.0f) return 150;
  if (s == 16.0f) return 75;
  return previous;
}
