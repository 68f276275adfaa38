// The 19-slot ring and its 39-node variant.
#include "omx/omx_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

void* item(uintptr_t n) {
  return reinterpret_cast<void*>(n);
}

constexpr const char* kFullLine = "\n---------- queue full!!! ----------\n";

class Queue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(queue_init(&q_), 0); }
  void TearDown() override { queue_deinit(&q_); }
  queue_t q_{};
};

TEST_F(Queue, FillsToNineteenDropsTheTwentiethAndDrainsInOrder) {
  enum Op {
    Append,
    Take
  };
  struct Step {
    Op op;
    uintptr_t value;  // appended, or expected from a take (0: NULL)
    int count;        // count after the step
    bool fullLine;    // the queue-full line printed
  };
  std::vector<Step> steps;
  for (uintptr_t i = 1; i <= 18; i++) steps.push_back({Append, i, int(i), false});
  steps.push_back({Append, 19, 19, true});
  steps.push_back({Append, 20, 19, false});  // dropped silently
  for (uintptr_t i = 1; i <= 19; i++) steps.push_back({Take, i, int(19 - i), false});
  steps.push_back({Take, 0, 0, false});     // empty
  steps.push_back({Append, 21, 1, false});  // the ring wrapped and still works
  steps.push_back({Take, 21, 0, false});

  for (size_t i = 0; i < steps.size(); i++) {
    const Step& s = steps[i];
    testing::internal::CaptureStdout();
    if (s.op == Append) {
      queue(&q_, item(s.value));
    } else {
      EXPECT_EQ(dequeue(&q_), item(s.value)) << "step " << i;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, s.fullLine ? kFullLine : "") << "step " << i;
    EXPECT_EQ(getquenelem(&q_), s.count) << "step " << i;
    if (s.count == 0) {
      EXPECT_EQ(q_.first, q_.last) << "step " << i;
    }
  }
}

TEST_F(Queue, NullIsNotStored) {
  // A NULL element would read as a free node and leave the count wrong.
  queue(&q_, nullptr);
  EXPECT_EQ(getquenelem(&q_), 0);
  queue(&q_, item(7));
  EXPECT_EQ(dequeue(&q_), item(7));
  EXPECT_EQ(dequeue(&q_), nullptr);
}

TEST_F(Queue, TwoProducersLoseNothing) {
  // Two threads append to one port queue while a third takes: every element comes out once.
  constexpr uintptr_t kPerProducer = 20000;
  std::vector<uintptr_t> taken;
  std::atomic<bool> consumerDone{false};
  std::thread consumer([&] {
    // A lost element would keep the consumer waiting: give up after a deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taken.size() < 2 * kPerProducer && std::chrono::steady_clock::now() < deadline) {
      void* p = dequeue(&q_);
      if (p != nullptr)
        taken.push_back(reinterpret_cast<uintptr_t>(p));
      else
        std::this_thread::yield();
    }
    consumerDone = true;
  });
  auto produce = [&](uintptr_t base) {
    for (uintptr_t i = 0; i < kPerProducer; i++) {
      // Leave room for the other producer: a full ring would drop the element.
      while (getquenelem(&q_) >= QUEUE_NODES - 2 && !consumerDone) std::this_thread::yield();
      queue(&q_, item(base + i));
    }
  };
  std::thread a(produce, 1), b(produce, 1 + kPerProducer);
  a.join();
  b.join();
  consumer.join();
  std::set<uintptr_t> unique(taken.begin(), taken.end());
  EXPECT_EQ(unique.size(), 2 * kPerProducer);
  EXPECT_EQ(getquenelem(&q_), 0);
}

TEST(TdmbQueue, HoldsThirtyEightValues) {
  queue_t q{};
  ASSERT_EQ(tdmb_queue_init(&q), 0);
  for (uint32_t v = 1; v <= 38; v++) EXPECT_EQ(queue_tdmb(&q, v), 1) << v;
  EXPECT_EQ(queue_tdmb(&q, 39), 0);
  EXPECT_EQ(getquenelem(&q), 38);
  for (uintptr_t v = 1; v <= 38; v++) EXPECT_EQ(dequeue(&q), item(v));
  EXPECT_EQ(dequeue(&q), nullptr);
  EXPECT_EQ(queue_tdmb(&q, 0), 0);  // 0 would read as a free node
  EXPECT_EQ(getquenelem(&q), 0);
  tdmb_queue_deinit(&q);
}

}  // namespace
