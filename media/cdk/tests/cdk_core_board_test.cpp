// The engine's set-up and tear-down order of the kit instance, against the board.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdk_service.h"
#include "cdk_test_service.h"
#include "sys/soc_file.h"
#include "sys/soc_mem.h"
#include "sys/sys_physical.h"

// The two memory releases come after close and destroy, so they must work without a live handle.
TEST(CdkCoreBoard, SetUpAndTearDownInTheEnginesOrder) {
  cdk_service_table_t table = cdk_device_service_table();
  void* handle = nullptr;
  ASSERT_EQ(SOC_CDK_PROC(CDK_COMMAND_CREATE, &handle, nullptr), 0);
  cdk_set_service_arg_t arg = {3, &table, 1, 1, 1, 0, 1, 1};
  ASSERT_EQ(SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &handle, &arg), 0);
  EXPECT_EQ(cdk_nc_malloc, SOC_malloc);
  EXPECT_EQ(cdk_unlink, nullptr);
  // The start of the physical pool, kept to check the first allocation and, at the end, that the
  // block came back.
  unsigned base = sys_init_physical_size();
  ASSERT_NE(base, 0u);

  // The kit keeps its own sizes whatever is passed to the size setters, so 0 will do.
  SOC_CDK_SetRegBaseSize(0);
  SOC_CDK_SetRegBaseAddr();
  EXPECT_NE(SOC_CDK_GetRegBaseAddr(), 0u);
  SOC_CDK_SetBitstreamBufSize(0);
  SOC_CDK_SetBitstreamBufAddr();
  uint32_t phys = static_cast<uint32_t>(SOC_CDK_GetBitstreamBufAddr(0));
  EXPECT_EQ(phys, base);  // the pool was just reset: the first block
  auto* virt = reinterpret_cast<uint8_t*>(SOC_CDK_GetBitstreamBufAddr(1));
  ASSERT_NE(virt, nullptr);
  // 13 is odd, so the low byte runs through all 256 values before repeating, and a mapping shifted
  // by less than that is noticed.
  for (int i = 0; i < 4096; ++i) virt[i] = static_cast<uint8_t>(i * 13);

  pid_t child = fork();  // another process sees the buffer at its physical address
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = -1;
    auto* p = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, phys, 4096));
    bool same = p != nullptr;
    for (int i = 0; same && i < 4096; ++i) same = p[i] == static_cast<uint8_t>(i * 13);
    // _exit skips the exit handlers and stdio buffers inherited from the parent. The exit status
    // carries the verdict, since a failed expectation in the child would not reach the parent's
    // results.
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(SOC_CDK_PROC(CDK_COMMAND_CLOSE, &handle, nullptr), 0);
  EXPECT_EQ(SOC_CDK_PROC(CDK_COMMAND_DESTROY, &handle, nullptr), 0);
  SOC_CDK_FreeRegBaseAddr();
  SOC_CDK_FreeBitstreamBufAddr();
  EXPECT_EQ(sys_malloc_physical_addr(CDK_BITSTREAM_BUF_SIZE), base);  // given back to the pool
}
