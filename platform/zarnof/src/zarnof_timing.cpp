// The timing tasks the device acts out on its clock: automatic power-off and backlight-off
// after a delay without input.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "board/board_backlight.h"
#include "zarnof/zarnof_device.h"
#include "zarnof/zarnof_power.h"
#include "zarnof/zarnof_system.h"
#include "zarnof_state.h"

namespace {

void backlight(bool on) {
  int fd = open("/dev/bl", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    zar_error("zar_timing", __LINE__, "no backlight device \n");
    return;
  }
  unsigned zero = 0;
  if (ioctl(fd, on ? BOARD_BL_ON : BOARD_BL_OFF, &zero) != 0) zar_error("zar_timing", __LINE__, "backlight request failed \n");
  close(fd);
  on ? BacklightPowerOn() : BacklightPowerOff();
}

// Under the lock: whether the task's delay has passed without input since its restart.
bool due(ZarState* s, int task, int64_t now) {
  if (s->task_from[task] == 0) s->task_from[task] = now;  // counts from the device's start
  const ZarTaskEntry& t = s->tasks[task];
  if (t.state == ZAR_TASK_SUSPEND || t.elapse <= 0) return false;
  return now - std::max(s->task_from[task], s->last_input) >= t.elapse;
}

}  // namespace

void zar_timing_tick() {
  bool power_off = false, backlight_off = false;
  {
    ZarLock s;
    if (!s || s->power) return;
    int64_t now = zar_now_ms();
    power_off = due(s.get(), ZAR_TASK_AUTOPOWEROFF, now);
    if (due(s.get(), ZAR_TASK_BACKLIGHTOFF, now) && !s->backlight_off) {
      s->backlight_off = 1;
      backlight_off = true;
    }
  }
  if (backlight_off) backlight(false);
  if (power_off) ExitWindowsEx(EWX_ZAR_POWEROFF, 0);
}

void zar_timing_input() {
  bool wake = false;
  {
    ZarLock s;
    if (!s) return;
    s->last_input = zar_now_ms();
    wake = s->backlight_off != 0;
    s->backlight_off = 0;
  }
  if (wake) backlight(true);
}
