// The battery monitor: samples of "/dev/bat_detect" smoothed into a voltage, a level 0..3 for
// the status bar and the charger state, announced to every program (metric 99) and by a notice;
// a battery that stays low powers the device off. Stepped once a second by the status bar.
#pragma once

#include <cstdint>

inline constexpr const char* BATTERY_DEVICE = "/dev/bat_detect";
inline constexpr int conBatteryLevel[4] = {3430, 3530, 3620, 3770};  // level thresholds, mV
inline constexpr int BATTERY_LOW_MV = 3360;
inline constexpr int BATTERY_LOW_COUNT = 6;  // more low readings than this power off
inline constexpr uint32_t BATTERY_FULL_HOLD_MS = 1800000;
inline constexpr int BATTERY_AVERAGE = 5;
enum : int { BATTERY_ON_BATTERY = 0, BATTERY_CHARGING = 1, BATTERY_FULL = 2 };
enum : unsigned { BATTERY_STRING_CHARGING = 11, BATTERY_STRING_FULL = 12, BATTERY_STRING_BATTERY = 13 };

// The monitor's record: ten words, integers only.
struct BatteryRecord {
  int32_t fd;             // -1 when closed
  int32_t status;         // the state last announced
  int32_t low_count;
  int32_t voltage;        // smoothed mV; 0 until the first average
  int32_t average_left;   // samples still to be summed for the start value
  int32_t level;          // 0..3, -1 until the first average
  int32_t busy;           // a notice is up
  int32_t sampled_state;  // charger state last sampled
  int32_t debounce;
  uint32_t full_tick;     // when full was announced, 0 when not in that period
};
static_assert(sizeof(BatteryRecord) == 40);
extern BatteryRecord g_Battery;

int BatteryDetectInit();
int BatteryDetectDeinit();
void BatteryDetectTimerProc();
int BatteryDetectGetLevel();
int BatteryDetectGetVoltage();
int BatteryDetectGetStatus();
void BatteryDetectAmendLevel();
// The level of a voltage without hysteresis.
int battery_level_of(int mv);
// mV of a converter value.
int battery_mv_of(uint32_t value);
