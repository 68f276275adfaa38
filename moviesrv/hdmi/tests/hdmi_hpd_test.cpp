/*
 * Drives the hot-plug thread with a simulated cable: board_hpd_set changes the state, the thread
 * calls record, and the test waits for the call count. The refused starts pin the order: open, set
 * the callback, start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "board/board_hdmi.h"
#include "hdmi_ddc.h"

namespace {

std::atomic<int> g_calls{0};
std::atomic<int> g_last{-1};

int record(int state) {
  // Stored before the count rises, so a test that has seen the new count reads the state belonging
  // to it.
  g_last = state;
  ++g_calls;
  return 1;
}

bool wait_calls(int n) {
  // Gives up after about 3 seconds, so a silent thread fails the test instead of hanging it.
  for (int i = 0; i < 300 && g_calls.load() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return g_calls.load() >= n;
}

}  // namespace

TEST(Hpd, StateAtOpenThenEveryChange) {
  ASSERT_EQ(board_hpd_set(HPD_CABLE_IN), 0);
  EXPECT_EQ(HPDStart(), 0);  // not open
  ASSERT_EQ(HPDOpen(), 1);
  EXPECT_EQ(HPDStart(), 0);  // no callback
  EXPECT_EQ(HPDSetCallback(nullptr), 0);
  ASSERT_EQ(HPDSetCallback(record), 1);
  ASSERT_EQ(HPDStart(), 1);
  ASSERT_TRUE(wait_calls(1));
  EXPECT_EQ(g_last.load(), HPD_CABLE_IN);
  board_hpd_set(HPD_CABLE_OUT);
  ASSERT_TRUE(wait_calls(2));
  EXPECT_EQ(g_last.load(), HPD_CABLE_OUT);
  board_hpd_set(2);
  ASSERT_TRUE(wait_calls(3));
  EXPECT_EQ(g_last.load(), 2);
  // A quiet cable calls nothing; the thread ends within one wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(g_calls.load(), 3);
  auto stop = std::chrono::steady_clock::now();
  EXPECT_EQ(HPDStop(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(1000));
  EXPECT_EQ(HPDStop(), 0);
  EXPECT_EQ(HPDClose(), 1);
  EXPECT_EQ(HPDClose(), 1);
  EXPECT_EQ(HPDStop(), 0);
}
