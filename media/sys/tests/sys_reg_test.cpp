/*
 * Checks that register writes through mapped addresses reach a model of the hardware block, and
 * that mapped pointers translate back to physical addresses. block_write is registered for a
 * window at kWin; it receives the physical address and value of a sys_writel and decides what the
 * register then holds. Two mappings of one window, and a second process, must see the same memory.
 */
#include "sys/sys_reg.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "board/board_mem.h"
#include "sys/sys_physical.h"

namespace {

constexpr uint32_t kWin = 0xF0400000u;
constexpr uint32_t kCtrl = kWin;        // writing 1 starts the block, which finishes at once
constexpr uint32_t kStatus = kWin + 4;  // bit 0 done; write 1 to clear

int g_starts;

// The start word is not stored; it only sets bit 0 of the status. A write to the status clears the
// bits that are 1 in the value: status 1 and value 1 leave 1 & ~1 = 0.
void block_write(uint32_t phys, uint32_t value, volatile uint32_t* reg) {
  auto* status = static_cast<volatile uint32_t*>(board_mem_ptr(kStatus, 4));
  if (phys == kCtrl && (value & 1)) {
    ++g_starts;
    *status = *status | 1;
  } else if (phys == kStatus) {
    *reg = *reg & ~value;
  } else {
    *reg = value;
  }
}

const board_reg_window test_block = {"test block", kWin, 0x1000, nullptr, block_write};
BOARD_REG_WINDOW(test_block)

TEST(RegAccess, WritesReachTheWindowModelWithThePhysicalAddress) {
  setenv(BOARD_REG_TRACE_ENV, "1", 1);
  sys_virtual rec;
  ASSERT_EQ(Init_Virtual(&rec, "/dev/mem"), 1);
  auto* regs = static_cast<volatile uint32_t*>(SetVirtual(&rec, kWin, 0x1000));
  auto* again = static_cast<volatile uint32_t*>(SetVirtual(&rec, kWin, 0x1000));
  ASSERT_NE(regs, nullptr);
  ASSERT_NE(again, nullptr);

  sys_writel(1, &regs[0]);
  sys_writel(1, &regs[0]);  // a repeated start word is seen again
  EXPECT_EQ(g_starts, 2);
  EXPECT_EQ(sys_readl(&again[1]), 1u);  // the other mapping shows the model's status
  sys_writel(1, &again[1]);
  EXPECT_EQ(sys_readl(&regs[1]), 0u);
  sys_writel(0x1234, &regs[8]);
  EXPECT_EQ(sys_readl(&again[8]), 0x1234u);

  board_reg_access trace[8];
  // There is room for 8 entries but 4 are expected, so an extra recorded access, such as a read,
  // would fail the count. The third was written through the other mapping and still shows kStatus.
  ASSERT_EQ(board_reg_trace_read(trace, 8), 4u);
  // Index 8 is byte offset 32, as the registers are 4 bytes wide.
  const board_reg_access want[] = {{kCtrl, 1}, {kCtrl, 1}, {kStatus, 1}, {kWin + 32, 0x1234}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(trace[i].phys, want[i].phys) << i;
    EXPECT_EQ(trace[i].value, want[i].value) << i;
  }
  EXPECT_EQ(FreeVirtual(&rec, const_cast<uint32_t*>(regs), 0x1000), 1);
  EXPECT_EQ(FreeVirtual(&rec, const_cast<uint32_t*>(again), 0x1000), 1);
  DeInit_Virtual(&rec);
}

TEST(RegAccess, TranslationFollowsMappingsAndTheirUnmaps) {
  sys_virtual rec;
  ASSERT_EQ(Init_Virtual(&rec, "/dev/mem"), 1);
  void* p = SetVirtual(&rec, 0x40000010u, 64);
  ASSERT_NE(p, nullptr);
  uint32_t phys = 0;
  ASSERT_TRUE(board_mem_phys(static_cast<char*>(p) + 8, &phys));
  EXPECT_EQ(phys, 0x40000018u);
  FreeVirtual(&rec, p, 64);
  EXPECT_FALSE(board_mem_phys(p, &phys));

  // Words outside every mapping are plain memory to the accessors.
  uint32_t word = 0;
  sys_writel(5, &word);
  EXPECT_EQ(sys_readl(&word), 5u);
  DeInit_Virtual(&rec);
}

TEST(RegAccess, ModelsReachPhysicalMemoryAcrossProcesses) {
  // Taken before the fork, while the child makes its own mapping; the write must therefore travel
  // through shared memory rather than a private copy.
  auto* model_view = static_cast<volatile uint32_t*>(board_mem_ptr(0x40100000u, 4));
  ASSERT_NE(model_view, nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd;
    auto* p = static_cast<volatile uint32_t*>(sys_malloc_virtual_addr(&fd, 0x40100000u, 4096));
    if (!p) _exit(1);
    *p = 0xC0FFEE;
    _exit(0);
  }
  int status;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(*model_view, 0xC0FFEEu);
}

}  // namespace
