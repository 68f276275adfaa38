// The hot-plug detector: a thread that waits on "/dev/hpd" and hands every cable state it
// reads to the callback.
#include <fcntl.h>
#include <pthread.h>
#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "hdmi_ddc.h"
#include "soc_log.h"

namespace {

constexpr const char* conHpdPath = "/dev/hpd";
// Microseconds, passed as tv_usec, so it must stay below 1000000. It also bounds how long an idle
// thread takes to notice that HPDStop cleared g_hpd_running.
constexpr int conWaitUs = 100000;

int g_hpd_fd = -1;
int (*g_hpd_callback)(int) = nullptr;
std::atomic<bool> g_hpd_running{false};
pthread_t g_hpd_thread;

void* hpd_thread(void*) {
  while (g_hpd_running.load()) {
    // select() overwrites the set and, on Linux, the timeout too, so both are built anew on each
    // pass.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(g_hpd_fd, &readable);
    timeval wait = {0, conWaitUs};
    int r = select(g_hpd_fd + 1, &readable, nullptr, nullptr, &wait);
    if (r < 0) {
      perror("select()");
      continue;
    }
    if (r == 0) continue;
    int state;
    // The callback runs on this thread, so a slow one delays both the next reading and the join in
    // HPDStop.
    if (HPDGetCableStatus(&state) && g_hpd_callback) g_hpd_callback(state);
  }
  return nullptr;
}

}  // namespace

int HPDOpen() {
  if (g_hpd_fd >= 0) HPDClose();
  soc_log_info("opening %s...\n", conHpdPath);
  g_hpd_fd = open(conHpdPath, O_RDONLY);
  if (g_hpd_fd < 0) {
    soc_log_info("Can't open %s!\n", conHpdPath);
    return 0;
  }
  return 1;
}

int HPDClose() {
  if (g_hpd_fd < 0) return 1;
  soc_log_info("closing...\n");
  int r = close(g_hpd_fd);
  g_hpd_fd = -1;
  if (r != 0) {
    soc_log_error("close() failed!\n");
    return 0;
  }
  return 1;
}

int HPDSetCallback(int (*callback)(int state)) {
  if (!callback) return 0;
  g_hpd_callback = callback;
  return 1;
}

int HPDStart() {
  if (g_hpd_fd < 0) {
    soc_log_info("open device first!\n");
    return 0;
  }
  if (!g_hpd_callback) return 0;
  // Set before the thread exists, since hpd_thread tests the flag first and would otherwise return
  // at once.
  g_hpd_running = true;
  if (pthread_create(&g_hpd_thread, nullptr, hpd_thread, nullptr) != 0) {
    g_hpd_running = false;
    soc_log_error("pthread_create() failed!\n");
    return 0;
  }
  return 1;
}

int HPDStop() {
  if (g_hpd_fd < 0) {
    soc_log_info("open device first!\n");
    return 0;
  }
  if (!g_hpd_callback || !g_hpd_running.load()) return 0;
  // The flag must be cleared before the join, or the loop would never end. After a successful join
  // no callback is running.
  g_hpd_running = false;
  if (pthread_join(g_hpd_thread, nullptr) != 0) soc_log_error("pthread_join() failed!\n");
  return 1;
}

// A short or failed read returns 0 and leaves *state untouched.
int HPDGetCableStatus(int* state) {
  int32_t value;
  if (!state || g_hpd_fd < 0 || read(g_hpd_fd, &value, sizeof value) != (ssize_t)sizeof value) return 0;
  *state = value;
  return 1;
}
