// The battery monitor's step: sampling, smoothing, the charger's debounce and the actions of
// each state.
#include "battery_detect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "soc_log.h"
#include "zarnof/zarnof.h"

// Turns converter samples into a voltage, a level and a charger state. After BatteryDetectInit
// opens the device, each BatteryDetectTimerProc reads or reuses a sample, updates the voltage,
// debounces the charger state and runs one of the act functions, which announce, set the level or
// power off. The getters return fields of this record; the variables below it carry sampling state
// between steps.
BatteryRecord g_Battery;

namespace {

struct Sample {
  uint32_t value;
  uint32_t flags;
};
static_assert(sizeof(Sample) == 8);

uint32_t g_calls;
bool g_state_changed;
Sample g_last;
int64_t g_sum;  // the start value being summed, apart from the voltage until it is whole

bool averaging() { return g_Battery.average_left > 0; }

void notify(unsigned id) {
  if (averaging() || g_Battery.busy) return;
  // Raised before the box opens, so a step that runs while it is up neither opens a second one nor
  // changes the status.
  g_Battery.busy = 1;
  WCHAR text[257];
  LoadStringW(GetInstanceHandle(), id, text, 256);
  MessageBoxW(0, text, nullptr, 0x200000);
  g_Battery.busy = 0;
}

// A new status is announced only while no notice is up; the step tries again later.
bool announce(int status, int charger, unsigned id) {
  if (g_Battery.busy) return false;
  SetSystemMetrics(SM_ZAR_CHARGER, charger);
  g_Battery.status = status;
  notify(id);
  return true;
}

void act_full() {
  if (g_Battery.status != BATTERY_FULL && announce(BATTERY_FULL, 1, BATTERY_STRING_FULL)) g_Battery.full_tick = GetTickCount();
  g_Battery.level = 3;
}

void act_charging() {
  // Ten minutes after full, 600000 < 1800000, so a charging sample still shows as full; a
  // full_tick of 0 means no hold.
  if (g_Battery.full_tick != 0 && GetTickCount() - g_Battery.full_tick < BATTERY_FULL_HOLD_MS) {
    act_full();
    return;
  }
  if (g_Battery.status != BATTERY_CHARGING) announce(BATTERY_CHARGING, 1, BATTERY_STRING_CHARGING);
  g_Battery.low_count = 0;
  // Cycles 0, 1, 2, 3, 0; the mask also takes the start value -1 to 0.
  g_Battery.level = (g_Battery.level + 1) & 3;
}

void act_battery() {
  if (g_Battery.status != BATTERY_ON_BATTERY) announce(BATTERY_ON_BATTERY, 0, BATTERY_STRING_BATTERY);
  g_Battery.full_tick = 0;
  if (averaging()) return;  // no voltage yet to count or to take a level from
  // A higher voltage leaves the count as it is; charging or passing the limit clears it.
  if (g_Battery.voltage < BATTERY_LOW_MV && ++g_Battery.low_count > BATTERY_LOW_COUNT) {
    if (GetSystemMetrics(SM_ZAR_USBMSC) == 0) {
      SOC_LOG("battery low (%d mV): power off \n", g_Battery.voltage);
      ExitWindowsEx(EWX_ZAR_POWEROFF, 0);
    }
    g_Battery.low_count = 0;
  }
  BatteryDetectAmendLevel();
}

// Bit 0x10 counts only together with bit 0x01: flags 0x11 are full, 0x10 alone is on battery.
int charger_state(const Sample& s) { return !(s.flags & 1u) ? BATTERY_ON_BATTERY : (s.flags & 0x10u) ? BATTERY_FULL : BATTERY_CHARGING; }

}  // namespace

// Widened to 64 bits because value * 6000 passes 32 bits from 715828 on.
int battery_mv_of(uint32_t value) { return (int)((int64_t)value * 6000 / 4096); }

int battery_level_of(int mv) {
  int n = 0;
  for (int t : conBatteryLevel)
    if (t <= mv) ++n;
  return n > 0 ? n - 1 : 0;
}

int BatteryDetectInit() {
  memset(&g_Battery, 0, sizeof g_Battery);
  g_calls = 0;
  g_state_changed = false;
  g_last = {};
  g_sum = 0;
  g_Battery.fd = open(BATTERY_DEVICE, O_RDWR | O_CLOEXEC);
  if (g_Battery.fd < 0) {
    soc_log_error("can't open %s \n", BATTERY_DEVICE);
    return 0;
  }
  // Set only once the device is open: after a failed open the level stays 0 and the negative fd
  // stops each step.
  g_Battery.level = -1;
  g_Battery.average_left = BATTERY_AVERAGE;
  return 1;
}

int BatteryDetectDeinit() {
  if (g_Battery.fd >= 0) close(g_Battery.fd);
  g_Battery.fd = -1;
  return 1;
}

void BatteryDetectTimerProc() {
  if (g_Battery.fd < 0) return;
  bool sample = g_calls % 3 == 0 || averaging() || g_state_changed || g_Battery.low_count > 0;
  ++g_calls;
  if (sample) {
    Sample s;
    if (read(g_Battery.fd, &s, sizeof s) != (ssize_t)sizeof s) return;
    g_last = s;
  }
  int mv = battery_mv_of(g_last.value);
  int state = charger_state(g_last);
  if (averaging()) {
    if (sample) {
      g_sum += mv;
      if (--g_Battery.average_left == 0) {
        g_Battery.voltage = (int)(g_sum / BATTERY_AVERAGE);
        g_Battery.level = battery_level_of(g_Battery.voltage);
      }
    }
    // The fifth sample has already ended the averaging, so that step goes on; before it only a
    // charger state gets past here.
    if (averaging() && state == BATTERY_ON_BATTERY) return;
  } else {
    // One eighth new, seven eighths old: 3300 after 3900 gives 30600 >> 3 = 3825.
    g_Battery.voltage = (mv + 7 * g_Battery.voltage) >> 3;
  }
  // The announced state keeps acting until a new one is confirmed: one step records the change,
  // the next confirms it from a fresh sample, the third acts on it.
  int acted = g_Battery.status;
  if (state != g_Battery.sampled_state) {
    g_Battery.sampled_state = state;
    g_state_changed = true;
    g_Battery.debounce = 0;
  } else if (g_Battery.debounce == 0) {
    g_Battery.debounce = 1;
    g_state_changed = false;
  } else {
    acted = state;
  }
  switch (acted) {
    case BATTERY_CHARGING: act_charging(); break;
    case BATTERY_FULL: act_full(); break;
    default: act_battery(); break;
  }
}

int BatteryDetectGetLevel() { return g_Battery.level; }
int BatteryDetectGetVoltage() { return g_Battery.voltage; }
int BatteryDetectGetStatus() { return g_Battery.status; }

void BatteryDetectAmendLevel() {
  if (g_Battery.status != BATTERY_ON_BATTERY || averaging()) return;
  int v = g_Battery.voltage, cur = g_Battery.level, to = battery_level_of(v);
  if (to == cur) return;
  if (to == cur - 1) {
    // Level 2 starts at 3620: falling out of it takes less than 3570, rising into it from 1 more
    // than 3670. Jumps of two or more levels skip this margin.
    if (v < conBatteryLevel[cur] - 50) g_Battery.level = to;
  } else if (to == cur + 1) {
    if (v > conBatteryLevel[to] + 50) g_Battery.level = to;
  } else {
    g_Battery.level = to;
  }
}
