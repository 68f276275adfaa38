// The LCD controller helpers against the board's controller: what each sends and clears.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "board/board_fb.h"
#include "board/board_mem.h"
#include "tc_lcdc.h"

namespace {

// Runs the LCD controller helpers against a board whose request log, memory and canvases can be
// read back, and compares what arrived with fixed numbers. The log reader returns the whole log so
// far and does not empty it, so indexes into it count from the first request sent. The cases
// therefore depend on call order, and a helper call added in the middle shifts the later indexes.
// Layer memory is reached through its physical address, filled with a pattern first and counted
// after the clear.
std::vector<board_lcdc_request> sent() {
  std::vector<board_lcdc_request> log(64);
  log.resize(board_lcdc_log_read(log.data(), log.size()));
  return log;
}

TEST(TcLcdc, RequestsEachHelperSends) {
  EXPECT_EQ(tc_lcdc_set_fbonoff("/dev/fb0", 0), 0);
  // Switching off "/dev/fb0" succeeds yet sends nothing, so the first logged request is the one
  // for "/dev/fb1".
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(tc_lcdc_set_fbonoff("/dev/fb1", 0), 0);
  EXPECT_EQ(tc_lcdc_set_fbonoff("/dev/fb9", 0), 1);  // cannot open
  EXPECT_EQ(tc_lcdc_set_lcdconoff("/dev/fb0", 1), 0);
  EXPECT_EQ(tc_lcdc_set_alphablending("/dev/fb2", 128), 0);
  EXPECT_EQ(tc_lcdc_disalble_chromakey("/dev/fb2"), 0);

  int fd = tc_lcdc_open_fb("/dev/fb0");
  ASSERT_GE(fd, 0);
  struct { int type; uint32_t request; tc_lcdc_tvout record; } cases[] = {
      {0, 98, {0xFFFF, 0, 0}}, {14, 98, {0xFFFF, 0, 0}}, {3, 96, {16, 720, 576}}, {13, 96, {4112, 720, 480}}};
  for (auto& c : cases) {
    // The preset 1, 2, 3 shows that the helper writes all three fields, zeros included.
    tc_lcdc_tvout record = {1, 2, 3};
    tc_lcdc_set_tvoutmode(fd, c.type, &record);
    EXPECT_EQ(record.mode, c.record.mode) << c.type;
    EXPECT_EQ(record.width, c.record.width);
    EXPECT_EQ(record.lines, c.record.lines);
    EXPECT_EQ(sent().back().request, c.request);
  }
  tc_lcdc_close_fb(fd);
  EXPECT_EQ(tc_lcdc_close_tvoutmode(-1), -1);

  auto log = sent();
  // Five requests come from the calls before the loop and four from the loop; closing with -1 adds
  // none.
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log[0].layer, 1);
  EXPECT_EQ(log[0].request, 16u);
  EXPECT_EQ(log[1].request, 28u);
  EXPECT_EQ(log[1].args[0], 1u);
  EXPECT_EQ(log[2].request, 18u);
  EXPECT_EQ(log[2].args[0], 128u);
  EXPECT_EQ(log[3].request, 17u);
  EXPECT_EQ(log[3].args[0], 1u);
  EXPECT_EQ(log[4].request, 19u);
  EXPECT_EQ(log[5].request, 98u);
  // Entry 7 is the loop's third case, type 3, whose mode is 16.
  EXPECT_EQ(log[7].args[0], 16u);
}

TEST(TcLcdc, ClearingWritesTheLayersBlack) {
  // Two bytes more than the layer are mapped, so one guard pixel after the last one can show an
  // overrun.
  auto* video = static_cast<uint16_t*>(board_mem_ptr(board_fb_phys(0), 800 * 480 * 2 + 2));
  auto* gui = static_cast<uint8_t*>(board_mem_ptr(board_fb_phys(1), 800 * 480 * 2));
  for (int i = 0; i <= 800 * 480; ++i) video[i] = 0x1234;
  memset(gui, 0x77, 800 * 480 * 2);
  EXPECT_EQ(tc_lcdc_set_fbclear("/dev/fb0", 800, 480), 1);
  EXPECT_EQ(tc_lcdc_set_fbclear("/dev/fb1", 800, 480), 1);
  int black = 0, zero = 0;
  for (int i = 0; i < 800 * 480; ++i) black += video[i] == 0x8000;
  for (int i = 0; i < 800 * 480 * 2; ++i) zero += gui[i] == 0;
  // Each of the 800 * 480 = 384000 pixels must be 0x8000, while the other layer is counted in
  // bytes, 768000 of them zero.
  EXPECT_EQ(black, 384000);
  EXPECT_EQ(video[800 * 480], 0x1234);  // nothing beyond
  EXPECT_EQ(zero, 768000);

  // The chroma key clears its layer, then sends both records and the switch.
  memset(gui, 0x77, 800 * 480 * 2);
  uint32_t a[3] = {0x1F, 0, 0}, b[3] = {0xFFFF, 0, 0};
  EXPECT_EQ(tc_lcdc_set_chromakey("/dev/fb1", 1, a, b), 0);
  EXPECT_EQ(gui[800 * 480 * 2 - 1], 0);
  auto log = sent();
  // Three entries in the whole log also mean that the clears above sent no request.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].request, 21u);
  EXPECT_EQ(log[0].args[0], 0x1Fu);
  EXPECT_EQ(log[1].request, 20u);
  EXPECT_EQ(log[2].request, 19u);
  EXPECT_EQ(tc_lcdc_set_chromakey("/dev/fb7", 1, a, b), 1);
}

TEST(TcLcdc, TvOutSizesTheVideoLayerAndItsCanvas) {
  int fd = tc_lcdc_open_fb("/dev/fb0");
  tc_lcdc_tvout record;
  tc_lcdc_set_tvoutmode(fd, 3, &record);
  uint32_t w = 0, h = 0;
  EXPECT_EQ(tc_lcdc_get_resolution(fd, &w, &h), 0);
  EXPECT_EQ(w, 800u);
  tc_lcdc_set_resolution(fd, record.width, record.lines);
  EXPECT_EQ(tc_lcdc_set_color_format(fd, TCC_LCDC_FORMAT_VIDEO), 0);
  EXPECT_EQ(tc_lcdc_open_tvoutmode(fd), 0);
  EXPECT_TRUE(board_lcdc_canvas(BOARD_LCDC_TV, &w, &h));
  EXPECT_EQ(w, 720u);
  EXPECT_EQ(h, 576u);
  // The panel size is put back before TV output closes, after which the TV canvas must be gone.
  tc_lcdc_set_resolution(fd, 800, 480);
  EXPECT_EQ(tc_lcdc_close_tvoutmode(fd), 0);
  EXPECT_FALSE(board_lcdc_canvas(BOARD_LCDC_TV, &w, &h));
  tc_lcdc_close_fb(fd);
  EXPECT_EQ(tc_lcdc_get_fb_defaultaddr(), board_fb_phys(0));
  EXPECT_EQ(tc_lcdc_set_fb_defaultaddr(), 0);
  EXPECT_EQ(sent().back().args[2], board_fb_phys(0));
}

}  // namespace
