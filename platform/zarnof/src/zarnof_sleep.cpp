// Sleep: the calling thread only, whole milliseconds, resumed after a signal. It follows the
// device clock, so a test that moves the clock forward ends the sleep with the timers.
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "zarnof/zarnof_time.h"
#include "zarnof_state.h"

void Sleep(DWORD milliseconds) {
  int64_t until = zar_now_ms() + milliseconds;
  for (int64_t left; (left = until - zar_now_ms()) > 0;) {
    int64_t slice = std::min<int64_t>(left, 50);
    timespec ts{(time_t)(slice / 1000), (long)(slice % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
}
