// The LCD controller model: its requests as the driver keeps them, and the composed picture.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "board/board_chip.h"
#include "board/board_fb.h"
#include "board/board_mem.h"

namespace {

struct window { uint32_t x, y, w, h; };

int fb(int layer) {
  char device[16];
  snprintf(device, sizeof device, "/dev/fb%d", layer);
  return open(device, O_RDWR);
}

std::vector<uint8_t> compose(board_lcdc_output out, uint32_t* w, uint32_t* h) {
  board_lcdc_canvas(out, w, h);
  std::vector<uint8_t> rgb(size_t{*w} * *h * 3);
  board_lcdc_compose(out, rgb.data(), *w, *h);
  return rgb;
}

const uint8_t* px(const std::vector<uint8_t>& rgb, uint32_t w, uint32_t x, uint32_t y) { return &rgb[(y * w + x) * 3]; }

// A 4:2:2 video picture of one colour: Y0 Cb Y1 Cr.
void fill_422(uint32_t phys, uint32_t bytes, uint8_t y, uint8_t cb, uint8_t cr) {
  uint8_t* p = static_cast<uint8_t*>(board_mem_ptr(phys, bytes));
  for (uint32_t i = 0; i + 3 < bytes; i += 4) p[i] = y, p[i + 1] = cb, p[i + 2] = y, p[i + 3] = cr;
}

TEST(LcdcModel, RequestsAreKeptAsTheDriverKeepsThem) {
  int fd = fb(0);
  ASSERT_GE(fd, 0);
  fb_fix_screeninfo fix{};
  ASSERT_EQ(ioctl(fd, FBIOGET_FSCREENINFO, &fix), 0);
  EXPECT_EQ(fix.smem_start, board_fb_phys(0));
  EXPECT_GE(fix.smem_len, 8u << 20);

  uint32_t got[3] = {};
  ASSERT_EQ(ioctl(fd, LCDC_GET_ADDR, got), 0);
  EXPECT_EQ(got[0], board_fb_phys(0));
  uint32_t planes[3] = {board_fb_phys(0) + (4u << 20), 0, 0};
  ASSERT_EQ(ioctl(fd, LCDC_SET_ADDR, planes), 0);
  ASSERT_EQ(ioctl(fd, LCDC_GET_ADDR, got), 0);
  EXPECT_EQ(got[0], planes[0]);

  // Stride: full screen at power-on, 2 x width after a window, offset0 after line offsets.
  board_lcdc_state s{};
  ASSERT_EQ(board_lcdc_get(&s), 0);
  EXPECT_EQ(s.layers[0].stride, 1600u);
  window win = {0, 18, 800, 444};
  ASSERT_EQ(ioctl(fd, LCDC_WINDOW, &win), 0);
  board_lcdc_get(&s);
  EXPECT_EQ(s.layers[0].stride, 1600u);
  win = {160, 120, 480, 240};
  ioctl(fd, LCDC_WINDOW, &win);
  board_lcdc_get(&s);
  EXPECT_EQ(s.layers[0].stride, 960u);
  uint32_t offsets[2] = {2880, 1440};
  ioctl(fd, LCDC_OFFSETS, offsets);
  board_lcdc_get(&s);
  EXPECT_EQ(s.layers[0].stride, 2880u);
  EXPECT_EQ(ioctl(fd, LCDC_TV_START, 0), 0);
  board_lcdc_get(&s);
  EXPECT_EQ(s.tv_on, 1u);
  EXPECT_EQ(ioctl(fd, 99, 0), -1);
  close(fd);

  board_lcdc_request log[16];
  size_t n = board_lcdc_log_read(log, 16);
  ASSERT_EQ(n, 7u);  // the unknown request is not logged
  EXPECT_EQ(log[1].request, 24u);
  EXPECT_EQ(log[1].args[0], planes[0]);
  EXPECT_EQ(log[5].request, 26u);
  EXPECT_EQ(log[5].args[1], 1440u);
  EXPECT_EQ(log[6].request, 97u);
}

TEST(LcdcModel, PanelShowsTheVideoWindowUnderKeyedGuiLayers) {
  uint32_t base = board_fb_phys(0);
  fill_422(base, 8u << 20, 16, 128, 128);              // black everywhere
  fill_422(base + (4u << 20), 480 * 2 * 240, 235, 128, 128);  // a white 480x240 picture in buffer 1
  int fd = fb(0);
  window win = {160, 120, 480, 240};
  uint32_t planes[3] = {base + (4u << 20), 0, 0};
  ioctl(fd, LCDC_WINDOW, &win);
  ioctl(fd, LCDC_SET_ADDR, planes);
  close(fd);
  // fb1: cleared (keyed out) but for a red bar on the top rows.
  int g = fb(1);
  auto* gui = static_cast<uint16_t*>(mmap(nullptr, 800 * 480 * 2, PROT_READ | PROT_WRITE, MAP_SHARED, g, 0));
  ASSERT_NE(gui, MAP_FAILED);
  memset(gui, 0, 800 * 480 * 2);
  for (int i = 0; i < 800 * 10; ++i) gui[i] = 0xF800;
  munmap(gui, 800 * 480 * 2);
  close(g);

  uint32_t w, h;
  auto rgb = compose(BOARD_LCDC_LCD, &w, &h);
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 480u);
  EXPECT_EQ(px(rgb, w, 5, 5)[0], 255);        // GUI bar
  EXPECT_EQ(px(rgb, w, 5, 5)[1], 0);
  EXPECT_EQ(px(rgb, w, 159, 200)[0], 0);      // outside the window: black
  EXPECT_GE(px(rgb, w, 160, 120)[0], 250);    // window corners: white
  EXPECT_GE(px(rgb, w, 639, 359)[1], 250);
  EXPECT_EQ(px(rgb, w, 640, 360)[2], 0);

  // LCD power off (GPIO 69 bit 24) darkens the panel; so does the controller switched off.
  board_chip()->gpio['E' - BOARD_GPIO_FIRST_PORT] &= ~BOARD_GPIO_LCD_POWER;
  rgb = compose(BOARD_LCDC_LCD, &w, &h);
  EXPECT_EQ(px(rgb, w, 300, 200)[0], 0);
  board_chip()->gpio['E' - BOARD_GPIO_FIRST_PORT] |= BOARD_GPIO_LCD_POWER;
  fd = fb(0);
  uint32_t off = 0;
  ioctl(fd, LCDC_CONTROLLER_ONOFF, &off);
  close(fd);
  EXPECT_FALSE(board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h));
}

TEST(LcdcModel, OddWindowsAndPlanesAreCountedAndHdmiHasItsOwnCanvas) {
  int fd = fb(0);
  window win = {700, 0, 200, 100};  // leaves the 800-wide panel
  ioctl(fd, LCDC_WINDOW, &win);
  uint32_t w, h;
  compose(BOARD_LCDC_LCD, &w, &h);
  uint32_t planes[3] = {0x40000000, 0, 0};  // not the layer's memory
  ioctl(fd, LCDC_SET_ADDR, planes);
  compose(BOARD_LCDC_LCD, &w, &h);
  board_lcdc_state s{};
  board_lcdc_get(&s);
  EXPECT_EQ(s.window_off_canvas, 2u);
  EXPECT_EQ(s.plane_outside, 1u);

  // HDMI: windows up to the mode's width.
  ASSERT_EQ(board_lcdc_set_hdmi(true, 1920, 1080), 0);
  win = {8, 0, 1904, 1080};
  ioctl(fd, LCDC_WINDOW, &win);
  planes[0] = board_fb_phys(0) + (4u << 20);
  ioctl(fd, LCDC_SET_ADDR, planes);
  fill_422(planes[0], 1904 * 2 * 1080, 235, 128, 128);
  auto rgb = compose(BOARD_LCDC_HDMI, &w, &h);
  ASSERT_EQ(w, 1920u);
  EXPECT_EQ(px(rgb, w, 7, 500)[0], 0);
  EXPECT_GE(px(rgb, w, 8, 500)[0], 250);
  EXPECT_GE(px(rgb, w, 1911, 1079)[0], 250);
  board_lcdc_get(&s);
  EXPECT_EQ(s.window_off_canvas, 2u);
  close(fd);
}

}  // namespace
