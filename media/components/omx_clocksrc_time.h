// Time arithmetic of the media clock: wall clock, Q16 speeds, the answer to a frame-time
// request, the breakable sleep and the trick-play frame times.
#pragma once

#include <atomic>
#include <cstdint>

#include "omx/omx_il_types.h"

// nOffset of an update whose frame is already due: the requester drops or shows it at once.
inline constexpr OMX_TICKS OMX_CLOCK_LATE_OFFSET = 0xFFFFFFFF;
// Longest wait a request answers; an earlier frame sleeps in the request down to it.
inline constexpr int64_t CLOCKSRC_MAX_WAIT_US = 50000;
// Longest sleep taken in one piece; longer ones run in breakable steps.
inline constexpr int64_t CLOCKSRC_PLAIN_SLEEP_US = 200000;
// After a seek, a video frame due more than this far ahead of the clock belongs to the stream
// before the seek (a frame still under way): it is answered at once, never waited for.
inline constexpr int64_t CLOCKSRC_SEGMENT_LEAD_US = 500000;
inline constexpr int64_t CLOCKSRC_SLEEP_STEP_US = 100000;

// Wall-clock time in microseconds (gettimeofday).
int64_t clocksrc_now_us();

// Q16 fixed point to float: the integer part plus each fraction bit.
float convert_Q16_Float(OMX_S32 q16);

// v x f and v / f in 32-bit floating point, back to 64 bits toward zero. v is always a
// difference or an offset, never an epoch time, so that the float keeps its precision.
int64_t clocksrc_scaled(int64_t v, float f);
int64_t clocksrc_divided(int64_t v, float f);

enum ClocksrcAnswerKind { CLOCKSRC_ANSWER_LATE, CLOCKSRC_ANSWER_NONE, CLOCKSRC_ANSWER_WAIT };
struct ClocksrcAnswer {
  ClocksrcAnswerKind kind;
  int64_t wait_us;  // CLOCKSRC_ANSWER_WAIT: difference / speed, may exceed the maximum
};
// The answer for a frame `difference` microseconds ahead of the clock (target - current) at a
// play speed: late when the two have opposite signs, nothing at exactly 0, else the wait.
ClocksrcAnswer clocksrc_answer(int64_t difference, float speed);

// Sleeps us microseconds in 100 ms steps that end early once *stop is set (tested after
// each step), then the remainder below one step in any case; clears *stop.
void breakable_sleep(int64_t us, std::atomic<int>* stop);

// Frame time of trick play for a speed of +-2, 4, 8, 16 (600, 300, 150, 75 ms); any other
// speed keeps `previous`.
uint32_t clocksrc_trick_sleep_ms(float speed, uint32_t previous);
