// System state: metrics, tasks, persisted settings, failure knobs and the update reboot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/board_knob.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

// Checks that system state reads back as it was set, is kept in a settings file and returns to
// defaults without it, and that knobs and the update reboot change what later calls answer. The
// state is not tied to one test, so each test sets the values it goes on to read.
TEST(System, HardwareVolumeFollowsTheUserVolume) {
  struct Case {
    int volume, hw;
  } cases[] = {{0, 0}, {1, 1}, {50, 63}, {99, 125}, {100, 126}, {150, 126}, {-5, 0}};
  // The table fits the volume held to 0..100, times 1.26 and rounded to nearest: 99 gives 124.74,
  // so 125; 1 gives 1.26, so 1; 150 counts as 100.
  for (auto& c : cases) {
    SetSystemMetrics(SM_ZAR_VOLUME, c.volume);
    EXPECT_EQ(GetSystemMetrics(SM_ZAR_HWVOLUME), c.hw) << c.volume;
  }
  EXPECT_EQ(SetSystemMetrics(128, 1), 0);
  EXPECT_EQ(GetSystemMetrics(-1), 0);
}

TEST(System, TasksRecordTheLastWriter) {
  EXPECT_TRUE(SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND));
  EXPECT_TRUE(SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART));
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_RESTART);
  EXPECT_TRUE(SetTimingtaskElapse(ZAR_TASK_SHUTDOWN, -1));
  EXPECT_EQ(GetTimingtaskElapse(ZAR_TASK_SHUTDOWN), -1);
  // Task numbers out of range are refused; -1 is accepted above as a delay but not here as a task.
  EXPECT_FALSE(SetTimingtaskStaus(6, 2));
  EXPECT_FALSE(SetTimingtaskElapse(-1, 5));
}

TEST(System, SettingsPersistUntilTheFactoryReset) {
  // None of these values is a default (40, 0, 30000 and 0), so the last checks can tell a reset
  // from a leftover.
  SetSystemMetrics(SM_ZAR_BACKLIGHTLUM, 55);
  SetSystemMetrics(SM_ZAR_THEME, 1);
  SetTimingtaskElapse(ZAR_TASK_BACKLIGHTOFF, 10000);
  SetSystemDefaultLangID(2);
  FILE* f = fopen("/nand1/settings/zarnof.ini", "r");
  ASSERT_NE(f, nullptr);
  std::string text;
  char line[64];
  while (fgets(line, sizeof line, f)) text += line;
  fclose(f);
  EXPECT_NE(text.find("metric91=55\n"), std::string::npos);
  EXPECT_NE(text.find("elapse1=10000\n"), std::string::npos);
  EXPECT_NE(text.find("lang=2\n"), std::string::npos);
  EXPECT_TRUE(LoadSessionOptions(0));  // reads back what was kept
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_THEME), 1);
  ASSERT_EQ(unlink("/nand1/settings/zarnof.ini"), 0);  // "rm /nand1/settings/*"
  // Loading without the file still succeeds and puts the defaults in place of the values set
  // above.
  EXPECT_TRUE(LoadSessionOptions(0));
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_BACKLIGHTLUM), 40);
  EXPECT_EQ(GetSystemMetrics(SM_ZAR_THEME), 0);
  EXPECT_EQ(GetTimingtaskElapse(ZAR_TASK_BACKLIGHTOFF), 30000);
  EXPECT_EQ(GetSystemDefaultLangID(), 0);
}

TEST(System, FailureKnobs) {
  ASSERT_EQ(board_knob_set("zarnof", "winexec_fail", "1"), 0);
  ASSERT_EQ(board_knob_set("zarnof", "shm_fail", "1"), 0);
  ASSERT_EQ(board_knob_set("zarnof", "sem_fail", "1"), 0);
  EXPECT_EQ(WinExec("/nand1/programs/video", 1), 0u);
  EXPECT_EQ(CreateShareMemory(u"/dev/shm/csvideoshm", 964), 0u);
  EXPECT_EQ(CreateSemaphoreW(nullptr, 1, 0xFFFF, u"cs_video"), 0u);
  // The same call works once the knob is cleared, so an earlier failure does not stick.
  ASSERT_EQ(board_knob_set("zarnof", "shm_fail", "0"), 0);
  EXPECT_NE(CreateShareMemory(u"/dev/shm/csvideoshm", 964), 0u);
  ASSERT_EQ(board_knob_set("zarnof", "touch_calibrated", "0"), 0);
  ASSERT_EQ(board_knob_set("zarnof", "keyboard_locked", "1"), 0);
  EXPECT_FALSE(TouchscreenIsCalibrated());
  EXPECT_TRUE(IsKeyboardLocked());
}

TEST(System, UpdateRebootIsRecordedAndEndsTheLoops) {
  EXPECT_FALSE(ExitWindowsEx(0x1234, 0));
  ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/settings"));
  EXPECT_TRUE(ExitWindowsEx(EWX_ZAR_UPDATE, 0));
  char path[512];
  board_root_path("board/zarnof.power", path, sizeof path);
  FILE* f = fopen(path, "r");
  ASSERT_NE(f, nullptr);
  char why[32] = {};
  ASSERT_NE(fgets(why, sizeof why, f), nullptr);
  fclose(f);
  EXPECT_STREQ(why, "reboot update\n");
  MSG m;
  // GetMessageW answers 0 for a quit, so a message loop ends after the reboot call although the
  // test posted no quit itself.
  EXPECT_EQ(GetMessageW(&m, 0, 0, 0), 0);
}

}  // namespace
