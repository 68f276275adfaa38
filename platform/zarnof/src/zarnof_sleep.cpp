// Sleep: the calling thread only, at least the whole milliseconds asked, resumed after a
// signal. It follows the test clock too, so moving the device clock forward ends the sleep.
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "zarnof/zarnof_time.h"
#include "zarnof_state.h"

namespace {

int64_t mono_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

}  // namespace

void Sleep(DWORD milliseconds) {
  int64_t skew0 = zar_clock_skew();
  int64_t until = mono_ns() + (int64_t)milliseconds * 1000000;
  for (;;) {
    int64_t left = until - mono_ns() - (zar_clock_skew() - skew0) * 1000000;
    if (left <= 0) return;
    int64_t slice = std::min<int64_t>(left, 50000000);
    timespec ts{(time_t)(slice / 1000000000), (long)(slice % 1000000000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
}
