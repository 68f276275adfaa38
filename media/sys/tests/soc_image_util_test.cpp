/*
 * Checks the image memory pool's offsets and the switching of the image bus clocks. A pool test
 * publishes a codec region through the board, opens the pool over it, then reserves and recovers
 * blocks while watching gPhyMemory. That record is global and outlives a test, so each pool test
 * first closes or reopens the pool. The clock tests read the requests back from the board's log.
 */
#include "sys/soc_image_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "board/board_ckc.h"
#include "board/board_mem.h"

namespace {

// The pool rounds the size up to a multiple of 32 and writes it back through the pointer, even
// when it refuses. The result is the rounded size, and ok receives the verdict: 1000 comes back as
// 1024.
uint32_t reserve(uint32_t ask, int* ok) {
  *ok = SOC_Image_Util_PhyMemoryCheckAvailable(&ask);
  return ask;
}

TEST(ImagePool, ClosedPoolRefusesAllButNothing) {
  SOC_Image_Util_PhyMemoryDeInit();
  // Neither verdict is -1, so the call must have stored one.
  int ok = -1;
  EXPECT_EQ(reserve(1, &ok), 32u);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(reserve(0, &ok), 0u);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryRecover(64), 1);  // nothing handed out: nothing wraps
  EXPECT_EQ(gPhyMemory.CurAddr.end_offset, 0u);
}

TEST(ImagePool, RegionsThatLeaveThePoolClosed) {
  // Regions of 4 MiB or less leave nothing once the last 4 MiB are held back. 5000 MiB passes 4
  // GiB, and the null entry stands for a missing size file.
  const char* sizes[] = {"4", "3", "0", "-1", "junk", "5000", nullptr};
  for (const char* s : sizes) {
    SOC_Image_Util_PhyMemoryDeInit();
    ASSERT_EQ(board_mem_set_vcodec("0x40000000", s), 0);
    SOC_Image_Util_PhyMemoryInit(0x1000000);
    EXPECT_EQ(gPhyMemory.size, 0u) << (s ? s : "missing");
    uint32_t one = 1;
    EXPECT_EQ(SOC_Image_Util_PhyMemoryCheckAvailable(&one), 0) << (s ? s : "missing");
  }
  SOC_Image_Util_PhyMemoryDeInit();
  // The base lies 1 MiB below 4 GiB, so 8 MiB would run 7 MiB past it.
  ASSERT_EQ(board_mem_set_vcodec("0xFFF00000", "8"), 0);  // passes the 32-bit space
  SOC_Image_Util_PhyMemoryInit(0x1000000);
  EXPECT_EQ(gPhyMemory.size, 0u);
}

TEST(ImagePool, BlocksStepOnAndComeBackNewestFirst) {
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", "8"), 0);
  SOC_Image_Util_PhyMemoryInit(0x1000000);
  // 8 MiB less the 4 MiB held back.
  ASSERT_EQ(gPhyMemory.size, 4u << 20);
  int ok = 0;
  EXPECT_EQ(reserve(1000, &ok), 1024u);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryGetPhyAddr(), 0x40000000u);
  EXPECT_EQ(reserve(1024, &ok), 1024u);
  EXPECT_EQ(ok, 1);
  // CurAddr describes the newest block: it starts at 1024 and ends at 2048. Both address getters
  // add that start to their own base.
  EXPECT_EQ(gPhyMemory.CurAddr.start_offset, 1024u);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryGetPhyAddr(), 0x40000400u);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryGetVirtualAddr(), 0x1000400u);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryGetRemainSize(), (4u << 20) - 2048);

  // A block ending exactly at the pool's end is refused and changes nothing.
  EXPECT_EQ(reserve((4u << 20) - 2048, &ok), (4u << 20) - 2048);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(gPhyMemory.CurAddr.end_offset, 2048u);
  // Giving back what that refusal never handed out is ignored.
  EXPECT_EQ(SOC_Image_Util_PhyMemoryRecover((4u << 20) - 2048), 1);
  EXPECT_EQ(gPhyMemory.CurAddr.end_offset, 2048u);
  EXPECT_EQ(gPhyMemory.CurAddr.start_offset, 1024u);

  // Recovering steps back by the given size, so the newest block is now the one from 0 to 1024.
  EXPECT_EQ(SOC_Image_Util_PhyMemoryRecover(1024), 1);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryGetPhyAddr(), 0x40000000u);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryRecover(1024), 1);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryGetVirtualAddr(), 0x1000000u);
  EXPECT_EQ(gPhyMemory.CurAddr.end_offset, 0u);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryGetRemainSize(), 4u << 20);

  // Blocks of different sizes: the newest block's start never wraps below the base.
  reserve(64, &ok);
  // This block runs from 64 to 4160. Recovering it brings the end back to 64, but taking 4096 from
  // the start of 64 would go below zero, so the start stops at 0.
  reserve(4096, &ok);
  EXPECT_EQ(SOC_Image_Util_PhyMemoryRecover(4096), 1);
  EXPECT_EQ(gPhyMemory.CurAddr.start_offset, 0u);
  EXPECT_EQ(gPhyMemory.CurAddr.end_offset, 64u);
  EXPECT_EQ(reserve(UINT32_MAX, &ok), UINT32_MAX);  // rounding would wrap: refused
  EXPECT_EQ(ok, 0);
  SOC_Image_Util_PhyMemoryDeInit();
}

TEST(ImageBusClocks, OnAndOffSetTheThreeImageBuses) {
  soc_image_app_fbus_set_on();
  soc_image_app_fbus_set_off();
  std::vector<board_ckc_log_entry> log(64);
  log.resize(board_ckc_log(log.data(), log.size()));
  // The pairs keep the order of the requests, so the comparison also proves that all three buses
  // go up before any comes down.
  std::vector<std::pair<int, int>> sets;
  for (auto& e : log)
    if (e.code == CKC_IOCTL_SET_PBUS) sets.emplace_back(e.rec.pbus_id, e.rec.pbus_freq);
  // Buses 1-3 are the graphics, video and video-codec bus ids 3, 5 and 6.
  std::vector<std::pair<int, int>> want = {{3, 2640000}, {5, 2640000}, {6, 2640000},
                                           {3, 60000},   {5, 60000},   {6, 60000}};
  EXPECT_EQ(sets, want);
}

TEST(ImageBusClocksDeathTest, AFailedChangeEndsTheProcess) {
  // The death test runs the call in a child process, where exit(-1) appears as status 255.
  board_ckc_fail_next(CKC_IOCTL_SET_PBUS);
  EXPECT_EXIT(soc_image_app_fbus_set_on(), testing::ExitedWithCode(255), "");
}

}  // namespace
