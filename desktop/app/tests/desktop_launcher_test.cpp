// The launcher on a device root: the grid theme's taps and keys, the focus hold after a
// launch, raising a running program, the home theme and the calibration shortcut.
#include "desktop_fixture.h"

namespace {

using Launcher = DesktopProgram;

// Cell top-left of a slot in the 800x480 grid; its icon is drawn 28, 6 further.
POINT cell(int slot) { return {slot % 4 * 168 + 64, slot / 4 * 168 + 72}; }
POINT icon(int slot) { return {cell(slot).x + 60, cell(slot).y + 40}; }

TEST_F(Launcher, GridLaunchesOnARelease_OverTheSameIconOnly) {
  start();
  // The grid: Music's and Video's icons in their cells.
  ASSERT_TRUE(until([] { return shows(icon(0).x, icon(0).y, 0xC04060) && shows(icon(1).x, icon(1).y, 0x4060C0); }));

  // Pressed on Video, released over Music: nothing.
  zar_input_touch(ZAR_TOUCH_DOWN, icon(1).x, icon(1).y);
  zar_input_touch(ZAR_TOUCH_UP, icon(0).x, icon(0).y);
  quiet();
  EXPECT_EQ(starts("video") + starts("audio"), 0);

  tap(icon(0).x, icon(0).y);
  ASSERT_TRUE(until([] { return starts("audio") == 1 && FindProcess("/nand1/programs/audio") != 0; }));
  // Within 2 s of the launch a tap focuses nothing.
  tap(icon(1).x, icon(1).y);
  quiet();
  EXPECT_EQ(starts("video"), 0);

  // Later, the running program is raised instead of started again.
  zar_clock_advance(2100);
  tap(icon(0).x, icon(0).y);
  quiet();
  EXPECT_EQ(starts("audio"), 1);
  tap(icon(1).x, icon(1).y);
  quiet();
  EXPECT_EQ(starts("video"), 0);  // the hold again after the raise
  zar_clock_advance(2100);
  tap(icon(1).x, icon(1).y);
  EXPECT_TRUE(until([] { return starts("video") == 1; }));
}

TEST_F(Launcher, KeysMoveTheFocusFromNoneAndLaunchOnKeyUp18) {
  struct Case {
    std::vector<UINT> keys;
    const char* program;
  };
  const Case cases[] = {
      {{34}, "audio"}, {{37}, "settings"}, {{40, 180}, "video"}, {{38, 38, 38}, "record"}, {{182, 182, 182, 182, 182, 182, 182, 182}, "audio"},
  };
  for (const Case& c : cases) {
    start();
    for (UINT k : c.keys) key(k);
    key_up(18);
    EXPECT_TRUE(until([&] { return starts(c.program) == 1; })) << c.program;
    stop();
    ASSERT_TRUE(test_write_file("/nand2/stubs.log", ""));
  }
}

TEST_F(Launcher, ExplorerIsMissing_TheDesktopGoesOn) {
  start();
  tap(icon(5).x, icon(5).y);
  quiet();
  EXPECT_TRUE(IsWindow(desktop()));
  // The failed start counts as a launch: the hold applies.
  tap(icon(0).x, icon(0).y);
  quiet();
  EXPECT_EQ(starts("audio"), 0);
  zar_clock_advance(2100);
  tap(icon(0).x, icon(0).y);
  EXPECT_TRUE(until([] { return starts("audio") == 1; }));
}

TEST_F(Launcher, HomeThemeAtTheNextPaint_AreasLaunch_TheStripAnimatesWhilePressed) {
  start();
  ASSERT_TRUE(until([] { return shows(icon(0).x, icon(0).y, 0xC04060); }));
  SetSystemMetrics(SM_ZAR_THEME, 1);
  tap(250, 250);  // nothing there: the tap only repaints
  ASSERT_TRUE(until([] { return shows(250, 250, 0x182838) && shows(420, 320, 0xC04060); }));

  // The decoration never launches; the strip shows its picture until the finger lifts.
  zar_input_touch(ZAR_TOUCH_DOWN, 150, 300);
  ASSERT_TRUE(until([] { return shows(20, 285, 0xF0D050) || shows(20, 285, 0xE0C040); }));
  zar_input_touch(ZAR_TOUCH_UP, 150, 300);
  ASSERT_TRUE(until([] { return shows(20, 285, 0x182838); }));
  tap(155, 270);
  quiet();
  EXPECT_EQ(starts("explorer"), 0);

  // Hot area 1 is the video player; while focused its picture steps.
  tap(400, 100);
  EXPECT_TRUE(until([] { return starts("video") == 1; }));
  zar_clock_advance(2100);
  tap(700, 200);  // area 2: the reader
  EXPECT_TRUE(until([] { return starts("reader") == 1; }));
  SetSystemMetrics(SM_ZAR_THEME, 0);
}

TEST_F(Launcher, FiveHomeKeysWithin5sStartTheCalibrationOnce) {
  start();
  for (int i = 0; i < 5; ++i) key_up(36);
  EXPECT_TRUE(until([] { return starts("touchcal") == 1; }));
  for (int i = 0; i < 5; ++i) key_up(36);
  quiet();
  EXPECT_EQ(starts("touchcal"), 1);
}

TEST_F(Launcher, SlowHomeKeysStartNothing_AnUncalibratedScreenStartsTheCalibration) {
  start();
  for (int i = 0; i < 5; ++i) {
    key_up(36);
    quiet();  // taken at this tick
    zar_clock_advance(1300);
  }
  quiet();
  EXPECT_EQ(starts("touchcal"), 0);
  stop();
  ASSERT_TRUE(test_write_file("/nand2/stubs.log", ""));
  ASSERT_EQ(board_knob_set("zarnof", "touch_calibrated", "0"), 0);
  start();
  EXPECT_TRUE(until([] { return starts("touchcal") == 1; }));
}

}  // namespace
