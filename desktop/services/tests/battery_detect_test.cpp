// The battery monitor over the board's scripted converter, on the device clock: the start
// average, the level and its hysteresis, the charger's debounce and notices, the full state's
// hold, the low-battery power-off and a broken or missing converter.
#include "battery_detect.h"

#include <vector>

#include "board/board_battery.h"
#include "desktop_services_fixture.h"

namespace {

// Drives the monitor by scripting converter samples and calling its step directly, so each test
// controls exactly which call reads which sample. Results are read back through the getters, the
// record itself and the board's files for notices and power-off. Single-sample scripts run for
// many steps, so the tests count on the last sample being served again.
class Battery : public DesktopServices {
 protected:
  static void script(const std::vector<std::pair<int, uint32_t>>& mv_flags) {
    std::vector<board_battery_sample> s;
    for (auto [mv, flags] : mv_flags) s.push_back({board_battery_value(mv), flags});
    ASSERT_EQ(board_battery_script(s.data(), s.size()), 0);
  }
  static void steps(int n) {
    for (int i = 0; i < n; ++i) BatteryDetectTimerProc();
  }
  static std::string notices() { return test_read_file("/board/zarnof.msgbox.log"); }
  // A converter unit is about 1.46 mV, so expected voltages take the same round trip and lose the
  // same fraction as the monitor's.
  static int mv(int v) { return battery_mv_of(board_battery_value(v)); }
  static bool powered_off() { return test_read_file("/board/zarnof.power") == "poweroff\n"; }
};

TEST_F(Battery, VoltageIsZeroUntilTheAverageThenSmoothed) {
  EXPECT_EQ(battery_mv_of(2400), 3515);
  script({{3400, 0}, {3400, 0}, {3600, 0}, {3800, 0}, {3800, 0}, {3900, 0}});
  ASSERT_EQ(BatteryDetectInit(), 1);
  EXPECT_EQ(BatteryDetectGetLevel(), -1);
  for (int i = 0; i < 4; ++i) {
    BatteryDetectTimerProc();
    EXPECT_EQ(BatteryDetectGetVoltage(), 0) << "sample " << i;  // never the running sum
  }
  BatteryDetectTimerProc();
  // Five samples, each truncated to whole mV before summing, then one integer division, as in the
  // step itself.
  int avg = (2 * mv(3400) + mv(3600) + 2 * mv(3800)) / 5;
  EXPECT_EQ(BatteryDetectGetVoltage(), avg);
  EXPECT_EQ(BatteryDetectGetLevel(), battery_level_of(avg));
  // Off the every-third-call read, the last sample serves again; the next read takes the new one.
  BatteryDetectTimerProc();
  // This is call 5 counting from 0, and 5 % 3 is not 0, so 3800 is used again; call 6 reads 3900.
  int v = (mv(3800) + 7 * avg) >> 3;
  EXPECT_EQ(BatteryDetectGetVoltage(), v);
  BatteryDetectTimerProc();
  EXPECT_EQ(BatteryDetectGetVoltage(), (mv(3900) + 7 * v) >> 3);
  EXPECT_EQ(notices(), "");  // no notice for the battery found at start
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_CHARGER), 0);
  BatteryDetectDeinit();
}

TEST_F(Battery, LevelsAndHysteresis) {
  EXPECT_EQ(battery_level_of(3529), 0);
  EXPECT_EQ(battery_level_of(3530), 1);
  EXPECT_EQ(battery_level_of(3620), 2);
  EXPECT_EQ(battery_level_of(3770), 3);
  struct Case {
    int level, voltage, expect;
  };
  // Thresholds carry a 50 mV margin for neighbouring levels: 3569 leaves level 2 because it is
  // below 3620 - 50, 3671 enters it because it is above 3620 + 50. From -1 to 3 and from 3 to 0
  // are jumps, taken without the margin.
  constexpr Case cases[] = {
      {1, 3540, 1}, {2, 3571, 2}, {2, 3569, 1}, {1, 3670, 1}, {1, 3671, 2},
      {-1, 3800, 3}, {3, 3400, 0}, {0, 3585, 1}, {0, 3575, 0},
  };
  for (const Case& c : cases) {
    // Clearing the record also gives the on-battery status and no averaging, without which the
    // level would not be amended.
    g_Battery = {};
    g_Battery.level = c.level;
    g_Battery.voltage = c.voltage;
    BatteryDetectAmendLevel();
    EXPECT_EQ(g_Battery.level, c.expect) << c.level << " at " << c.voltage;
  }
}

TEST_F(Battery, ChargerOnTheThirdSampleThenTheIconCycles) {
  script({{3900, 0}});
  ASSERT_EQ(BatteryDetectInit(), 1);
  steps(5);
  ASSERT_EQ(BatteryDetectGetLevel(), 3);
  script({{3900, BOARD_BATTERY_CHARGER}});
  // Calls 5, 6 and 7: the first reuses the old sample, the next reads the charger and the last
  // confirms it, so call 8 announces it.
  steps(3);  // the first sample differs, the second confirms: nothing yet
  EXPECT_EQ(BatteryDetectGetStatus(), BATTERY_ON_BATTERY);
  EXPECT_EQ(notices(), "");
  int counter = 0;
  while (BatteryDetectGetStatus() != BATTERY_CHARGING && counter++ < 3) BatteryDetectTimerProc();
  EXPECT_EQ(BatteryDetectGetStatus(), BATTERY_CHARGING);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_CHARGER), 1);
  EXPECT_EQ(notices(), "MessageBoxW The charger is connected: the battery is charging.\n");
  std::vector<int> levels{BatteryDetectGetLevel()};
  for (int i = 0; i < 4; ++i) {
    BatteryDetectTimerProc();
    levels.push_back(BatteryDetectGetLevel());
  }
  // Charging ignores the voltage and steps the level by one on each call, wrapping from 3 to 0.
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_EQ(levels[i], (levels[i - 1] + 1) % 4);
  // Unplugged: announced after the debounce, the level from the voltage again.
  script({{3900, 0}});
  // Calls 13 and 14 reuse the old sample, 15 reads the change, 16 confirms it and 17 announces it;
  // the sixth step is one to spare.
  steps(6);
  EXPECT_EQ(BatteryDetectGetStatus(), BATTERY_ON_BATTERY);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_CHARGER), 0);
  EXPECT_NE(notices().find("MessageBoxW The charger is disconnected.\n"), std::string::npos);
  EXPECT_EQ(BatteryDetectGetLevel(), 3);
}

TEST_F(Battery, FullIsHeldThirtyMinutes) {
  script({{4100, BOARD_BATTERY_CHARGER | BOARD_BATTERY_FULL}});
  ASSERT_EQ(BatteryDetectInit(), 1);
  // Full is acted on at the third step, while two start samples are still to come, which is why no
  // notice appears.
  steps(8);
  EXPECT_EQ(BatteryDetectGetStatus(), BATTERY_FULL);
  EXPECT_EQ(BatteryDetectGetLevel(), 3);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_CHARGER), 1);
  // Full came during the start average: status and metric, but no notice then.
  EXPECT_EQ(notices(), "");
  script({{4100, BOARD_BATTERY_CHARGER}});
  // Charging is confirmed within these steps, but the hold turns it back into full.
  steps(6);
  EXPECT_EQ(BatteryDetectGetStatus(), BATTERY_FULL);
  EXPECT_EQ(BatteryDetectGetLevel(), 3);
  // The hold lasts only while the elapsed time is below this value, so advancing by exactly that
  // much ends it.
  zar_clock_advance(BATTERY_FULL_HOLD_MS);
  steps(3);
  EXPECT_EQ(BatteryDetectGetStatus(), BATTERY_CHARGING);
  EXPECT_EQ(notices(), "MessageBoxW The charger is connected: the battery is charging.\n");
}

// With no full seen, full_tick is 0. Without the check for 0, a clock still under thirty minutes
// would pass as a running hold.
TEST_F(Battery, ChargingPluggedSoonAfterStartIsNotTakenAsFull) {
  script({{3900, BOARD_BATTERY_CHARGER}});
  ASSERT_EQ(BatteryDetectInit(), 1);
  steps(8);
  EXPECT_EQ(BatteryDetectGetStatus(), BATTERY_CHARGING);
}

TEST_F(Battery, SevenLowReadingsPowerOffUnlessMassStorageRuns) {
  // Mass storage on comes first: the power-off record of the other run would fail the check that
  // nothing was powered off yet.
  for (int msc : {1, 0}) {
    SetSystemMetrics(SM_ZAR_USBMSC, msc);
    script({{3300, 0}});
    ASSERT_EQ(BatteryDetectInit(), 1);
    // The fifth step both completes the average and counts the first low reading, so ten steps
    // give six.
    steps(4 + 6);  // the average, then six low readings
    EXPECT_FALSE(powered_off());
    EXPECT_EQ(g_Battery.low_count, 6);
    BatteryDetectTimerProc();
    EXPECT_EQ(powered_off(), msc == 0) << "mass storage " << msc;
    EXPECT_EQ(g_Battery.low_count, 0);  // restarts either way
    BatteryDetectDeinit();
  }
}

TEST_F(Battery, ShortReadOrNoDeviceDoNothing) {
  // Four bytes are half a sample, so each read comes up short and the step returns before it
  // changes the average.
  ASSERT_EQ(board_battery_script_bytes("\x60\x09\x00\x00", 4), 0);
  ASSERT_EQ(BatteryDetectInit(), 1);
  steps(10);
  EXPECT_EQ(g_Battery.average_left, 5);
  EXPECT_EQ(BatteryDetectGetVoltage(), 0);
  BatteryDetectDeinit();

  ASSERT_EQ(board_battery_script_bytes(nullptr, 0), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(BatteryDetectInit(), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("can't open /dev/bat_detect \n"), std::string::npos);
  steps(10);
  EXPECT_EQ(BatteryDetectGetVoltage(), 0);
  // Not -1: that start value is set only after the device has opened.
  EXPECT_EQ(BatteryDetectGetLevel(), 0);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_CHARGER), 0);
  EXPECT_FALSE(powered_off());
}

// No script is set here, so this pins the sample the board supplies by itself.
TEST_F(Battery, NewRootHoldsAHealthyBattery) {
  ASSERT_EQ(BatteryDetectInit(), 1);
  steps(5);
  EXPECT_EQ(BatteryDetectGetVoltage(), 3900);
  EXPECT_EQ(BatteryDetectGetStatus(), BATTERY_ON_BATTERY);
}

}  // namespace
