// The trackbar and the progress bar: geometry and input table on the panel and in the
// notifications, keys, clamping, the capture's release, and the progress bar's full bar.
#include "ctl_controls.h"
#include "ctl_test_support.h"

namespace {

// Drives the trackbar and the progress bar with messages, injected touches and keys, then checks
// positions, the owner's notification log and pixels on the panel. Each test makes an owner first,
// because that clears the shared log, then the bar, and pumps messages before it samples the
// panel. Colours are looked up by the picture ids handed to the bar, so geometry is checked by
// which picture shows at a point.
constexpr int X = 275, Y = 330, W = 402, H = 30;  // the main window's bars

HWND make_bar(HWND owner, DWORD style, int minimum, int maximum, int pos) {
  HWND t = make_child(owner, u"Utrack", u"Normal", style, X, Y, W, H, 17);
  UtrackImages img{0, 2052, 2021, 2051, 58, 30, {0, 0, 0, 0}};
  SendMessageW(t, WM_SETCTRLIMAGES, 1, (LPARAM)&img);
  // The range goes in before the position, because a position is clamped to the range: 9 in 5..5
  // reads back as 5.
  SendMessageW(t, TBM_SETRANGE, 0, MAKELONG(minimum, maximum));
  SendMessageW(t, TBM_SETPOS, 1, pos);
  return t;
}

TEST_F(MusicScreen, TrackbarInputTable) {
  struct Case {
    const char* what;
    int minimum, maximum, pos;
    std::vector<POINT> path;  // down, moves, up (client points)
    std::vector<int> notes;
    // Expected positions lie just above the exact quotient. A tap at 30 puts the thumb's left edge
    // at 30 - 29 = 1, and 1 * 100 / 344 = 0.29 gives 1; a drag to 301 gives 272 * 100 / 344 =
    // 79.07, so 80.
    int after;
  };
  // Usable length 402 - 58 = 344; position 50 of 100 puts the thumb at 172, its centre at 201.
  const std::vector<Case> cases = {
      {"tap on the thumb", 0, 100, 50, {{201, 15}, {201, 15}}, {}, 50},
      {"tap elsewhere", 0, 100, 50, {{30, 15}, {30, 15}}, {(int)NM_RELEASEDCAPTURE}, 1},
      {"drag", 0, 100, 50, {{201, 15}, {301, 15}, {301, 15}}, {(int)NM_TRACKBAR_CHANGING, (int)NM_RELEASEDCAPTURE}, 80},
      {"drag past the end", 0, 100, 50, {{201, 15}, {700, 15}, {700, 15}},
       {(int)NM_TRACKBAR_CHANGING, (int)NM_RELEASEDCAPTURE}, 100},
      {"empty range", 0, 0, 0, {{30, 15}, {300, 15}, {300, 15}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND owner = make_owner();
    HWND t = make_bar(owner, 0, c.minimum, c.maximum, c.pos);
    pump();
    for (size_t i = 0; i < c.path.size(); ++i) {
      // The first point is the press and the last the release, so a two-point path is a tap
      // without a move.
      int action = i == 0 ? ZAR_TOUCH_DOWN : i + 1 == c.path.size() ? ZAR_TOUCH_UP : ZAR_TOUCH_MOVE;
      zar_input_touch(action, X + c.path[i].x, Y + c.path[i].y);
      pump();
    }
    EXPECT_EQ(g_owner.notes, c.notes);
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), c.after);
    EXPECT_EQ(GetCapture(), 0u);  // released at the button-up
    DestroyWindow(owner);
  }
}

// The done part ends at the thumb's centre; an empty range shows it whole.
TEST_F(MusicScreen, TrackbarDrawsDonePartAndThumb) {
  struct Case {
    int minimum, maximum, pos;
    int done_to;  // x where the done part ends (the thumb's centre)
  };
  // Position 150 clamps to 100, so the thumb starts at 344 and its centre is 344 + 29 = 373. The
  // empty ranges 0..0 and 5..5 draw the same picture as a full bar.
  const Case cases[] = {{0, 100, 50, 201}, {0, 100, 150, 373}, {0, 0, 0, 373}, {5, 5, 9, 373}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.pos);
    HWND owner = make_owner();
    HWND t = make_bar(owner, 0, c.minimum, c.maximum, c.pos);
    pump();
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), std::clamp(c.pos, c.minimum, c.maximum));
    Panel p = panel();
    int thumb = c.done_to - 29;
    if (thumb > 2) {
      EXPECT_EQ(p.at(X + 2, Y + 2), res_colour(2051));
    }
    EXPECT_EQ(p.at(X + thumb + 5, Y + 15), res_colour(2021));
    // The 40 pixels clear the thumb's right half of 29. At 373 the sample would fall at 413,
    // outside the 402-wide bar, so it is left out.
    if (c.done_to + 40 < W - 2) {
      EXPECT_EQ(p.at(X + c.done_to + 40, Y + 15), res_colour(2052));
    }
    DestroyWindow(owner);
  }
}

TEST_F(MusicScreen, VerticalBottomUpTrackbarAndKeys) {
  HWND owner = make_owner();
  // The equaliser's band: 36 x 251, 0..23, a 20-pixel thumb.
  HWND t = make_child(owner, u"Utrack", u"Normal", UTKS_VERT | UTKS_REVERSED, 300, 97, 36, 251, 1);
  UtrackImages img{0, 2062, 2021, 2063, 36, 20, {0, 0, 0, 0}};
  SendMessageW(t, WM_SETCTRLIMAGES, 1, (LPARAM)&img);
  SendMessageW(t, TBM_SETRANGE, 0, 23 << 16);
  int last_y = 1000;
  for (int pos : {0, 10, 23}) {
    SendMessageW(t, TBM_SETPOS, 1, pos);
    pump();
    Panel p = panel();
    int top = -1;
    // Scans down one column for the thumb's first row; if its colour is absent, top stays -1 and
    // the assertion stops the test.
    for (int y = 97; y < 97 + 251 && top < 0; ++y)
      if (p.at(310, y) == res_colour(2021)) top = y;
    ASSERT_GE(top, 0) << pos;
    EXPECT_LT(top, last_y) << pos;  // up as the position grows
    last_y = top;
  }
  SetFocus(t);
  struct Step {
    UINT key;
    int pos;
    size_t notes;
  };
  // Each step starts from the position the last one left, and the note counts add up. Key 38 at
  // the maximum 23 and key 37 change nothing and send nothing.
  const Step steps[] = {{38, 23, 0}, {40, 22, 1}, {180, 21, 2}, {179, 22, 3}, {37, 22, 3}};
  for (const Step& s : steps) {
    key(s.key);
    pump();
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), s.pos) << s.key;
    EXPECT_EQ(g_owner.notes.size(), s.notes) << s.key;
  }
  EXPECT_EQ(g_owner.notes.back(), (int)NM_TRACKBAR_CHANGING);
}

TEST_F(MusicScreen, ProgressBarClampsAndFills) {
  HWND owner = make_owner();
  HWND b = make_child(owner, u"Uprog", u"", 0, 260, 387, 430, 7, 16);
  UprogImages img{0, 2039, 2029, {0, 0, 0, 0}};
  SendMessageW(b, WM_SETCTRLIMAGES, 0, (LPARAM)&img);
  EXPECT_EQ(SendMessageW(b, PBM_SETRANGE, 0, MAKELONG(0, 100)), MAKELONG(0, 100));  // the start range
  EXPECT_EQ(SendMessageW(b, PBM_SETPOS, 150, 0), 0);
  EXPECT_EQ(SendMessageW(b, PBM_GETPOS, 0, 0), 100);
  pump();
  Panel p = panel();
  for (int x : {262, 475, 687}) EXPECT_EQ(p.at(x, 390), res_colour(2029)) << x;
  // The returned old position is 100, so the clamped value was stored, not 150.
  EXPECT_EQ(SendMessageW(b, PBM_SETPOS, 25, 0), 100);
  pump();
  p = panel();
  EXPECT_EQ(p.at(262, 390), res_colour(2029));
  // A quarter of 430 is 107, so this point, 5 pixels further, is in the part not yet filled.
  EXPECT_EQ(p.at(260 + 430 / 4 + 5, 390), res_colour(2039));
  EXPECT_EQ(SendMessageW(b, PBM_SETRANGE32, 10, 20), MAKELONG(0, 100));
  int32_t range[2] = {};
  EXPECT_EQ(SendMessageW(b, PBM_GETRANGE, 1, (LPARAM)range), 10);
  EXPECT_EQ(range[1], 20);
  EXPECT_EQ(SendMessageW(b, PBM_GETRANGE, 0, 0), 20);
}

}  // namespace
