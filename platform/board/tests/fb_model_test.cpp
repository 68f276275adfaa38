// The frame-buffer layers through the system's calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board_fb.h"

namespace {

// The size comes from board_fb_memory_size for the layer under test, so both the reported smem_len
// and the mapping limits are checked against one source.
TEST(FbModel, LayersReportThePanelAndMapWithinTheirMemory) {
  for (int layer = 0; layer < BOARD_FB_LAYERS; ++layer) {
    char device[16];
    snprintf(device, sizeof device, "/dev/fb%d", layer);
    SCOPED_TRACE(device);
    int fd = open(device, O_RDWR);
    ASSERT_GE(fd, 0);
    fb_var_screeninfo var{};
    ASSERT_EQ(ioctl(fd, FBIOGET_VSCREENINFO, &var), 0);
    EXPECT_EQ(var.xres, 800u);
    EXPECT_EQ(var.yres, 480u);
    fb_fix_screeninfo fix{};
    ASSERT_EQ(ioctl(fd, FBIOGET_FSCREENINFO, &fix), 0);
    EXPECT_EQ(fix.smem_len, board_fb_memory_size(layer));

    size_t size = board_fb_memory_size(layer);
    void* all = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(all, MAP_FAILED);
    errno = 0;
    // Asks for one byte beyond the layer's memory. errno is cleared first so that EINVAL can only
    // come from this call.
    EXPECT_EQ(mmap(nullptr, size + 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
    EXPECT_EQ(errno, EINVAL);
    // The offset is the first byte past the end, so not even one page fits.
    EXPECT_EQ(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, (off_t)size), MAP_FAILED);

    // Another process of the device sees the same memory.
    pid_t pid = fork();
    if (pid == 0) {
      // The child opens the device anew, so the sharing is shown to come from the device and not
      // from an inherited descriptor.
      int cfd = open(device, O_RDWR);
      auto* p = static_cast<unsigned char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, cfd, 0));
      if (p == MAP_FAILED) _exit(1);
      p[size - 1] = 0x77;
      // _exit ends the child without running the parent's test framework or exit handlers a second
      // time.
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Zero means a normal exit with code 0; a failed mapping exits with 1 and a signal also leaves
    // a nonzero status.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(static_cast<unsigned char*>(all)[size - 1], 0x77);
    munmap(all, size);
    close(fd);
  }
  EXPECT_LT(open("/dev/fb3", O_RDWR), 0);
}

TEST(FbModel, ScreenInformationIsSharedAndBoundedByTheMemory) {
  int fd = open("/dev/fb0", O_RDWR);
  ASSERT_GE(fd, 0);
  fb_var_screeninfo var{};
  ASSERT_EQ(ioctl(fd, FBIOGET_VSCREENINFO, &var), 0);
  var.xres = var.xres_virtual = 720;
  var.yres = var.yres_virtual = 576;
  ASSERT_EQ(ioctl(fd, FBIOPUT_VSCREENINFO, &var), 0);
  fb_var_screeninfo huge = var;
  huge.xres = huge.xres_virtual = 4096;
  huge.yres = huge.yres_virtual = 4096;
  EXPECT_EQ(ioctl(fd, FBIOPUT_VSCREENINFO, &huge), -1);
  close(fd);

  // A second open must still read 720x576: the settings outlive the descriptor that made them, and
  // the refused 4096x4096 request changed nothing.
  fd = open("/dev/fb0", O_RDONLY);
  fb_var_screeninfo again{};
  ASSERT_EQ(ioctl(fd, FBIOGET_VSCREENINFO, &again), 0);
  EXPECT_EQ(again.xres, 720u);
  EXPECT_EQ(again.yres, 576u);
  close(fd);
}

}  // namespace
