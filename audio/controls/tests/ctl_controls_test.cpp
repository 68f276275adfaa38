// The button, label and display controls on the panel: id-coloured placeholder pictures read
// back where each layout puts them, and the owner's messages under injected touches.
#include <sys/stat.h>

#include "ctl_controls.h"
#include "ctl_test_support.h"

namespace {

constexpr uint32_t conDigits[11] = {1944, 1945, 1946, 1947, 1948, 1949, 1950, 1951, 1952, 1953, 1954};
constexpr uint32_t conWhite = 0xFFFFFF;

bool red(uint32_t v) { return (v >> 16) > 200 && ((v >> 8) & 255) < 80 && (v & 255) < 80; }

// Counts the pixels of a screen rectangle that are neither white nor a colour in skip.
int inked(const Panel& p, RECT r, bool (*what)(uint32_t)) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += what(p.at(x, y));
  return n;
}

bool not_white(uint32_t v) { return v != q(conWhite); }

TEST_F(MusicScreen, TimeDisplayDrawsEachFormatsDigitsAtItsSlots) {
  struct Case {
    DWORD style;
    int value;
    std::vector<std::pair<int, int>> drawn;  // x, digit (10 the separator)
    std::vector<int> blank;                  // x of slots left empty
  };
  // Digit width 9: number slots at 10, 20, 30, 40; tenths at 0, 10, 20, 30 (separator), 39.
  const std::vector<Case> cases = {
      {UTS_NUMBER, 7, {{40, 7}}, {10, 20, 30}},
      {UTS_NUMBER, 1005, {{10, 1}, {20, 0}, {30, 0}, {40, 5}}, {}},
      {UTS_NUMBER, 70, {{30, 7}, {40, 0}}, {10, 20}},
      {UTS_SECONDS_TENTHS, 123456, {{0, 1}, {10, 2}, {20, 3}, {30, 10}, {39, 4}}, {}},
      {UTS_SECONDS_TENTHS, 45600, {{10, 4}, {20, 5}, {30, 10}, {39, 6}}, {0}},
      {0, 3725, {{0, 0}, {10, 1}, {19, 10}, {28, 0}, {38, 2}, {47, 10}, {56, 0}, {66, 5}, {75, 10}}, {}},
  };
  HWND owner = make_owner();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " value " << c.value);
    HWND t = make_child(owner, u"Utime", u"", c.style, 100, 100, 77, 14, 31);
    UtimeImages img{9, 14, conDigits};
    SendMessageW(t, WM_SETCTRLIMAGES, 0, (LPARAM)&img);
    ctlTimeUpdate(t, c.value);
    pump();
    Panel p = panel();
    for (auto [x, d] : c.drawn)  // inside the slot (the window cuts the last separator at 77)
      EXPECT_EQ(p.at(100 + std::min(x + 4, 76), 107), res_colour((int)conDigits[d])) << "x " << x;
    for (int x : c.blank) EXPECT_EQ(p.at(100 + x + 4, 107), q(conWhite)) << "x " << x;
    DestroyWindow(t);
  }
}

int32_t g_heights[45];
void heights(int32_t* out, int bars) {
  for (int i = 0; i < bars; ++i) out[i] = g_heights[i];
}

TEST_F(MusicScreen, SpectrumBarsStandOnTheBottomLine) {
  HWND owner = make_owner();
  HWND f = make_child(owner, u"Ufreq", u"", 0, 185, 133, 368, 142, 27);
  UfreqImages img{45, 8, 5, 101, 2025, 2049};
  SendMessageW(f, WM_SETCTRLIMAGES, 0, (LPARAM)&img);
  g_heights[0] = 50;
  g_heights[1] = 500;  // taller than the area: cut at the top, never below the line
  g_heights[44] = 1;
  ctlFreqSpecrum(f, heights);
  ctlFreqUpdate(f);
  pump();
  Panel p = panel();
  const uint32_t bar = res_colour(2049), back = res_colour(2025);
  auto at = [&](int x, int y) { return p.at(185 + x, 133 + y); };
  EXPECT_EQ(at(8, 100), bar);
  EXPECT_EQ(at(8, 51), bar);
  EXPECT_EQ(at(8, 50), back);
  EXPECT_EQ(at(8, 101), back);
  EXPECT_EQ(at(16, 1), bar);  // the picture's top row is its frame
  EXPECT_EQ(at(16, 101), back);
  EXPECT_EQ(at(14 + 5, 60), back);  // between bars
  EXPECT_EQ(at(6 + 44 * 8 + 2, 100), bar);
  EXPECT_EQ(at(6 + 44 * 8 + 2, 99), back);
  EXPECT_EQ(at(6 + 2 * 8 + 2, 100), back);  // height 0
  tap(200, 150);
  pump();
  ASSERT_EQ(g_owner.commands.size(), 1u);
  EXPECT_EQ(g_owner.commands[0].first, (WPARAM)conCtlAreaTapCommand);
}

// A label that does not fit ends in "...": drawn exactly as a label holding the shortened text.
TEST_F(MusicScreen, LabelShortensWithAnEllipsis) {
  HWND owner = make_owner();
  struct Case {
    const char16_t* text;
    int width;
  };
  const Case cases[] = {{u"A rather long track name.mp3", 120}, {u"Fits", 120}, {u"WW", 6}};
  int y = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    HWND label = make_child(owner, u"Ustatic", c.text, 0, 200, y, c.width, 25, 18);
    // The expected text, measured as the label measures it.
    std::u16string want = c.text;
    HDC dc = GetDC(label);
    SelectObject(dc, GetStockObject(104));
    SIZE sz{};
    GetTextExtentPointW(dc, want.c_str(), (int)want.size(), &sz);
    for (size_t at = want.size() - 3; sz.cx > c.width && want.size() > 3; --at) {
      want = want.substr(0, at) + u"...";
      GetTextExtentPointW(dc, want.c_str(), (int)want.size(), &sz);
      if (at == 0) break;
    }
    ReleaseDC(label, dc);
    HWND ref = make_child(owner, u"Ustatic", want.c_str(), 0, 200, y + 30, 400, 25, 19);
    pump();
    Panel p = panel();
    for (int yy = 0; yy < 25; ++yy)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(p.at(200 + x, y + yy), p.at(200 + x, y + 30 + yy)) << x << "," << yy;
    EXPECT_GT(inked(p, {200, y, 200 + c.width, y + 25}, not_white), 10);
    if (c.width == 120 && want != c.text) {
      EXPECT_EQ(want.substr(want.size() - 3), u"...");
    }
    y += 70;
    (void)ref;
  }
  // SetText as the owner's setters send it.
  HWND label = make_child(owner, u"Ustatic", u"old", 0, 200, 300, 200, 25, 20);
  SendMessageW(label, WM_SETTEXT, 0, (LPARAM)u"new name");
  WCHAR got[32];
  GetWindowTextW(label, got, 32);
  EXPECT_EQ(narrow(got), "new name");
}

TEST_F(MusicScreen, LyricsShowTheCurrentLineInRedOrString13) {
  mkdir("/nand2/m", 0755);
  write_file("/nand2/m/song.lrc", "[00:01.00]one\n[00:02.00]two\n[00:03.00]three\n[00:04.00]four\n[00:05.00]five\n");
  HWND owner = make_owner();
  HWND l = make_child(owner, u"Ulrc", u"", 0, 185, 128, 368, 142, 29);
  UlrcImages rec{u"D:\\m\\song.mp3", 0};
  EXPECT_EQ(SendMessageW(l, WM_SETCTRLIMAGES, 0, (LPARAM)&rec), 0);
  ctlLrcUpdate(l, 3500);
  pump();
  Panel p = panel();
  // Bands of 142 / 5: the middle one (56 to 85) is red, the lines around it are not.
  EXPECT_GT(inked(p, {185, 128 + 56, 553, 128 + 85}, red), 10);
  for (RECT band : {RECT{185, 128, 553, 128 + 28}, RECT{185, 128 + 28, 553, 128 + 56}, RECT{185, 128 + 85, 553, 128 + 113},
                    RECT{185, 128 + 113, 553, 128 + 142}}) {
    EXPECT_GT(inked(p, band, not_white), 10);
    EXPECT_EQ(inked(p, band, red), 0);
  }
  // Near the start the slots before the first line are empty.
  ctlLrcUpdate(l, 1200);
  pump();
  p = panel();
  EXPECT_EQ(inked(p, {185, 128, 553, 128 + 56}, not_white), 0);
  EXPECT_GT(inked(p, {185, 128 + 56, 553, 128 + 85}, red), 10);

  // A line longer than a slot keeps its first 779 units rather than nothing.
  write_file("/nand2/m/long.lrc", "[00:01.00]" + std::string(1000, 'x') + "\n");
  UlrcImages longer{u"D:\\m\\long.mp3", 0};
  EXPECT_EQ(SendMessageW(l, WM_SETCTRLIMAGES, 0, (LPARAM)&longer), 0);
  ctlLrcUpdate(l, 1500);
  pump();
  EXPECT_GT(inked(panel(), {185, 128 + 56, 553, 128 + 85}, red), 10);

  UlrcImages none{u"D:\\m\\other.mp3", 0};
  EXPECT_EQ(SendMessageW(l, WM_SETCTRLIMAGES, 0, (LPARAM)&none), 1);
  pump();
  p = panel();
  EXPECT_EQ(inked(p, {185, 128 + 56, 553, 128 + 85}, red), 0);
  EXPECT_GT(inked(p, {185, 128 + 56, 553, 128 + 85}, not_white), 10);  // "No Lyrics", centred
  EXPECT_EQ(inked(p, {185, 128, 553, 128 + 40}, not_white), 0);
  tap(300, 200);
  pump();
  ASSERT_EQ(g_owner.commands.size(), 1u);
  EXPECT_EQ(g_owner.commands[0].first, (WPARAM)conCtlAreaTapCommand);
}

TEST_F(MusicScreen, ButtonsNotifyAsTheirKindSays) {
  struct Case {
    DWORD style;
    POINT down, up;  // screen points; the button is at (300,370) 114x44
    size_t commands;
    uint32_t after;  // the picture shown after the release
  };
  const Case cases[] = {
      {0, {350, 390}, {360, 395}, 1, 2041},  // push, released on it
      {0, {350, 390}, {600, 200}, 0, 2041},  // push, released outside: nothing
      {2, {350, 390}, {600, 200}, 1, 2042},  // toggle: notifies wherever, now checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " up " << c.up.x);
    HWND owner = make_owner();
    HWND b = make_child(owner, u"Ubutton", u"", c.style, 300, 370, 114, 44, 12);
    UbuttonImages img{0, 2041, 2041, 2042, 0};
    SendMessageW(b, WM_SETCTRLIMAGES, 0, (LPARAM)&img);
    pump();
    zar_input_touch(ZAR_TOUCH_DOWN, c.down.x, c.down.y);
    pump();
    EXPECT_EQ(panel().at(310, 375), res_colour(2042));  // pressed (or checked)
    zar_input_touch(ZAR_TOUCH_UP, c.up.x, c.up.y);
    pump();
    EXPECT_EQ(panel().at(310, 375), res_colour((int)c.after));
    ASSERT_EQ(g_owner.commands.size(), c.commands);
    if (c.commands) {
      EXPECT_EQ(g_owner.commands[0].first, (WPARAM)MAKELONG(12, 0));
    }
    EXPECT_EQ(GetCapture(), 0u);
    DestroyWindow(owner);
  }
}

TEST_F(MusicScreen, TurnButtonCyclesAndPostsItsIndex) {
  HWND owner = make_owner();
  HWND t = make_child(owner, u"Uturn", u"", 0, 280, 285, 85, 30, 22);
  uint32_t rec[4] = {3, 2002, 2001, 2003};
  SendMessageW(t, WM_SETCTRLIMAGES, 0, (LPARAM)rec);
  pump();
  EXPECT_EQ(panel().at(300, 300), res_colour(2002));
  for (int want : {1, 2, 0}) {
    tap(300, 300);
    pump();
    EXPECT_EQ(ctlTurnGetButton(t), want);
    EXPECT_EQ(panel().at(300, 300), res_colour((int)rec[1 + want]));
  }
  ASSERT_EQ(g_owner.commands.size(), 3u);
  EXPECT_EQ(g_owner.commands[0], std::make_pair((WPARAM)MAKELONG(22, 0), (LPARAM)1));
  EXPECT_EQ(g_owner.commands[2].second, 0);
  for (int bad : {3, -1}) {
    ctlTurnSetButton(t, bad);
    EXPECT_EQ(ctlTurnGetButton(t), 0);
  }
  ctlTurnSetButton(t, 2);
  EXPECT_EQ(ctlTurnGetButton(t), 2);
  // A new layout of no pictures draws nothing and keeps index 0.
  uint32_t empty[1] = {0};
  SendMessageW(t, WM_SETCTRLIMAGES, 0, (LPARAM)empty);
  tap(300, 300);
  pump();
  EXPECT_EQ(ctlTurnGetButton(t), 0);
  EXPECT_EQ(g_owner.commands.size(), 3u);
  EXPECT_EQ(ctlTurnGetButton(0), 0);
}

TEST_F(MusicScreen, CoverPictureInItsFrame) {
  HWND owner = make_owner();
  HWND img = make_child(owner, u"Uimg", u"", 0, 560, 48, 210, 272, 28);
  uint32_t zero[4] = {};
  SendMessageW(img, WM_SETCTRLIMAGES, 0, (LPARAM)zero);
  pump();
  Panel p = panel();
  EXPECT_EQ(p.at(565, 53), res_colour(2027));
  EXPECT_EQ(p.at(560 + 15 + 90, 48 + 44 + 90), res_colour(2005));
}

}  // namespace
