// Drawing without a session (the updater's screens) and the picture viewer's drag tracker and
// easing step.
#include "zarnof_screen_fixture.h"

namespace {

// Draws into plain 16-bit buffers and onto the panel, then checks the pixels, counters and log
// that result. The first test loads a string and a picture through a resource instance, which must
// be open for that, and draws both picture and text into an 800 by 480 array. The second shows
// each half of the picture pane in turn and follows layer flushes and visibility. The last feeds
// mouse messages to the drag tracker and repeats the easing step until no distance is left.
TEST_F(Screen, ResourcesAndTextWithoutASession) {
  HINSTANCE inst = 0;
  EXPECT_FALSE(sysInitInstance(&inst, "c:\\zarnof\\resource\\missing.data"));
  ASSERT_TRUE(sysInitInstance(&inst, "C:\\programs\\screentest.res"));
  WCHAR text[55];
  EXPECT_EQ(LoadStringEx(inst, 1, text, 55, 1), 7);
  std::vector<uint16_t> bmp(40 * 30);
  SIZE s{};
  // The last argument is the buffer size in bytes: 40 by 30 pixels of 2 bytes need 2400, so 100 is
  // refused.
  EXPECT_EQ(LoatBitmapResourceData(inst, 10, &s, bmp.data(), 100), 0);  // does not fit
  ASSERT_NE(LoatBitmapResourceData(inst, 10, &s, bmp.data(), (int)bmp.size() * 2), 0);
  EXPECT_EQ(s.cx, 40);
  // The background is 30 rather than 0, so text drawn in colour 0 can be found by scanning for
  // zeros.
  std::vector<uint16_t> screen(800 * 480, 30);
  EXPECT_TRUE(BmpBitBlt_16(screen.data(), 800, 380, 225, 40, 30, bmp.data(), 40, 0, 0, 0xCC0020, 0, 0, 0));
  // The picture's pixel (20, 15) lands at (380 + 20, 225 + 15), which is (400, 240).
  EXPECT_EQ(screen[240 * 800 + 400], bmp[15 * 40 + 20]);
  // 780 + 40 passes the width of 800. A picture that doesn't fit is refused, while text below is
  // clipped.
  EXPECT_FALSE(BmpBitBlt_16(screen.data(), 800, 780, 0, 40, 30, bmp.data(), 40, 0, 0, 0xCC0020, 0, 0, 0));
  SIZE ts;
  Updater_GetSingleLineTextSize_16(u"Update", -1, 20, &ts);
  EXPECT_EQ(ts.cy, 20);
  EXPECT_GT(ts.cx, 30);
  Updater_DrawSingleLineText_16(screen.data(), 800, 480, 790, 470, u"Update", -1, 20, 0);  // clipped
  Updater_DrawSingleLineText_16(screen.data(), 800, 480, 100, 100, u"Update", -1, 20, 0);
  int ink = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x)
      if (screen[(size_t)y * 800 + x] == 0) {
        ++ink;
        // Ink may lie only in the measured box at (100, 100) or in the 10 by 10 corner left to the
        // clipped text. Ink anywhere else, such as text wrapped onto the next row, fails.
        EXPECT_TRUE((y >= 100 && y < 120 && x >= 100 && x < 100 + ts.cx) || (x >= 790 && y >= 470)) << x << "," << y;
      }
  EXPECT_GT(ink, 20);
  sysCloseInstance(inst);
  EXPECT_EQ(LoadStringEx(inst, 1, text, 55, 1), 0);
}

TEST_F(Screen, PicturePaneFlushesAndRecordedModes) {
  ASSERT_TRUE(zarglBasePaneInit());
  uint16_t* pane = zarglGetBasePaneBits();
  // The pane holds two screens, one above the other, so a front offset of 480 rows brings the
  // lower, blue one to the panel.
  std::fill(pane, pane + 800 * 480, 0xF800);               // upper pane red
  std::fill(pane + 800 * 480, pane + 2 * 800 * 480, 0x001F);  // lower pane blue
  zarglEnterPicture();
  zarglSetBaseFrontOffset_y(480);
  EXPECT_EQ(panel().at(10, 10), 0x0000FFu);
  zarglSetBaseFrontOffset_y(0);
  EXPECT_EQ(zarglGetBaseFrontOffset_y(), 0);
  EXPECT_EQ(panel().at(10, 10), 0xFF0000u);
  zarglLeavePicture();
  zarglBasePaneDeinit();

  DWORD flushes = zar_screen_flush_count(), l0 = zarglGetLayerSwapCount(0), l1 = zarglGetLayerSwapCount(1);
  // The argument 2 raises the swap counter at index 1, not one at index 2.
  zarglFlushLayer(2);
  EXPECT_EQ(zarglGetLayerSwapCount(0), l0);
  EXPECT_EQ(zarglGetLayerSwapCount(1), l1 + 1);
  EXPECT_EQ(zar_screen_flush_count(), flushes + 1);

  zarglSetLayerVisibleEx(1, 0, 1);
  EXPECT_FALSE(zarglGetLayerVisible(1));
  board_lcdc_state st;
  ASSERT_EQ(board_lcdc_get(&st), 0);
  EXPECT_EQ(st.layers[2].on, 0u);  // the LCD part switched "/dev/fb2" off
  zarglSetLayerVisibleEx(1, 1, 0);
  EXPECT_TRUE(zarglGetLayerVisible(1));
  zarglEnterHDMI(1280, 720, 16);
  std::string log, path = std::string(board_root()) + "/board/zarnof.screen.log";
  if (FILE* f = fopen(path.c_str(), "r")) {
    char line[128];
    while (fgets(line, sizeof line, f)) log += line;
    fclose(f);
  }
  // One line per recorded call, in call order. The offset changes and the flush leave no line, and
  // the exact comparison would catch one.
  EXPECT_EQ(log, "enter_picture\nleave_picture\nset_layer_visible_ex 1 0 1\nset_layer_visible_ex 1 1 0\nenter_hdmi 1280 720 16\n");
}

TEST(Gesture, DragTrackerAndEasingStep) {
  POINT m;
  int dist = 0;
  TranTouchscreenMsgEx(0, 0, 0, nullptr, nullptr);
  TranTouchscreenMsgEx(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 100), &m, &dist);
  EXPECT_EQ(TranTouchscreenMsgEx(WM_MOUSEMOVE, 0, MAKELPARAM(102, 101), &m, &dist), 1);
  EXPECT_FALSE(TranTouchscreenIsMove());  // still a tap's jitter
  EXPECT_EQ(TranTouchscreenMsgEx(WM_MOUSEMOVE, 0, MAKELPARAM(150, 101), &m, &dist), 1);
  // The step is counted from the previous move, 150 - 102 = 48, while dist at release is counted
  // from the press, 150 - 100 = 50.
  EXPECT_EQ(m.x, 48);
  EXPECT_EQ(TranTouchscreenMsgEx(WM_LBUTTONUP, 0, MAKELPARAM(150, 101), &m, &dist), 0);
  EXPECT_EQ(dist, 50);
  EXPECT_TRUE(TranTouchscreenIsMove());

  for (int d : {0, 1, -1, 7, -7, 800, -800, 33}) {
    int left = d, steps = 0;
    while (left != 0 && steps < 1000) {
      // A step that is never 0, keeps the sign and never exceeds what is left must bring left to
      // exactly 0 without overshooting. Distances of 1 and -1 test that rounding doesn't yield 0.
      int s = GetGearshift(left, 800);
      ASSERT_NE(s, 0) << d;
      ASSERT_EQ(s > 0, left > 0) << d;
      ASSERT_LE(std::abs(s), std::abs(left)) << d;
      left -= s;
      ++steps;
    }
    EXPECT_EQ(left, 0) << d;
    EXPECT_LT(steps, 60) << d;
  }
}

}  // namespace
