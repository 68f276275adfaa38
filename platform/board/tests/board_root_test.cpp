/*
 * Checks that the test process has a root directory of its own and that the device's folders
 * already exist in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "board/board.h"

TEST(BoardRoot, TestProcessHasFreshRootWithDeviceFolders) {
  std::string root = board_root();
  ASSERT_FALSE(root.empty());
  for (const char* d : {"nand1", "nand2", "mnt/SD", "mnt/OTG", "dev/shm", "proc/soc"}) {
    struct stat st;
    EXPECT_EQ(stat((root + "/" + d).c_str(), &st), 0) << d;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << d;
  }
}
