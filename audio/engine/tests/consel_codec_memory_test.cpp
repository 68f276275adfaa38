/*
 * Gives the test board a codec pool by address and size in MiB, runs the set-up and checks what
 * the physical allocator then hands out.
 */
#include "consel_codec_memory.h"

#include <gtest/gtest.h>

#include "board/board_mem.h"
#include "sys/sys_physical.h"

namespace {

constexpr unsigned kMiB = 1048576;

TEST(ConselCodecMemory, TheKitsFirstBlockLandsSixMiBIn) {
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", "20"), 0);
  ASSERT_EQ(consel_codec_memory_init(), 0);
  EXPECT_EQ(sys_physical_left(), 10 * kMiB);
  unsigned a = sys_malloc_physical_addr(0x100000);
  EXPECT_EQ(a, 0x40000000u + CONSEL_CODEC_RESERVE);
  sys_free_physical_addr(a, 0x100000);
  EXPECT_EQ(sys_malloc_physical_addr(0x1000), a) << "a free never reaches into the reserve";
  // Every open starts the count again at the reserve.
  ASSERT_EQ(consel_codec_memory_init(), 0);
  // The same address as the first block, although the earlier one was not freed.
  EXPECT_EQ(sys_malloc_physical_addr(0x1000), a);
}

TEST(ConselCodecMemory, AnUnusablePoolFailsTheSetUp) {
  struct Case {
    const char* addr;
    const char* mib;
  };
  // Missing or unreadable values fail, and so does a pool of 10 MiB or less: the set-up holds back
  // 10, so 11 is the smallest whole size that works and leaves 1.
  for (Case c : {Case{nullptr, "20"}, Case{"0x40000000", nullptr}, Case{"junk", "20"}, Case{"0x40000000", "x"},
                 Case{"0x40000000", "10"}, Case{"0x40000000", "9"}}) {
    ASSERT_EQ(board_mem_set_vcodec(c.addr, c.mib), 0);
    EXPECT_EQ(consel_codec_memory_init(), -1) << (c.addr ? c.addr : "-") << " " << (c.mib ? c.mib : "-");
    EXPECT_EQ(sys_physical_left(), 0u);
  }
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", "11"), 0);
  EXPECT_EQ(consel_codec_memory_init(), 0);
  EXPECT_EQ(sys_physical_left(), kMiB);
}

}  // namespace
