// The screen as the panel shows it: drawing into the layers through DCs, text in the stock
// fonts, resource pictures, transparency over the video layer, clipping, and the controls
// driven by injected touches.
#include "zarnof_screen_fixture.h"

namespace {

TEST_F(Screen, TextPicturesAndTransparencyOnThePanel) {
  video_pattern();
  HWND w = make(0, 0, 800, 480);
  fill(w, RGB(255, 255, 255));
  HDC dc = GetDC(w);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // One line of "H" per stock font, each in its own band 40 rows high.
  for (int f = 101; f <= 108; ++f) {
    SelectObject(dc, GetStockObject(f));
    RECT r{10, 40 * (f - 101), 400, 40 * (f - 101) + 40};
    DrawTextW(dc, u"HHHH", -1, &r, DT_LEFT | DT_SINGLELINE);
  }
  EXPECT_TRUE(DrawBmpResource(dc, 500, 10, GetInstanceHandle(), 10));
  EXPECT_TRUE(DrawPngResource(dc, 500, 100, GetInstanceHandle(), 12));
  RECT hole{600, 300, 700, 400};
  FillRectAlpha(dc, &hole, 0);
  ReleaseDC(w, dc);

  Panel p = panel();
  for (int f = 101; f <= 108; ++f) {
    int px = 8 + 4 * (f - 101), top = 40 * (f - 101), first = -1, last = -1;
    EXPECT_EQ(GetFontHeight(GetStockObject(f)), px);
    for (int y = top; y < top + 40; ++y)
      for (int x = 10; x < 200; ++x)
        if (p.dark(x, y)) {
          if (first < 0) first = y;
          last = y;
        }
    ASSERT_GE(first, 0) << "font " << f;
    EXPECT_GE(first, top) << "font " << f;
    EXPECT_LT(last, top + px) << "font " << f;
    EXPECT_GE(last - first + 1, px / 2) << "font " << f;  // a capital fills most of the line
  }
  EXPECT_EQ(p.at(520, 25), q(0x3060C0));   // the bitmap's face
  EXPECT_EQ(p.at(500, 100), q(0x008000));  // the PNG's frame, two thirds of its green
  EXPECT_EQ(p.at(512, 112), q(0x00C000));  // and its face
  EXPECT_TRUE(is_video(p.at(650, 350)));             // the video shows through the hole
  EXPECT_EQ(p.at(590, 350), 0xFFFFFFu);
}

TEST_F(Screen, BlackIsTransparentOnLayerZeroOnlyInVideoMode) {
  video_pattern();
  HWND w = make(0, 0, 800, 480);
  fill(w, RGB(0, 0, 0));
  EXPECT_LT(panel().at(100, 100), 0x000800u);  // nearly black, not the key
  zarglEnterVideo();
  fill(w, RGB(0, 0, 0));
  EXPECT_TRUE(is_video(panel().at(100, 100)));
  zarglFillLayerEx(0, 0xFF000000u, 0);  // an explicit opaque black stays black
  EXPECT_LT(panel().at(100, 100) & 0xFFFFFF, 0x000800u);
  zarglLeaveVideo();
}

TEST_F(Screen, DrawingIsClippedToWhatTheWindowShows) {
  video_pattern();
  HWND back = make(0, 0, 400, 400);
  HWND child = make(50, 50, 100, 100, back, 1);
  HWND front = make(200, 0, 200, 200);  // a later top-level window above it
  ASSERT_TRUE(child && front);
  fill(child, RGB(0, 0, 255));
  fill(front, RGB(0, 255, 0));
  fill(back, RGB(255, 0, 0));
  Panel p = panel();
  EXPECT_EQ(p.at(10, 10), 0xFF0000u);
  EXPECT_EQ(p.at(60, 60), 0x0000FFu);   // the visible child is not painted over
  EXPECT_EQ(p.at(250, 50), 0x00FF00u);  // nor the window above
  EXPECT_TRUE(is_video(p.at(450, 50)));  // nothing outside the window

  // An unknown handle draws nothing; a window on layer 1 is not covered by layer 0's windows.
  fill(0x12345u, RGB(255, 255, 255));
  SetWindowLayer(back, 1);
  fill(back, RGB(255, 0, 255));
  p = panel();
  EXPECT_EQ(p.at(250, 50), 0xFF00FFu);
  EXPECT_TRUE(is_video(p.at(600, 300)));
}

TEST_F(Screen, CountedTextAndWrapping) {
  HWND w = make(0, 0, 800, 480);
  HDC dc = GetDC(w);
  SelectObject(dc, GetStockObject(104));
  SIZE three, all;
  GetTextExtentPointW(dc, u"ABCDEF", 3, &three);
  GetTextExtentPointW(dc, u"ABC", -1, &all);
  EXPECT_EQ(three.cx, all.cx);
  EXPECT_EQ(three.cy, 20);
  // Unterminated text: only the counted units are read.
  const WCHAR raw[3] = {u'A', u'B', u'C'};
  RECT r{0, 0, 800, 100};
  DrawTextW(dc, raw, 3, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, all.cx);
  // Wrapped text is as many lines as GetMultiLinesTextSize says, bottom-aligned with format 9.
  SIZE m;
  GetMultiLinesTextSize(GetStockObject(104), u"one two three four five six", -1, 120, &m);
  EXPECT_GE(m.cy, 40);
  EXPECT_EQ(m.cy % 20, 0);
  RECT band{0, 0, 120, 300};
  EXPECT_EQ(DrawTextW(dc, u"one two three four five six", -1, &band, 9), m.cy);
  ReleaseDC(w, dc);
}

TEST_F(Screen, StringsByNumberAndMissingResources) {
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(GetInstanceHandle(), 1, buf, 32), 5);
  EXPECT_EQ(std::u16string(buf), u"Hello");
  EXPECT_EQ(LoadStringEx(GetInstanceHandle(), 1, buf, 32, 1), 7);
  EXPECT_EQ(std::u16string(buf), u"Bonjour");
  EXPECT_EQ(LoadStringW(GetInstanceHandle(), 2, buf, 6), 5);  // cut to the buffer
  EXPECT_EQ(LoadStringW(GetInstanceHandle(), 99, buf, 32), 0);
  EXPECT_EQ(buf[0], 0);
  SIZE s;
  EXPECT_TRUE(GetImageResourceSize(GetInstanceHandle(), 13, &s));
  EXPECT_EQ(s.cx, 600);

  HWND w = make(0, 0, 800, 480);
  HDC dc = GetDC(w);
  EXPECT_FALSE(DrawPngResource(dc, 100, 100, GetInstanceHandle(), 777));
  ReleaseDC(w, dc);
  EXPECT_EQ(panel().at(100, 100), 0xFF00FFu);  // the placeholder's frame
}

TEST_F(Screen, ResourceFileWithBadSizesIsRefused) {
  // A header that claims more entries than the file holds.
  FILE* f = fopen("/nand1/programs/screentest.res", "wb");
  const uint32_t head[4] = {0x5345525Au, 1, 1000, 0};
  fwrite(head, sizeof head, 1, f);
  fclose(f);
  WCHAR buf[8];
  EXPECT_EQ(LoadStringW(GetInstanceHandle(), 1, buf, 8), 0);
}

TEST_F(Screen, ButtonTapReachesItsOwnerAsCommand) {
  HWND main = make(0, 0, 800, 480);
  HWND button = make(367, 416, 64, 64, main, 10, u"Button");
  ASSERT_NE(button, 0u);
  ZarButtonImages img{GetInstanceHandle(), 12, {0, 0}};
  SendMessageW(button, WM_SETCTRLIMAGES, 0, (LPARAM)&img);
  pump();
  EXPECT_EQ(panel().at(380, 430), q(0x00C000));  // its picture where it belongs
  zar_input_touch(ZAR_TOUCH_DOWN, 380, 430);
  zar_input_touch(ZAR_TOUCH_UP, 381, 431);
  pump();
  ASSERT_EQ(g_got.size(), 1u);
  EXPECT_EQ(g_got[0].message, (UINT)WM_COMMAND);
  EXPECT_EQ(g_got[0].wParam, (WPARAM)10);
  EXPECT_EQ(g_got[0].lParam, (LPARAM)button);
  // A press that slides off the button before the release is no click.
  zar_input_touch(ZAR_TOUCH_DOWN, 380, 430);
  zar_input_touch(ZAR_TOUCH_UP, 100, 100);
  pump();
  EXPECT_EQ(g_got.size(), 1u);
}

TEST_F(Screen, TrackbarDragNotifiesOnRelease) {
  HWND main = make(0, 0, 800, 480);
  HWND tb = make(32, 345, 736, 71, main, 21, u"msctls_trackbar32");
  ZarTrackbarImages img{GetInstanceHandle(), 13, 12, 14, 25, 25, {24, 15, 24, 0}};
  SendMessageW(tb, WM_SETCTRLIMAGES, 0, (LPARAM)&img);
  SendMessageW(tb, TBM_SETRANGEMIN, 0, 0);
  SendMessageW(tb, TBM_SETRANGEMAX, 0, 100);
  SendMessageW(tb, TBM_SETPOS, 1, 500);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 100);  // held within the range
  SendMessageW(tb, TBM_SETPOS, 1, 0);
  // Usable length 736 - 48 - 25 = 663; the thumb's centre sits at x 32 + 24 + 12.
  zar_input_touch(ZAR_TOUCH_DOWN, 68, 370);
  zar_input_touch(ZAR_TOUCH_MOVE, 200, 370);
  zar_input_touch(ZAR_TOUCH_MOVE, 400, 370);
  zar_input_touch(ZAR_TOUCH_UP, 400, 370);
  pump();
  ASSERT_GE(g_got.size(), 2u);
  EXPECT_EQ(g_got.back().message, (UINT)WM_NOTIFY);
  EXPECT_EQ(g_got.back().lParam, (LPARAM)(int)NM_RELEASEDCAPTURE);
  EXPECT_EQ(g_got.front().lParam, (LPARAM)(int)NM_TRACKBAR_CHANGING);
  int pos = (int)SendMessageW(tb, TBM_GETPOS, 0, 0);
  EXPECT_EQ(pos, ((400 - 32 - 24 - 12) * 100 + 662) / 663);
  // A tap at the thumb's own position sends nothing.
  g_got.clear();
  zar_input_touch(ZAR_TOUCH_DOWN, 400, 370);
  zar_input_touch(ZAR_TOUCH_UP, 400, 370);
  pump();
  EXPECT_TRUE(g_got.empty());
}

}  // namespace
