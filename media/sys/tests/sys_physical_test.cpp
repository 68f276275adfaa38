/*
 * Checks the physical memory pool and the mapping of physical addresses into a process. The pool
 * tests load a region through init_region, then compare the allocator's addresses with ones worked
 * out from kBase; running out of pool ends the process, so those cases run in child processes. The
 * mapping tests use the sys_virtual record and the one-call allocator on the same emulated
 * /dev/mem.
 */
#include "sys/sys_physical.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/board_mem.h"

namespace {

constexpr unsigned kBase = 0x40000000u;
constexpr unsigned kMiB = 1048576u;

// Either text may be null or not a number. The tests expect a pool 4 MiB smaller than the region:
// 20 gives 16 MiB, printed as 16777216, and anything up to 4 gives 0.
unsigned init_region(const char* addr, const char* mib) {
  EXPECT_EQ(board_mem_set_vcodec(addr, mib), 0);
  return sys_init_physical_size();
}

TEST(PhysPool, CarvesBlocksInOrderAndReusesTheTopAfterAFree) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(init_region("0x40000000\n", "20\n"), kBase);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "VPU ADDRESS : 0x40000000\nVPU SIZE : 16777216\n");
  EXPECT_EQ(HW_MEM_BASE, kBase + 16 * kMiB);
  EXPECT_EQ(get_scaler_physical_address(), kBase + 16 * kMiB);

  EXPECT_EQ(sys_malloc_physical_addr(0x400000), kBase);
  EXPECT_EQ(sys_malloc_physical_addr(0x100000), kBase + 0x400000);
  // This frees the topmost block, so the next request gets the same address back. The last request
  // is then 16 MiB - 0x480000 and ends exactly at kBase + 16 MiB.
  sys_free_physical_addr(kBase + 0x400000, 0x100000);
  EXPECT_EQ(sys_malloc_physical_addr(0x80000), kBase + 0x400000);
  // The rest of the pool, to the last byte.
  EXPECT_EQ(sys_malloc_physical_addr(16 * kMiB - 0x480000), kBase + 0x480000);
}

TEST(PhysPool, BlocksOfTheSizesInUseStayPageAligned) {
  init_region("0x40000000", "128");
  // Every size is a multiple of 4096, so blocks laid end to end from an aligned base stay aligned.
  for (unsigned size : {0x400000u, 0xE5000u, 0x80000u, 0x40000u, 0x1000u * 37, 0xE5000u})
    EXPECT_EQ(sys_malloc_physical_addr(size) % 4096, 0u) << size;
}

TEST(PhysPool, FreeOutOfOrderNeverLetsABlockOverlapALiveOne) {
  init_region("0x40000000", "20");
  unsigned a = sys_malloc_physical_addr(0x100000);
  unsigned b = sys_malloc_physical_addr(0x200000);
  unsigned c = sys_malloc_physical_addr(0x100000);
  // With b at kBase + 0x100000 and c at kBase + 0x300000, freeing b leaves a hole below a live
  // block. The next block goes to kBase + 0x400000; only when c is freed too does the top fall
  // back to b's start.
  sys_free_physical_addr(b, 0x200000);
  EXPECT_EQ(sys_malloc_physical_addr(0x100000), c + 0x100000);  // c still lives
  sys_free_physical_addr(c + 0x100000, 0x100000);
  sys_free_physical_addr(c, 0x100000);
  EXPECT_EQ(sys_malloc_physical_addr(0x1000), a + 0x100000);  // b's space is back
}

TEST(PhysPoolDeathTest, ExhaustionEndsTheProcessWith255) {
  struct Case {
    unsigned first, second;
  };
  // The last two pairs wrap in 32 bits: 0x400000 + 0xFFFFF000 is 0x3FF000 and 1 + 0xFFFFFFFF is 0,
  // sums that would look as if they fit. The first two ask for one byte more than 16 MiB.
  for (Case c : {Case{16 * kMiB, 1}, Case{0, 16 * kMiB + 1}, Case{0x400000, 0xFFFFF000u}, Case{1, 0xFFFFFFFFu}}) {
    init_region("0x40000000", "20");
    EXPECT_EXIT(
        {
          sys_malloc_physical_addr(c.first);
          sys_malloc_physical_addr(c.second);
        },
        testing::ExitedWithCode(255), "pool exhausted")
        << c.first << " then " << c.second;
  }
}

TEST(PhysPoolDeathTest, UnusableRegionGivesAnEmptyPool) {
  struct Case {
    const char* addr;
    const char* mib;
    unsigned base;
    const char* out;
  };
  // Sizes up to 4 leave nothing, and 0xF0000000 plus 512 MiB passes the 32-bit end. Without a size
  // the base is still set; without an address the base is 0 and a size of 0 is still printed.
  const Case cases[] = {
      {"0x40000000", "3", kBase, "VPU ADDRESS : 0x40000000\nVPU SIZE : 0\n"},
      {"0x40000000", "4", kBase, "VPU ADDRESS : 0x40000000\nVPU SIZE : 0\n"},
      {"0x40000000", "-2", kBase, "VPU ADDRESS : 0x40000000\nVPU SIZE : 0\n"},
      {"0xF0000000", "512", 0xF0000000u, "VPU ADDRESS : 0xf0000000\nVPU SIZE : 0\n"},
      {"0x40000000", nullptr, kBase, "VPU ADDRESS : 0x40000000\ncan not open VIDEO SIZE\n"},
      {"0x40000000", "many", kBase, "VPU ADDRESS : 0x40000000\ncan not open VIDEO SIZE\n"},
      {nullptr, "20", 0, "can not open VIDEO ADDRESS\nVPU SIZE : 0\n"},
      {"base", "20", 0, "can not open VIDEO ADDRESS\nVPU SIZE : 0\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(init_region(c.addr, c.mib), c.base);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(HW_MEM_BASE, c.base);
    EXPECT_EXIT(sys_malloc_physical_addr(4096), testing::ExitedWithCode(255), "");
  }
}

TEST(PhysMap, AnotherProcessSeesWhatOneWroteThroughTheSharedFile) {
  constexpr unsigned kPhys = kBase + 0x123000;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = -1;
    auto* p = static_cast<unsigned char*>(sys_malloc_virtual_addr(&fd, kPhys, 8192));
    if (!p) _exit(1);
    for (int i = 0; i < 8192; ++i) p[i] = static_cast<unsigned char>(i * 7);
    sys_free_virtual_addr(&fd, p, 8192);
    _exit(0);
  }
  int status;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  sys_virtual rec;
  ASSERT_EQ(Init_Virtual(&rec, "/dev/mem"), 1);
  // Device and inode numbers show that /dev/mem was opened below board_root() as a regular file,
  // not as the machine's own device.
  struct stat dev, file;
  ASSERT_EQ(fstat(rec.fd, &dev), 0);
  ASSERT_EQ(stat((std::string(board_root()) + "/dev/mem").c_str(), &file), 0);
  EXPECT_TRUE(S_ISREG(dev.st_mode));
  EXPECT_EQ(dev.st_ino, file.st_ino);
  EXPECT_EQ(dev.st_dev, file.st_dev);

  auto* q = static_cast<unsigned char*>(SetVirtual(&rec, kPhys, 8192));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7)) << i;
  // An address inside a page maps from the page below.
  auto* r = static_cast<unsigned char*>(SetVirtual(&rec, kPhys + 0x10, 16));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], static_cast<unsigned char>(0x10 * 7));
  // FreeVirtual gets the pointer as SetVirtual returned it, 0x10 into its page.
  EXPECT_EQ(FreeVirtual(&rec, r, 16), 1);
  EXPECT_EQ(FreeVirtual(&rec, q, 8192), 1);
  EXPECT_EQ(DeInit_Virtual(&rec), 1);
  EXPECT_EQ(rec.fd, 0);
}

TEST(PhysMap, MappingsOutsideTheEmulatedRangesAndWithoutADeviceFail) {
  int fd = -1;
  EXPECT_EQ(sys_malloc_virtual_addr(&fd, 0x10000000u, 4096), nullptr);
  EXPECT_EQ(sys_malloc_virtual_addr(&fd, kBase + 128 * kMiB - 4096, 8192), nullptr);  // runs off the region
  EXPECT_EQ(sys_malloc_virtual_addr(&fd, 0xF0900000u, 4096), nullptr);

  // The 42 shows that a failed open resets fd to 0.
  sys_virtual rec{42};
  EXPECT_EQ(Init_Virtual(&rec, "/dev/no-such-device"), 0);
  EXPECT_EQ(rec.fd, 0);
  EXPECT_EQ(SetVirtual(&rec, kBase, 4096), nullptr);
  EXPECT_EQ(FreeVirtual(&rec, &fd, 4096), 0);
  EXPECT_EQ(DeInit_Virtual(&rec), 1);

  ASSERT_EQ(Init_Virtual(&rec, "/dev/mem"), 1);
  EXPECT_EQ(SetVirtual(&rec, 0, 4096), nullptr);
  EXPECT_EQ(FreeVirtual(&rec, nullptr, 4096), 0);
  EXPECT_EQ(DeInit_Virtual(&rec), 1);
}

}  // namespace
