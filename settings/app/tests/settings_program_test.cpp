// The settings program on a device root, driven by taps and keys: a choice seen at once by
// every process, the way back out, and a pack built by the updater's tool taken through the
// busy box and the reboot into the updater, which refills /nand1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <string>

#include "board/board.h"
#include "board/board_knob.h"
#include "pack_build.h"
#include "test_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

int row_y(int row) { return 46 + 60 * row + 30; }  // the menu's list rows
constexpr int conRowX = 300;

void tap_row(int row) {
  zar_input_touch(ZAR_TOUCH_DOWN, conRowX, row_y(row));
  zar_input_touch(ZAR_TOUCH_UP, conRowX, row_y(row));
}

void key(UINT vk) {
  zar_input_key(vk, TRUE);
  zar_input_key(vk, FALSE);
}

class SettingsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(SETTINGS_RES_FILE, "/nand1/programs/settings.res"));
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/tester"));
  }
  void TearDown() override {
    for (pid_t p : {settings_, bar_})
      if (p > 0) {
        board_kill(p, SIGKILL);
        test_wait(p, 5000);
      }
    sysUserSessionLocalClose(0);
  }
  void start() {
    settings_ = test_start_program("settings");
    ASSERT_GT(settings_, 0);
    ASSERT_TRUE(test_within(10000, [] { return FindWindowW(u"Umenu", nullptr) != 0; }));
    SetForegroundWindow(FindWindowW(u"Umenu", nullptr));
  }
  // Taps a row and lets the menu list the next level.
  static void choose(int row) {
    tap_row(row);
    usleep(300 * 1000);
  }
  int exit_status(int ms) {
    int status = test_wait(settings_, ms);
    settings_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t settings_ = -1, bar_ = -1;
};

TEST_F(SettingsProgram, BrightnessChosenByTapIsSeenAtOnceAndBackingOutEnds) {
  start();
  choose(0);  // display
  choose(1);  // brightness
  choose(4);
  EXPECT_TRUE(test_within(5000, [] { return GetSystemMetrics(SM_ZAR_BACKLIGHTLUM) == 55; }));
  choose(1);
  EXPECT_TRUE(test_within(5000, [] { return GetSystemMetrics(SM_ZAR_BACKLIGHTLUM) == 13; }));
  // The theme level: row 1 sets the theme every program reads.
  key(27);
  usleep(300 * 1000);
  choose(4);
  choose(1);
  EXPECT_TRUE(test_within(5000, [] { return GetSystemMetrics(SM_ZAR_THEME) == 1; }));
  for (int i = 0; i < 3; ++i) {
    key(27);
    usleep(300 * 1000);
  }
  EXPECT_EQ(exit_status(10000), 1);  // ctrlDestroyMenu's result
}

TEST_F(SettingsProgram, AStatusBarThatNeverAnswersRefusesTheUpdateAfterItsWait) {
  ASSERT_TRUE(test_write_file("/nand2/PV-K20.pak", pack_build({{u"app\\programs\\hello", "x", ""}}, 1, 19)));
  board_knob_set("zarnof", "msgbox_answer", "6");
  bar_ = test_start_program("notifybar_standin", {"hang"});
  ASSERT_GT(bar_, 0);
  ASSERT_TRUE(test_within(10000, [] { return FindWindowW(0, u"Notifybar") != 0; }));
  start();
  choose(2);  // system
  choose(1);  // software update: confirmed, then the battery is asked for
  // The confirmation, then the refusal a low battery gets, with no busy box between; the menu is
  // still there to answer.
  EXPECT_TRUE(test_within(10000, [] {
    std::string log = test_read_file("board/zarnof.msgbox.log");
    size_t second = log.find("MessageBoxW ", log.find("MessageBoxW ") + 1);
    return second != std::string::npos && log.find("CreateBusyBox") == std::string::npos;
  }));
  EXPECT_EQ(test_read_file("board/zarnof.power"), "");
  EXPECT_TRUE(IsWindow(FindWindowW(u"Umenu", nullptr)));
}

TEST_F(SettingsProgram, AGoodPackRebootsIntoTheUpdaterWhichRefillsNand1) {
  std::string pak = pack_build({{u"app\\programs\\hello", "hello from the pack", ""},
                                {u"rom\\tcboot.rom", rom_build(30000, 1), ""},
                                {u"rom\\linux.rom", rom_build(70000, 2), ""},
                                {u"rom\\ramdisk.rom", rom_build(5000, 3), ""}},
                               1, 19);
  ASSERT_TRUE(test_write_file("/nand2/PV-K20.pak", pak));
  ASSERT_TRUE(test_write_file("/nand1/settings/old.conf", "x"));
  board_knob_set("zarnof", "msgbox_answer", "6");
  bar_ = test_start_program("notifybar_standin", {"3900"});
  ASSERT_GT(bar_, 0);
  ASSERT_TRUE(test_within(10000, [] { return FindWindowW(0, u"Notifybar") != 0; }));
  start();
  choose(2);  // system
  choose(1);  // software update
  EXPECT_EQ(exit_status(20000), 1);  // the reboot ended the menu
  EXPECT_EQ(test_read_file("board/zarnof.power"), "reboot update\n");
  // The start-up after the reboot: the updater with the pack and the language.
  ASSERT_TRUE(test_install(UPDATER_PROGRAM, "/nand1/programs/updater"));
  ASSERT_TRUE(test_install(UPDATER_RES_FILE, "/nand1/zarnof/resource/updater.data"));
  pid_t updater = test_start_program("updater", {"D:\\PV-K20.pak", "0"});
  ASSERT_GT(updater, 0);
  test_wait(updater, 60000);
  EXPECT_EQ(test_read_file("/nand1/programs/hello"), "hello from the pack");
  EXPECT_EQ(test_read_file("/nand1/settings/old.conf"), "");
  EXPECT_NE(test_shell_log().find("poweroff"), std::string::npos) << test_shell_log();
}

}  // namespace
