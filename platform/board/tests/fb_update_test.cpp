// fb0 as the device starts into the firmware update: RGB 5:6:5 over five screens, the GUI
// layers off, and the pan showing the screen at yoffset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "board/board_fb.h"
#include "board/board_knob.h"

namespace {

// Red byte of the pixel at x 400, y 240, three bytes per pixel. The picture must be composed
// BOARD_FB_WIDTH wide, or the index lands on another pixel.
uint8_t red_of(const std::vector<uint8_t>& rgb) { return rgb[(240 * BOARD_FB_WIDTH + 400) * 3]; }

TEST(FbUpdate, FiveScreensInRgb565AndThePanShowsTheRowAtYoffset) {
  // Must come before the ioctl and the mapping, which rely on the five-screen layout it sets up.
  ASSERT_EQ(board_lcdc_boot_update(true), 0);
  int fd = open("/dev/fb0", O_RDWR);
  ASSERT_GE(fd, 0);
  fb_var_screeninfo var{};
  ASSERT_EQ(ioctl(fd, FBIOGET_VSCREENINFO, &var), 0);
  EXPECT_EQ(var.yres_virtual, 5 * BOARD_FB_HEIGHT);
  size_t screen = BOARD_FB_WIDTH * BOARD_FB_HEIGHT;
  auto* px = static_cast<uint16_t*>(mmap(nullptr, 5 * screen * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ASSERT_NE(px, MAP_FAILED);
  // Screen i is filled with red i * 6 in the top five bits, giving 0, 6, 12, 18 and 24, so the
  // composed red tells which screen is shown.
  for (int i = 0; i < 5; ++i) std::fill(px + i * screen, px + (i + 1) * screen, (uint16_t)((i * 6) << 11));
  board_lcdc_state s;
  ASSERT_EQ(board_lcdc_get(&s), 0);
  EXPECT_EQ(s.layers[0].format, LCDC_FORMAT_RGB565);
  EXPECT_FALSE(s.layers[1].on || s.layers[2].on);

  std::vector<uint8_t> rgb(1920 * 1080 * 3);
  ASSERT_TRUE(board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), BOARD_FB_WIDTH, BOARD_FB_HEIGHT));
  EXPECT_EQ(red_of(rgb), 0);
  var.yoffset = 3 * BOARD_FB_HEIGHT;
  ASSERT_EQ(ioctl(fd, FBIOPAN_DISPLAY, &var), 0);
  ASSERT_TRUE(board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), BOARD_FB_WIDTH, BOARD_FB_HEIGHT));
  // Screen 3 holds red 18; widening five bits to eight gives 144 | 4 = 148.
  EXPECT_EQ(red_of(rgb), (18 << 3) | (18 >> 2));
  fb_var_screeninfo now{};
  ASSERT_EQ(ioctl(fd, FBIOGET_VSCREENINFO, &now), 0);
  EXPECT_EQ(now.yoffset, 3 * BOARD_FB_HEIGHT);
  // A pan past the virtual screen is refused.
  var.yoffset = 4 * BOARD_FB_HEIGHT + 1;
  // Starting at 4 * height + 1, the visible screen would end one row past the five screens.
  EXPECT_EQ(ioctl(fd, FBIOPAN_DISPLAY, &var), -1);
  EXPECT_EQ(errno, EINVAL);
  board_lcdc_request log[16];
  size_t n = board_lcdc_log_read(log, 16);
  ASSERT_GE(n, 1u);
  EXPECT_EQ(log[n - 1].request, (uint32_t)FBIOPAN_DISPLAY);
  // The newest entry still carries the accepted offset, so the refused pan was not logged.
  EXPECT_EQ(log[n - 1].args[0], 3 * BOARD_FB_HEIGHT);
  munmap(px, 5 * screen * 2);
  close(fd);
}

TEST(FbUpdate, KnobsFailARequestAndTheMapping) {
  int fd = open("/dev/fb0", O_RDWR);
  ASSERT_GE(fd, 0);
  fb_var_screeninfo var{};
  // 0x4600 is FBIOGET_VSCREENINFO in linux/fb.h, the request made next.
  board_knob_set("lcdc", "fail_request", "0x4600");
  EXPECT_EQ(ioctl(fd, FBIOGET_VSCREENINFO, &var), -1);
  EXPECT_EQ(errno, EIO);
  board_knob_clear("lcdc", "fail_request");
  // The same descriptor works again once the knob is cleared, so the failure leaves nothing
  // behind.
  EXPECT_EQ(ioctl(fd, FBIOGET_VSCREENINFO, &var), 0);
  EXPECT_EQ(var.yres_virtual, BOARD_FB_HEIGHT);  // a normal start
  board_knob_set_on("lcdc", "fail_map", true);
  // One page at offset 0 lies within the memory, so only the knob can make this mapping fail.
  EXPECT_EQ(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0), MAP_FAILED);
  close(fd);
}

}  // namespace
