// The software timers on a fake microsecond clock.
#include <gtest/gtest.h>

#include "soc_timer.h"

namespace {

uint64_t g_now;
int g_fired_a;
int g_fired_b;

uint64_t fake_clock() { return g_now; }
void fire_a() { ++g_fired_a; }
void fire_b() { ++g_fired_b; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1'000'000;
    g_fired_a = g_fired_b = 0;
    soc_timer_set_clock(fake_clock);
    ASSERT_EQ(soc_timer_init(), 1);
  }
  void TearDown() override {
    soc_timer_deinit();
    soc_timer_set_clock(nullptr);
  }
  static void advance_ms(uint64_t ms) {
    g_now += ms * 1000;
    soc_timer_process();
  }
};

TEST_F(TimerTest, OneShotAndPeriodicFireOnTime) {
  int one = soc_timer_create();
  int every = soc_timer_create();
  ASSERT_EQ(one, 0);
  ASSERT_EQ(every, 1);
  ASSERT_EQ(soc_timer_settime(0, 300, one, fire_a), 1);
  ASSERT_EQ(soc_timer_settime(1, 2000, every, fire_b), 1);

  advance_ms(299);
  EXPECT_EQ(g_fired_a, 0);
  advance_ms(1);
  EXPECT_EQ(g_fired_a, 1);
  for (int i = 0; i < 10; ++i) advance_ms(300);
  EXPECT_EQ(g_fired_a, 1);  // once; the slot stays in use and can be armed again
  ASSERT_EQ(soc_timer_settime(0, 100, one, fire_a), 1);
  advance_ms(100);
  EXPECT_EQ(g_fired_a, 2);

  // 3400 ms passed: the periodic timer fired on the first pass after 2000 (at 2100) and
  // restarts from that pass.
  EXPECT_EQ(g_fired_b, 1);
  advance_ms(699);
  EXPECT_EQ(g_fired_b, 1);
  advance_ms(1);
  EXPECT_EQ(g_fired_b, 2);
  for (int i = 0; i < 4; ++i) advance_ms(2000);
  EXPECT_EQ(g_fired_b, 6);

  // An interval past the 32-bit microsecond range (71 minutes) neither wraps nor fires early.
  ASSERT_EQ(soc_timer_settime(0, 5'000'000, one, fire_a), 1);
  advance_ms(4'999'999);
  EXPECT_EQ(g_fired_a, 2);
  advance_ms(1);
  EXPECT_EQ(g_fired_a, 3);
}

TEST_F(TimerTest, SlotsAreReusedAndRefusedOutsideThePool) {
  EXPECT_EQ(soc_timer_settime(0, 10, 3, fire_a), -1);  // never created
  for (int i = 0; i < conSocTimerSlots; ++i) ASSERT_EQ(soc_timer_create(), i);
  EXPECT_EQ(soc_timer_create(), -1);

  soc_timer_destroy(5);
  EXPECT_EQ(soc_timer_settime(0, 10, 5, fire_a), -1);
  EXPECT_EQ(soc_timer_create(), 5);

  // A failed create kept in an 8-bit number reads 255: refused, harmlessly.
  uint8_t failed = (uint8_t)soc_timer_create();
  EXPECT_EQ(failed, 255);
  EXPECT_EQ(soc_timer_settime(1, 10, failed, fire_a), -1);
  soc_timer_destroy(failed);
  EXPECT_EQ(soc_timer_settime(1, 10, -1, fire_a), -1);

  // A destroyed armed slot never fires.
  ASSERT_EQ(soc_timer_settime(1, 10, 7, fire_a), 1);
  soc_timer_destroy(7);
  advance_ms(50);
  EXPECT_EQ(g_fired_a, 0);
}

}  // namespace
