// The S/PDIF FIFO: capacity, ring space, wrap, and a producer and consumer at full speed.
#include "spdif_fifo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

class Fifo : public ::testing::Test {
 protected:
  void SetUp() override { SPDIF_FIFO_InitBuffer(SPDIF_RING_SIZE, ring_.data()); }
  void TearDown() override { SPDIF_FIFO_InitBuffer(0, nullptr); }
  // Reserves, writes and publishes a block whose bytes are all `fill`.
  static bool push(uint32_t size, uint8_t fill) {
    if (!SPDIF_FIFO_GetOneFifo(size, 2, 44100, 1, 1, 0, 16)) return false;
    std::vector<uint8_t> b(size, fill);
    SPDIF_FIFO_WriteFifo(b.data(), size);
    return SPDIF_FIFO_Push() == 1;
  }
  // The oldest block: its size and first byte, then popped.
  static std::pair<uint32_t, int> pop() {
    uint32_t size = 0, ch, rate, kind, endian, codec, bits;
    uint8_t* p = SPDIF_FIFO_GetOneFrame(&size, &ch, &rate, &kind, &endian, &codec, &bits);
    if (!p) return {0, -1};
    const int first = size ? p[0] : -1;
    for (uint32_t i = 0; i < size; ++i)
      if (p[i] != p[0]) return {size, -2};
    EXPECT_EQ(SPDIF_FIFO_PopFrame(), 1);
    return {size, first};
  }
  std::vector<uint8_t> ring_ = std::vector<uint8_t>(SPDIF_RING_SIZE);
};

TEST_F(Fifo, HoldsAThousandAndTwentyFourBlocks) {
  EXPECT_EQ(SPDIF_FIFO_GetLength(), 0);
  EXPECT_EQ(pop().first, 0u);  // empty
  EXPECT_EQ(SPDIF_FIFO_PopFrame(), 0);
  ASSERT_TRUE(push(1000, 1));
  EXPECT_EQ(SPDIF_FIFO_GetLength(), 1);
  for (int i = 1; i < 1024; ++i) ASSERT_TRUE(push(1000, uint8_t(i + 1))) << i;
  EXPECT_EQ(SPDIF_FIFO_GetLength(), 1024);
  EXPECT_EQ(SPDIF_FIFO_GetOneFifo(1000, 2, 44100, 1, 1, 0, 16), 0);
  EXPECT_EQ(SPDIF_FIFO_Push(), 0);
  EXPECT_EQ(pop(), (std::pair<uint32_t, int>{1000, 1}));
  EXPECT_TRUE(push(1000, 7));  // one pop makes room again
  EXPECT_EQ(SPDIF_FIFO_GetLength(), 1024);
  EXPECT_EQ(pop(), (std::pair<uint32_t, int>{1000, 2}));
}

TEST_F(Fifo, RingSpaceWrapsAndIsNeverLatchedFull) {
  EXPECT_EQ(SPDIF_FIFO_GetOneFifo(SPDIF_BLOCK_MAX + 1, 2, 44100, 1, 1, 0, 16), 0);
  constexpr uint32_t big = 0x3F000;
  for (uint8_t i = 1; i <= 4; ++i) ASSERT_TRUE(push(big, i));
  EXPECT_FALSE(push(big, 5));   // no room behind the fourth, none at the start either
  EXPECT_TRUE(push(0x3000, 5));  // a smaller block still fits behind: "full" was not kept
  EXPECT_EQ(pop(), (std::pair<uint32_t, int>{big, 1}));
  EXPECT_FALSE(push(big, 6));     // at the start it would reach the second block
  EXPECT_TRUE(push(big - 1, 6));  // wraps to the ring's start
  EXPECT_FALSE(push(1, 7));       // the gap to the second block would close
  for (uint8_t want : {2, 3, 4, 5, 6}) EXPECT_EQ(pop().second, want);
  EXPECT_EQ(SPDIF_FIFO_GetLength(), 0);
  EXPECT_TRUE(push(big, 9));
  EXPECT_EQ(pop(), (std::pair<uint32_t, int>{big, 9}));
}

// Blocks of changing sizes go through in order and intact (ThreadSanitizer run: the tsan preset).
TEST_F(Fifo, AProducerAndAConsumerAtFullSpeed) {
  constexpr int blocks = 20000;
  std::thread consumer([] {
    for (int got = 0; got < blocks;) {
      auto [size, first] = pop();
      if (first == -1) {
        std::this_thread::yield();
        continue;
      }
      ASSERT_EQ(first, got % 251) << got;
      ASSERT_EQ(size, uint32_t(1 + (got * 7919) % 60000)) << got;
      ++got;
    }
  });
  for (int i = 0; i < blocks;)
    if (push(uint32_t(1 + (i * 7919) % 60000), uint8_t(i % 251)))
      ++i;
    else
      std::this_thread::yield();
  consumer.join();
  EXPECT_EQ(SPDIF_FIFO_GetLength(), 0);
}

}  // namespace
