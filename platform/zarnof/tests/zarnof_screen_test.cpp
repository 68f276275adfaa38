// The screen as the panel shows it: drawing into the layers through DCs, text in the stock
// fonts, resource pictures, transparency over the video layer, clipping, and the controls
// driven by injected touches.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "panel_png.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

struct Panel {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  // Red, green, blue at a point.
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[((size_t)y * w + x) * 3];
    return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
  }
  bool dark(int x, int y) const {
    uint32_t v = at(x, y);
    return (v >> 16) + ((v >> 8) & 255) + (v & 255) < 3 * 128;
  }
};

Panel panel() {
  Panel p;
  std::string path = std::string(board_root()) + "/panel.png";
  EXPECT_TRUE(panel_save_png(BOARD_LCDC_LCD, path.c_str()));
  EXPECT_TRUE(panel_load_png(path.c_str(), &p.rgb, &p.w, &p.h));
  return p;
}

// The video layer shows one grey (Y 180, no colour) everywhere.
void video_pattern() {
  int fd = open("/dev/fb0", O_RDWR);
  ASSERT_GE(fd, 0);
  void* m = mmap(nullptr, 800 * 480 * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  ASSERT_NE(m, MAP_FAILED);
  uint8_t* b = static_cast<uint8_t*>(m);
  for (size_t i = 0; i < 800 * 480 * 2; i += 2) b[i] = 180, b[i + 1] = 128;
  munmap(m, 800 * 480 * 2);
}

// A colour as a layer holds it (RGB 5:6:5) and the panel shows it again.
uint32_t q(uint32_t rgb) {
  uint32_t r = rgb >> 19, g = (rgb >> 10) & 63, b = (rgb >> 3) & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

bool is_video(uint32_t rgb) {
  int r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255;
  return std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 170 && r < 210;
}

std::vector<MSG> g_got;
LRESULT record_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_got.push_back({hwnd, msg, wParam, lParam, 0, {}});
  if (msg == WM_NOTIFY) {
    const NMHDR* h = (const NMHDR*)lParam;
    g_got.push_back({hwnd, msg, wParam, (LPARAM)(int)h->code, 0, {}});
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir("/nand1/programs", 0755);
    FILE* in = fopen(ZARNOF_TEST_RES, "rb");
    FILE* out = fopen("/nand1/programs/screentest.res", "wb");
    ASSERT_TRUE(in && out);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;) fwrite(buf, 1, n, out);
    fclose(in);
    fclose(out);
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/screentest"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = record_proc;
    wc.lpszClassName = u"Rec";
    RegisterClassW(&wc);
    g_got.clear();
  }
  void TearDown() override { sysUserSessionLocalClose(0); }
  static HWND make(int x, int y, int w, int h, HWND parent = 0, int id = 0, LPCWSTR cls = u"Rec") {
    return CreateWindowExW(0, cls, u"", WS_VISIBLE | (parent ? (DWORD)WS_CHILD : 0u), x, y, w, h, parent,
                           (HMENU)(uintptr_t)id, GetInstanceHandle(), nullptr);
  }
  // Dispatches what is queued (paints included).
  static void pump() {
    MSG m;
    for (int i = 0; i < 200 && PeekMessageW(&m, 0, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
  }
  static void fill(HWND w, COLORREF c) {
    HDC dc = GetDC(w);
    RECT r;
    GetClientRect(w, &r);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(w, dc);
  }
};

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
