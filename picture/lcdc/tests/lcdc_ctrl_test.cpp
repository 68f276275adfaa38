// The picture program's LCD wrappers against the board's controller.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_knob.h"
#include "board/board_mem.h"
#include "lcdc_ctrl.h"

namespace {

// Reading does not empty the board's log, so within a test the indexes run on from earlier calls.
// At most 64 requests are fetched.
std::vector<board_lcdc_request> sent() {
  std::vector<board_lcdc_request> log(64);
  log.resize(board_lcdc_log_read(log.data(), log.size()));
  return log;
}

// Mappings of the process, less the board's own records of its state files (board/ in the root).
int mapping_count() {
  // The file has one line per mapping, so equal counts before and after a call show that it left
  // none behind.
  FILE* f = fopen("/proc/self/maps", "r");
  int n = 0;
  char line[512];
  std::string state = std::string(board_root()) + "/board/";
  while (f && fgets(line, sizeof line, f)) n += strstr(line, state.c_str()) == nullptr;
  if (f) fclose(f);
  return n;
}

TEST(LcdcCtrl, ChromaKeyClearsThenKeysInOrderAndKeepsNoMapping) {
  EXPECT_EQ(tc_lcdc_set_chromakey("/dev/missing", 1, nullptr, nullptr), 1);
  EXPECT_TRUE(sent().empty());

  auto* gui = static_cast<uint8_t*>(board_mem_ptr(board_fb_phys(1), 768000));
  // A nonzero pattern in each of the 800 x 480 x 2 bytes, so that the count of zeros can only come
  // from the call.
  memset(gui, 0x55, 768000);
  uint32_t a[3] = {0xF81F, 0, 0}, b[3] = {0xFFFF, 0, 0};
  // Counted after board_mem_ptr, so that whatever it maps is in both counts.
  int before = mapping_count();
  EXPECT_EQ(tc_lcdc_set_chromakey("/dev/fb1", 1, a, b), 0);
  EXPECT_EQ(mapping_count(), before);
  int cleared = 0;
  for (int i = 0; i < 768000; ++i) cleared += gui[i] == 0;
  EXPECT_EQ(cleared, 768000);
  auto log = sent();
  ASSERT_EQ(log.size(), 3u);
  // The numbers are written out rather than taken from the header, which pins the values as well
  // as the order: 21, 20, then 19.
  EXPECT_EQ(log[0].request, 21u);
  EXPECT_EQ(log[0].args[0], 0xF81Fu);
  EXPECT_EQ(log[1].request, 20u);
  EXPECT_EQ(log[1].args[0], 0xFFFFu);
  EXPECT_EQ(log[2].request, 19u);
  EXPECT_EQ(log[2].args[0], 1u);

  // A mapping that fails sends nothing; the result of 19 is passed back.
  board_knob_set_on("lcdc", "fail_map", true);
  EXPECT_EQ(tc_lcdc_set_chromakey("/dev/fb1", 1, a, b), 1);
  board_knob_set_on("lcdc", "fail_map", false);
  // Still the three requests of the first call: the failed mapping returned before the keys were
  // sent.
  EXPECT_EQ(sent().size(), 3u);
  board_knob_set("lcdc", "fail_request", "19");
  EXPECT_NE(tc_lcdc_set_chromakey("/dev/fb2", 0, a, b), 0);
  board_knob_clear("lcdc", "fail_request");
  log = sent();
  // Entries 3 and 4 are the key words sent ahead of the refused switch. The bound of five leaves
  // open whether the refused request is logged.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[3].request, 21u);
  EXPECT_EQ(log[4].request, 20u);
}

TEST(LcdcCtrl, SwitchesAndTvOut) {
  EXPECT_EQ(tc_lcdc_set_fbonoff("/dev/fb0", 0), 0);  // the video layer too
  EXPECT_EQ(tc_lcdc_set_fbonoff("/dev/fb9", 0), 1);
  EXPECT_EQ(tc_lcdc_set_alphablending("/dev/fb2", 128), 0);
  EXPECT_EQ(tc_lcdc_set_lcdconoff("/dev/fb0", 1), 0);
  auto log = sent();
  // Five calls so far in this test, four entries: fb9 does not open and sends nothing, while alpha
  // blending sends two, the value before the switch.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].layer, 0);
  EXPECT_EQ(log[0].request, 16u);
  EXPECT_EQ(log[1].request, 18u);
  EXPECT_EQ(log[1].args[0], 128u);
  EXPECT_EQ(log[2].request, 17u);
  EXPECT_EQ(log[3].request, 28u);

  int fd = tc_lcdc_open_fb("/dev/fb0");
  ASSERT_GE(fd, 0);
  // Modes 0 and 14 lie just outside the table's 1 to 13 and must close the output; 3 and 13 are
  // found in it.
  struct { int mode; uint32_t request; LcdcTvoutRecord record; } cases[] = {
      {0, 98, {65535, 0, 0}}, {14, 98, {65535, 0, 0}}, {3, 96, {16, 720, 576}}, {13, 96, {4112, 720, 480}}};
  for (auto& c : cases) {
    // Starts with values that no case expects, so a record left untouched would be noticed.
    LcdcTvoutRecord record = {1, 2, 3};
    tc_lcdc_set_tvoutmode(fd, c.mode, &record);
    EXPECT_EQ(record.code, c.record.code) << c.mode;
    EXPECT_EQ(record.width, c.record.width);
    EXPECT_EQ(record.height, c.record.height);
    EXPECT_EQ(sent().back().request, c.request);
  }
  tc_lcdc_close_fb(fd);
  EXPECT_EQ(tc_lcdc_get_fb_defaultaddr(), board_fb_phys(0));
}

TEST(LcdcCtrl, ClearWritesVideoBlackOnFb0AndZerosElsewhereAndReleases) {
  auto* video = static_cast<uint16_t*>(board_mem_ptr(board_fb_phys(0), 768000));
  auto* gui = static_cast<uint8_t*>(board_mem_ptr(board_fb_phys(1), 768000));
  // 384000 pixels of 16 bits here, 768000 bytes for the other layer: the same 800x480 screen
  // counted in two units.
  for (int i = 0; i < 384000; ++i) video[i] = 0x1234;
  memset(gui, 0x77, 768000);
  int before = mapping_count();
  // The result is 1 also when a layer cannot be mapped, so the proof lies in the memory counts
  // below.
  EXPECT_EQ(tc_lcdc_set_fbclear("/dev/fb0", 800, 480), 1);
  EXPECT_EQ(tc_lcdc_set_fbclear("/dev/fb1", 800, 480), 1);
  // Both clears go through the mapping table; an equal count shows that each gave its mapping
  // back.
  EXPECT_EQ(mapping_count(), before);
  int black = 0, zero = 0;
  for (int i = 0; i < 384000; ++i) black += video[i] == 0x8000;
  for (int i = 0; i < 768000; ++i) zero += gui[i] == 0;
  EXPECT_EQ(black, 384000);
  EXPECT_EQ(zero, 768000);
}

}  // namespace
