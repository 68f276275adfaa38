// Backlight, infrared and clock presets, recorded in the device root.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "board/board.h"
#include "zarnof/zarnof_power.h"

namespace {

// One whole line per write, appended: lines of several processes never mix.
void record(const char* fmt, int value, bool with_value) {
  char path[4096];
  // Without a path nothing is recorded, and the callers still report success.
  if (!zar_hw_log_path(path, sizeof path)) return;
  char line[64];
  // The length returned must stay below 64, since it is also the number of bytes written. The
  // longest line here, a clock preset of -2147483648, takes 28.
  int n = with_value ? snprintf(line, sizeof line, fmt, value) : snprintf(line, sizeof line, "%s", fmt);
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, line, (size_t)n) != n) perror("zarnof.hw.log");
  close(fd);
}

}  // namespace

bool zar_hw_log_path(char* out, size_t out_len) { return board_root_path("board/zarnof.hw.log", out, out_len) == 0; }

BOOL BacklightPowerOn() {
  record("BacklightPowerOn\n", 0, false);
  return TRUE;
}

BOOL BacklightPowerOff() {
  record("BacklightPowerOff\n", 0, false);
  return TRUE;
}

BOOL EnableInfrared(BOOL enable) {
  // Any nonzero value is recorded as 1.
  record("EnableInfrared %d\n", enable ? 1 : 0, true);
  return TRUE;
}

int zar_cpu_ckc_set(int preset) {
  // The preset is recorded as given, with no range check.
  record("zar_cpu_ckc_set %d\n", preset, true);
  return 1;
}

int zar_bus_ckc_set(int preset) {
  record("zar_bus_ckc_set %d\n", preset, true);
  return 1;
}
