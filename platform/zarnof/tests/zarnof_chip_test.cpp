// Chip services kept in the board's chip state.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "board/board_chip.h"
#include "board/board_ckc.h"
#include "zarnof/zarnof.h"

namespace {

// Checks the chip services through the state they record: GPIO words seen across processes,
// voltage and volume levels with their refusals, the CPU clock, and the shortest time Sleep may
// take.
TEST(ZarnofGpio, PortsShareTheBoardWordsAndLcdPowerIsOnAtBoot) {
  EXPECT_EQ(gpio_get_port('E'), nullptr);  // before gpio_init
  ASSERT_EQ(gpio_init(), 0);
  uint32_t* lcd = gpio_get_port(69);
  ASSERT_NE(lcd, nullptr);
  EXPECT_NE(gpio_get_port(67), nullptr);
  EXPECT_EQ(gpio_get_port(64), nullptr);
  EXPECT_EQ(gpio_get_port(73), nullptr);
  EXPECT_EQ(*lcd & BOARD_GPIO_LCD_POWER, BOARD_GPIO_LCD_POWER);
  pid_t pid = fork();
  if (pid == 0) {
    gpio_init();
    *gpio_get_port(69) &= ~BOARD_GPIO_LCD_POWER;
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(*lcd & BOARD_GPIO_LCD_POWER, 0u);
  gpio_deinit();
  EXPECT_EQ(gpio_get_port(69), nullptr);
}

// Refused values must leave the last accepted one in place: voltage level 3 returns 0 and 2 stays
// recorded, and volumes 11, -1 and 15 return -1 while 16 stays. Each volume case opens and closes
// the service, so the record must also survive davc_deinit, and a further close without an open
// fails.
TEST(ZarnofChip, VoltageAndDigitalVolumeAreRecorded) {
  board_chip_state* chip = board_chip();
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->core_voltage.load(), -1);
  EXPECT_EQ(SetChipCoreVoltageLevel(2), 1);
  EXPECT_EQ(SetChipCoreVoltageLevel(3), 0);
  EXPECT_EQ(chip->core_voltage.load(), 2);

  EXPECT_EQ(davc_set(5), -1);  // not opened
  struct {
    int level;
    int result;
    int recorded;
  } const cases[] = {{0, 0, 0}, {10, 0, 10}, {16, 0, 16}, {11, -1, 16}, {-1, -1, 16}, {15, -1, 16}};
  for (const auto& c : cases) {
    ASSERT_EQ(davc_init(), 0);
    EXPECT_EQ(davc_set(c.level), c.result) << c.level;
    EXPECT_EQ(davc_deinit(), 0);
    EXPECT_EQ(chip->davc_level.load(), c.recorded) << c.level;
  }
  EXPECT_EQ(davc_deinit(), -1);
}

// Two different settings show that clock 0 follows the controller; index 1 reads 0.
TEST(ZarnofChip, CpuClockIsWhatTheClockControllerWasSetTo) {
  board_ckc_set_cpu_freq(5062500);
  EXPECT_EQ(zar_cur_ckc_get_freq(0), 5062500);
  board_ckc_set_cpu_freq(6000000);
  EXPECT_EQ(zar_cur_ckc_get_freq(0), 6000000);
  EXPECT_EQ(zar_cur_ckc_get_freq(1), 0);
}

// Only the lower bound is checked, since a loaded machine may wake the thread later.
TEST(ZarnofTime, SleepBlocksForTheTime) {
  auto t0 = std::chrono::steady_clock::now();
  Sleep(20);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ms, 20);
}

}  // namespace
