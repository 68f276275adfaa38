// Sleep: the calling thread only, whole milliseconds, resumed after a signal.
#include <cerrno>
#include <ctime>

#include "zarnof/zarnof_time.h"

void Sleep(DWORD milliseconds) {
  timespec left{(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
