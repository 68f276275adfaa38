// The subtitle band as the overlay layer holds it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "player_video.h"
#include "subtitle_test_util.h"
#include "video_ui.h"
#include "zarnof/zarnof.h"

namespace {

class SubtitlePaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir("/nand1/programs", 0755);
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/video"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Front";
    RegisterClassW(&wc);
    g_VideoUI = VideoUI{};
    g_VideoUI.hwndFront = CreateWindowExW(0, u"Front", u"Front", WS_VISIBLE, 0, 0, 800, 480, 0, 0,
                                          GetInstanceHandle(), nullptr);
    ASSERT_NE(g_VideoUI.hwndFront, 0u);
    info_ = CS_VideoInfo{};
    g_pCS_VideoInfo = &info_;
    g_CS_OutputMode = CS_OUTPUT_LCD;
    subtitle_set_text("{1000}{5000}Subtitle line\n");
    ASSERT_EQ(SubtitleTXT_Init(&g_SubtitleClass), 1);
    g_SubtitleClass.loaded = 1;
    SubtitleSeek(0);
  }
  void TearDown() override {
    SubtitleDeinit();
    g_pCS_VideoInfo = nullptr;
    sysUserSessionLocalClose(0);
  }
  // Rows of the band that hold text (white-ish pixels on layer 0).
  static std::pair<int, int> text_rows() {
    const uint16_t* layer = zar_screen_layer(0);
    int first = -1, last = -1;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 800; ++x) {
        uint16_t p = layer[y * 800 + x];
        if ((p >> 11) > 24 && ((p >> 5) & 63) > 48 && (p & 31) > 24) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    return {first, last};
  }
  CS_VideoInfo info_{};
};

TEST_F(SubtitlePaintTest, TextSitsUnderAWidePictureAndAtTheBandBottomOtherwise) {
  info_.current_time = 900;  // shown 200 ms ahead of its start
  g_VideoUI.dwPictureHeight = 336;  // 2.35:1 in fit mode, controls hidden
  SubtitlePaint(0, 1, 1, 1);
  auto [top, bottom] = text_rows();
  ASSERT_GE(top, 414);
  EXPECT_LE(top, 414 + 12);
  EXPECT_LT(bottom, 414 + 28);

  g_VideoUI.dwPictureHeight = 448;  // 16:9: no bar to use, bottom-aligned in the band
  SubtitlePaint(0, 1, 1, 1);
  std::tie(top, bottom) = text_rows();
  ASSERT_GE(top, 464 - 28);
  EXPECT_GT(bottom, 464 - 14);
  EXPECT_LT(bottom, 464);
}

TEST_F(SubtitlePaintTest, BandFollowsTheControlsAndClearsAfterTheEntry) {
  info_.current_time = 2000;
  g_VideoUI.bOverlayShown = 1;
  SubtitlePaint(0, 1, 1, 1);
  auto [top, bottom] = text_rows();
  ASSERT_GE(top, 240);
  EXPECT_LT(bottom, 345);
  EXPECT_GT(bottom, 345 - 28);
  DWORD flushes = zar_screen_flush_count();
  SubtitlePaint(0, 0, 0, 1);  // nothing changed: nothing drawn, no flush
  EXPECT_EQ(zar_screen_flush_count(), flushes);
  info_.current_time = 6000;  // past the entry: the band is cleared
  SubtitlePaint(0, 0, 0, 1);
  EXPECT_EQ(text_rows().first, -1);
  EXPECT_GT(zar_screen_flush_count(), flushes);
}

}  // namespace
