/*
 * Polls for storage nodes are checked here against the text they print and the flags and count
 * they leave. Nodes are switched through board_storage_set, and check() returns what one poll
 * printed, so a poll that finds no change returns an empty string.
 */
#include "sys/sys_device.h"

#include <gtest/gtest.h>

#include "board/board_storage.h"

namespace {

std::string check() {
  testing::internal::CaptureStdout();
  SOC_Device_Checking();
  return testing::internal::GetCapturedStdout();
}

TEST(StorageFlags, FollowTheBoardsNodes) {
  SOC_Device_Init();
  ASSERT_TRUE(board_storage_set("/dev/mmc/mmcblk0", true));
  EXPECT_EQ(check(), " SD Card Plug In\n");
  EXPECT_EQ(SOC_Device_Get_Device_Num(), 1);
  EXPECT_EQ(check(), "");

  // sdb1 is set before sda1, yet HDD 1 is expected first: the lines follow the device order, not
  // the order of plugging.
  ASSERT_TRUE(board_storage_set("/dev/sdb1", true));
  ASSERT_TRUE(board_storage_set("/dev/sda1", true));
  EXPECT_EQ(check(), " HDD 1 Plug In\n HDD 2 Plug In\n");
  EXPECT_EQ(SOC_Device_Get_Device_Num(), 3);

  ASSERT_TRUE(board_storage_set("/dev/mmc/mmcblk0", false));
  ASSERT_TRUE(board_storage_set("/dev/sdb1", false));
  EXPECT_EQ(check(), " SD Card Plug Out\n HDD 2 Plug Out\n");
  EXPECT_EQ(SOC_Device_Get_Device_Num(), 1);
  EXPECT_EQ(SOC_Device_Get_SD_Flag(), 0);
  EXPECT_EQ(SOC_Device_Get_HDD1_Flag(), 1);
  EXPECT_EQ(SOC_Device_Get_HDD2_Flag(), 0);

  SOC_Device_Deinit();
  EXPECT_EQ(SOC_Device_Get_Device_Num(), 0);
  EXPECT_EQ(check(), " HDD 1 Plug In\n");  // cleared: the disk is announced again
}

}  // namespace
