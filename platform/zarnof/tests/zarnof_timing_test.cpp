// The timing tasks the top process acts out on the test clock: the backlight off after its
// delay without input and on again at a tap, the automatic power-off, a suspended task that
// waits and a restarted one that counts from its restart.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "board/board.h"
#include "board/board_backlight.h"
#include "test_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

std::string power() { return test_read_file("board/zarnof.power"); }

bool backlight_on() {
  board_backlight_state st{};
  return board_backlight_get(&st) && st.on;
}

// Real time: the device's own waits end with its power-off.
bool within(int ms, const std::function<bool()>& done) {
  for (int i = 0; i < ms / 10 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class Timing : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fork();
    if (top_ == 0) {
      execl(ZARNOF_VUZUZA, "vuzuza", (char*)nullptr);
      _exit(127);
    }
    ASSERT_GT(top_, 0);
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/tester"));
    ASSERT_TRUE(within(5000, [] { return FindWindowW(u"vuzuza", nullptr) != 0; }));
  }
  void TearDown() override {
    if (power().empty()) kill(top_, SIGTERM);
    if (top_ > 0) waitpid(top_, nullptr, 0);
    sysUserSessionLocalClose(0);
  }
  // Moves the clock and gives the top process's timer time to look.
  static void advance(DWORD ms) {
    zar_clock_advance(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  pid_t top_ = -1;
};

TEST_F(Timing, BacklightGoesOffAfterItsDelayAndComesBackOnATap) {
  SetTimingtaskElapse(ZAR_TASK_AUTOPOWEROFF, -1);
  SetTimingtaskElapse(ZAR_TASK_BACKLIGHTOFF, 5000);
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_RESTART);
  advance(4000);
  EXPECT_TRUE(backlight_on());
  zar_clock_advance(1500);
  EXPECT_TRUE(within(3000, [] { return !backlight_on(); }));
  zar_input_touch(ZAR_TOUCH_DOWN, 10, 10);
  zar_input_touch(ZAR_TOUCH_UP, 10, 10);
  EXPECT_TRUE(backlight_on());
  advance(4000);  // the tap counts as input: the delay starts again
  EXPECT_TRUE(backlight_on());
  // Suspended (as during video playback), it waits.
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_SUSPEND);
  advance(60000);
  EXPECT_TRUE(backlight_on());
  EXPECT_EQ(power(), "");
}

TEST_F(Timing, AutoPowerOffAtItsDelayNotWhileSuspendedAndCountedFromTheRestart) {
  SetTimingtaskElapse(ZAR_TASK_BACKLIGHTOFF, -1);
  SetTimingtaskElapse(ZAR_TASK_AUTOPOWEROFF, 180000);
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
  advance(400000);
  EXPECT_EQ(power(), "");
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
  advance(178000);
  EXPECT_EQ(power(), "");
  zar_input_key(13, TRUE);  // input: it counts anew
  zar_input_key(13, FALSE);
  advance(178000);
  EXPECT_EQ(power(), "");
  zar_clock_advance(3000);
  int status = -1;
  EXPECT_EQ(waitpid(top_, &status, 0), top_);  // the power-off ends the top process
  EXPECT_EQ(power(), "poweroff\n");
  top_ = -1;
}

}  // namespace
