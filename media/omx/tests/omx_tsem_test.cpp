// Counting semaphores: every wait runs on its own thread and is checked against a time-out, so
// a fault shows as a failure rather than a hung test.
#include "omx/omx_tsem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough for a loaded machine to start a thread; a call that should block must still be
// blocked after kBlocked.
constexpr auto kDone = 2s;
constexpr auto kBlocked = 200ms;

bool finished(std::future<void>& f, std::chrono::milliseconds within) {
  return f.wait_for(within) == std::future_status::ready;
}

class Tsem : public ::testing::Test {
 protected:
  void TearDown() override { tsem_deinit(&sem_); }
  tsem_t sem_{};
};

TEST_F(Tsem, DownTakesTheCountThenBlocksUntilUp) {
  ASSERT_EQ(tsem_init(&sem_, 2), 0);
  for (int i = 0; i < 2; i++) {
    auto down = std::async(std::launch::async, [&] { EXPECT_EQ(tsem_down(&sem_), 0); });
    ASSERT_TRUE(finished(down, kDone)) << "down " << i << " on a positive count blocked";
  }
  auto third = std::async(std::launch::async, [&] { tsem_down(&sem_); });
  EXPECT_FALSE(finished(third, kBlocked)) << "down on a zero count returned";
  EXPECT_EQ(tsem_up(&sem_), 0);
  ASSERT_TRUE(finished(third, kDone)) << "up did not wake the waiter";
  EXPECT_EQ(sem_.count, 0u);
}

TEST_F(Tsem, ResetLeavesAWaiterWaiting) {
  ASSERT_EQ(tsem_init(&sem_, 0), 0);
  auto waiter = std::async(std::launch::async, [&] { tsem_down(&sem_); });
  EXPECT_FALSE(finished(waiter, kBlocked));
  tsem_reset(&sem_);
  EXPECT_FALSE(finished(waiter, kBlocked)) << "reset woke the waiter";
  tsem_up(&sem_);
  ASSERT_TRUE(finished(waiter, kDone));
}

TEST_F(Tsem, ResetDropsPendingPosts) {
  ASSERT_EQ(tsem_init(&sem_, 3), 0);
  tsem_reset(&sem_);
  EXPECT_EQ(sem_.count, 0u);
  EXPECT_EQ(tsem_down_timewait(&sem_, 0), 0);
}

TEST_F(Tsem, CountsPostsAcrossThreads) {
  ASSERT_EQ(tsem_init(&sem_, 0), 0);
  constexpr int kProducers = 4, kPosts = 2000;
  auto consumer = std::async(std::launch::async, [&] {
    for (int i = 0; i < kProducers * kPosts; i++) tsem_down(&sem_);
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; p++)
    producers.emplace_back([&] {
      for (int i = 0; i < kPosts; i++) tsem_up(&sem_);
    });
  for (auto& t : producers) t.join();
  ASSERT_TRUE(finished(consumer, 10s)) << "posts were lost";
  EXPECT_EQ(sem_.count, 0u);
}

TEST_F(Tsem, SignalWakesAPlainWaitWithoutTouchingTheCount) {
  ASSERT_EQ(tsem_init(&sem_, 5), 0);
  auto waiter = std::async(std::launch::async, [&] { tsem_wait(&sem_); });
  // tsem_wait ignores the count: it blocks although the count is 5. A signal sent before the
  // waiter is parked is lost, so keep signalling until it returns.
  EXPECT_FALSE(finished(waiter, kBlocked));
  auto deadline = std::chrono::steady_clock::now() + kDone;
  while (!finished(waiter, 10ms) && std::chrono::steady_clock::now() < deadline) tsem_signal(&sem_);
  ASSERT_TRUE(finished(waiter, 0ms));
  EXPECT_EQ(sem_.count, 5u);
}

TEST_F(Tsem, TimedDown) {
  struct Case {
    unsigned start;
    unsigned seconds;
    int result;
    unsigned countAfter;
    std::chrono::milliseconds minTime, maxTime;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 900ms, 2500ms},  // times out after about a second, nothing taken
      {1, 1, 1, 0, 0ms, 500ms},     // takes the post at once
      {2, 0, 1, 1, 0ms, 500ms},
      {0, 0, 0, 0, 0ms, 500ms},  // a zero time-out only looks
  };
  for (const Case& c : cases) {
    tsem_t sem;
    ASSERT_EQ(tsem_init(&sem, c.start), 0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(tsem_down_timewait(&sem, c.seconds), c.result) << "start " << c.start;
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(sem.count, c.countAfter) << "start " << c.start;
    EXPECT_GE(took, c.minTime) << "start " << c.start;
    EXPECT_LE(took, c.maxTime) << "start " << c.start;
    tsem_deinit(&sem);
  }
}

TEST_F(Tsem, TimedDownTakesAPostArrivingBeforeTheDeadline) {
  ASSERT_EQ(tsem_init(&sem_, 0), 0);
  auto waiter = std::async(std::launch::async, [&] { return tsem_down_timewait(&sem_, 5); });
  std::this_thread::sleep_for(100ms);
  tsem_up(&sem_);
  ASSERT_EQ(waiter.wait_for(kDone), std::future_status::ready);
  EXPECT_EQ(waiter.get(), 1);
  EXPECT_EQ(sem_.count, 0u);
}

TEST_F(Tsem, TimedDownNeverTakesAPostAnotherWaiterTook) {
  // Two timed waiters, one post: exactly one takes it, the other times out and the count stays
  // 0 (never wraps below it).
  ASSERT_EQ(tsem_init(&sem_, 0), 0);
  auto a = std::async(std::launch::async, [&] { return tsem_down_timewait(&sem_, 1); });
  auto b = std::async(std::launch::async, [&] { return tsem_down_timewait(&sem_, 1); });
  std::this_thread::sleep_for(100ms);
  tsem_up(&sem_);
  ASSERT_EQ(a.wait_for(3s), std::future_status::ready);
  ASSERT_EQ(b.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(a.get() + b.get(), 1);
  EXPECT_EQ(sem_.count, 0u);
}

}  // namespace
