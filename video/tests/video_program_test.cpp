// The video program on a device root with the scripted server: the play list from a folder,
// the overlay's hiding and showing, the screen mode by key kept across a restart, and the
// window closing when its medium goes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_knob.h"
#include "test_support.h"
#include "video_window.h"
#include "zarnof/zarnof_device.h"

namespace {

constexpr const char* conLog = "/nand2/fake_moviesrv.log";

class VideoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(FAKE_MOVIESRV, "/nand1/programs/moviesrv"));
    ASSERT_TRUE(test_install(VIDEO_RES, "/nand1/programs/video.res"));
    ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", ""));
  }
  void TearDown() override {
    if (pid_ > 0) test_wait(pid_, 0);
  }
  static void rules(const std::string& text) { ASSERT_TRUE(test_write_file("/nand2/fake_moviesrv.txt", text)); }
  void start(const std::string& file) {
    pid_ = file.empty() ? test_start_program("video") : test_start_program("video", {file});
    ASSERT_GT(pid_, 0);
  }
  // The program's exit status, or -1 when it did not end in time.
  int wait_exit(int ms) {
    int status = test_wait(pid_, ms);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static bool until(const std::function<bool()>& done, int ms = 10000) { return test_within(ms, done, 10); }
  static HWND child(int id) { return GetDlgItem(FindWindowW(u"Video", u"Video"), id); }
  static bool controls_shown() { return IsWindowVisible(child(ID_TIMEBAR)) != 0; }
  // Started on D:\\a.avi with the tool bar shown.
  void start_with_toolbar() {
    ASSERT_TRUE(test_write_file("/nand2/a.avi", "x"));
    rules("1 ends 600000\n");
    start("D:\\a.avi");
    ASSERT_TRUE(until([] { return logged("1 0 /nand2/a.avi") && controls_shown(); }));
    zar_input_key(18, TRUE);
    zar_input_key(18, FALSE);
    ASSERT_TRUE(until([] { return IsWindowVisible(child(ID_HDMI)) != 0; }));
  }
  // Closes the window and expects the program's end.
  void close_window() {
    PostMessageW(FindWindowW(u"Video", u"Video"), WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(10000), 0);
  }
  static bool logged(const std::string& line) { return test_read_file(conLog).find(line + "\n") != std::string::npos; }

  pid_t pid_ = -1;
};

TEST_F(VideoProgram, PlaysTheFolderFromTheGivenFileToItsEnd) {
  for (const char* f : {"/nand2/v/a.avi", "/nand2/v/b.avi", "/nand2/v/c.avi", "/nand2/v/notes.txt"})
    ASSERT_TRUE(test_write_file(f, "x"));
  rules("1 ends 300\n");
  start("D:\\v\\b.avi");
  EXPECT_EQ(wait_exit(30000), 0);
  std::string log = test_read_file(conLog);
  size_t b = log.find("1 0 /nand2/v/b.avi\n"), c = log.find("1 0 /nand2/v/c.avi\n"),
         a = log.find("1 0 /nand2/v/a.avi\n");
  ASSERT_NE(b, std::string::npos) << log;
  ASSERT_NE(c, std::string::npos) << log;
  ASSERT_NE(a, std::string::npos) << log;
  // From the given file on, round the folder in the dialog's order.
  EXPECT_LT(b, c);
  EXPECT_LT(b, a);
  EXPECT_EQ(log.find("notes"), std::string::npos);
  // No mode changed: the options file is not written.
  EXPECT_EQ(test_read_file("/nand1/settings/video.conf"), "");
}

TEST_F(VideoProgram, OverlayScreenModeKeyAndRemovedCard) {
  ASSERT_TRUE(test_write_file("/mnt/SD/v/a.avi", "x"));
  rules("1 ends 600000\n");
  start("E:\\v\\a.avi");
  ASSERT_TRUE(until([] { return logged("1 0 /mnt/SD/v/a.avi") && controls_shown(); }));
  EXPECT_TRUE(logged("13 0 "));

  // 6 s without input while playing hides the controls; a tap only brings them back.
  zar_clock_advance(VIDEO_HIDE_MS + 500);
  ASSERT_TRUE(until([] { return !controls_shown(); }));
  zar_input_touch(ZAR_TOUCH_DOWN, 400, 200);
  zar_input_touch(ZAR_TOUCH_UP, 400, 200);
  ASSERT_TRUE(until(controls_shown));
  // A release in the picture's band hides them on the LCD.
  zar_input_touch(ZAR_TOUCH_DOWN, 400, 200);
  zar_input_touch(ZAR_TOUCH_UP, 400, 200);
  ASSERT_TRUE(until([] { return !controls_shown(); }));
  // A key on hidden controls only shows them.
  zar_input_key(18, TRUE);
  zar_input_key(18, FALSE);
  ASSERT_TRUE(until(controls_shown));
  EXPECT_FALSE(IsWindowVisible(child(ID_SCREENMODE)));

  // The tool bar by key, the screen-mode button focused and pressed: full.
  zar_input_key(18, TRUE);
  zar_input_key(18, FALSE);
  ASSERT_TRUE(until([] { return IsWindowVisible(child(ID_SCREENMODE)) != 0; }));
  zar_input_key(40, TRUE);
  zar_input_key(40, FALSE);
  zar_input_key(18, TRUE);
  zar_input_key(18, FALSE);
  ASSERT_TRUE(until([] { return logged("13 2 "); }));

  // The card goes with the playing file: the window closes and the mode is kept.
  ASSERT_EQ(unlink(test_root_path("/mnt/SD/v/a.avi").c_str()), 0);
  PostMessageW(FindWindowW(u"Video", u"Video"), WM_DEVICECHANGE, 0x8004, SM_ZAR_SDCARD);
  EXPECT_EQ(wait_exit(10000), 0);
  EXPECT_EQ(test_read_file("/nand1/settings/video.conf"), "screenmode=2\nrepeatmode=0\n");

  // Started again, the kept mode goes to the server before the play.
  ASSERT_TRUE(test_write_file(conLog, ""));
  ASSERT_TRUE(test_write_file("/nand2/v/b.avi", "x"));
  start("D:\\v\\b.avi");
  ASSERT_TRUE(until([] { return logged("1 0 /nand2/v/b.avi"); }));
  std::string log = test_read_file(conLog);
  EXPECT_LT(log.find("13 2 \n"), log.find("1 0 /nand2/v/b.avi"));
  close_window();
}

TEST_F(VideoProgram, WithoutFilesTheDialogChoosesAndStaysUntilLeft) {
  ASSERT_TRUE(test_write_file("/nand2/a.avi", "x"));
  rules("1 ends 600000\n");
  start("");
  auto dialog = [] { return FindWindowW(u"GetFileName", nullptr); };
  ASSERT_TRUE(until([&] { return IsWindowVisible(dialog()) != 0; }));
  // The only row of "D:\": the list's first row.
  zar_input_touch(ZAR_TOUCH_DOWN, 400, 86);
  zar_input_touch(ZAR_TOUCH_UP, 400, 86);
  ASSERT_TRUE(until([] { return logged("1 0 /nand2/a.avi") && FindWindowW(u"Video", u"Video") != 0; }));
  EXPECT_FALSE(IsWindowVisible(dialog()));  // nothing of it under the video
  // Closing the window returns to the dialog; leaving that ends the program.
  PostMessageW(FindWindowW(u"Video", u"Video"), WM_CLOSE, 0, 0);
  ASSERT_TRUE(until([] { return FindWindowW(u"Video", u"Video") == 0; }));
  EXPECT_TRUE(until([&] { return IsWindowVisible(dialog()) != 0; }));
  zar_input_touch(ZAR_TOUCH_DOWN, 70, 400);
  zar_input_touch(ZAR_TOUCH_UP, 70, 400);
  EXPECT_EQ(wait_exit(10000), 0);
}

// The composed LCD panel, RGB.
std::vector<uint8_t> panel() {
  uint32_t w = 0, h = 0;
  board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h);
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h)) rgb.clear();
  return rgb;
}

// The panel once it stands still (two looks 300 ms apart alike).
std::vector<uint8_t> settled_panel() {
  std::vector<uint8_t> last = panel(), now;
  test_within(5000, [&] {
    usleep(300000);
    now = panel();
    bool same = now == last;
    last = now;
    return same;
  });
  return last;
}

// A colour as the 5:6:5 layers hold it and the panel shows it again.
constexpr uint32_t q(uint32_t rgb) {
  uint32_t r = rgb >> 19, g = (rgb >> 10) & 63, b = (rgb >> 3) & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint32_t pixel_at(const std::vector<uint8_t>& rgb, int x, int y) {
  const uint8_t* p = &rgb[(size_t(y) * ZAR_SCREEN_W + x) * 3];
  return uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
}

TEST_F(VideoProgram, TheDialogLeavesThePanelToItsChoiceAndComesBackAsItWas) {
  ASSERT_TRUE(test_write_file("/nand2/a.avi", "x"));
  rules("1 ends 600000\n");
  start("");
  auto dialog = [] { return FindWindowW(u"GetFileName", nullptr); };
  ASSERT_TRUE(until([&] { return IsWindowVisible(dialog()) != 0; }));
  std::vector<uint8_t> before = settled_panel();
  ASSERT_FALSE(before.empty());
  // Its own background (PNG 1966 from (140,5)) and the row's video icon (40x40 at (188,66)).
  constexpr uint32_t conBackground = q(0x1C2533);
  EXPECT_EQ(pixel_at(before, 160, 460), conBackground);
  EXPECT_EQ(pixel_at(before, 790, 20), conBackground);
  int icon = 0;
  for (int y = 66; y < 106; ++y)
    for (int x = 188; x < 228; ++x) icon += pixel_at(before, x, y) != conBackground;
  EXPECT_GT(icon, 400) << "no icon on the row";

  zar_input_touch(ZAR_TOUCH_DOWN, 400, 86);
  zar_input_touch(ZAR_TOUCH_UP, 400, 86);
  ASSERT_TRUE(until([] { return logged("1 0 /nand2/a.avi") && controls_shown(); }));
  std::vector<uint8_t> playing = settled_panel();
  // Nothing of the dialog between the overlay's strips: neither its background nor the bright
  // parts of its row (icon, name) and of its back button.
  for (int y = 70; y < 340; y += 6)
    for (int x = 150; x < 700; x += 6) ASSERT_NE(pixel_at(playing, x, y), conBackground) << x << "," << y;
  int bright = 0, kept = 0;
  for (RECT r : {RECT{188, 66, 300, 106}, RECT{60, 66, 110, 110}})
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        uint32_t v = pixel_at(before, x, y);
        if ((v >> 16) + ((v >> 8) & 255) + (v & 255) < 3 * 160) continue;
        ++bright;
        kept += pixel_at(playing, x, y) == v;
      }
  EXPECT_GT(bright, 100);
  EXPECT_EQ(kept, 0) << "the dialog shows through the video";

  PostMessageW(FindWindowW(u"Video", u"Video"), WM_CLOSE, 0, 0);
  ASSERT_TRUE(until([&] { return FindWindowW(u"Video", u"Video") == 0 && IsWindowVisible(dialog()) != 0; }));
  std::vector<uint8_t> after = settled_panel();
  size_t differ = 0;
  for (size_t i = 0; i < after.size() && i < before.size(); i += 3) differ += memcmp(&after[i], &before[i], 3) != 0;
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(differ, 0u) << "the dialog came back changed, first at " << pixel_at(after, 10, 10);
  zar_input_touch(ZAR_TOUCH_DOWN, 70, 400);
  zar_input_touch(ZAR_TOUCH_UP, 70, 400);
  EXPECT_EQ(wait_exit(10000), 0);
}

// A missing file on the command line: said before the dialog opens, the box going on a key or
// by itself.
class VideoMissingFile : public VideoProgram, public ::testing::WithParamInterface<bool> {};

TEST_P(VideoMissingFile, IsSaidBeforeTheDialogOpens) {
  start("D:\\missing.avi");
  auto box = [] { return FindWindowW(u"ZarMessageBox", nullptr); };
  ASSERT_TRUE(until([&] { return IsWindowVisible(box()) != 0; }));
  EXPECT_NE(test_read_file("/board/zarnof.msgbox.log").find("cannot be played"), std::string::npos);
  EXPECT_FALSE(IsWindow(FindWindowW(u"GetFileName", nullptr)));
  if (GetParam()) {
    zar_input_key(13, TRUE);
    zar_input_key(13, FALSE);
  } else {
    zar_clock_advance(VIDEO_BOX_MS + 500);
  }
  ASSERT_TRUE(until([] { return IsWindowVisible(FindWindowW(u"GetFileName", nullptr)) != 0; }));
  EXPECT_FALSE(IsWindow(box()));
  zar_input_touch(ZAR_TOUCH_DOWN, 70, 400);
  zar_input_touch(ZAR_TOUCH_UP, 70, 400);
  EXPECT_EQ(wait_exit(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(KeyOrTimedOut, VideoMissingFile, ::testing::Bool());

// A file the server cannot play: the box says so and goes on a tap of its button or by itself,
// the list moves on and the controls hide again.
class VideoCannotPlay : public VideoProgram, public ::testing::WithParamInterface<bool> {};

TEST_P(VideoCannotPlay, IsSaidThenTheListMovesOnAndTheControlsHide) {
  bool tapped = GetParam();
  for (const char* f : {"/nand2/v/a.avi", "/nand2/v/b.avi"}) ASSERT_TRUE(test_write_file(f, "x"));
  rules("1 fail 0 a.avi\n1 ends 600000\n");
  start("D:\\v\\a.avi");
  auto box = [] { return FindWindowW(u"ZarMessageBox", nullptr); };
  ASSERT_TRUE(until([&] { return IsWindowVisible(box()) != 0; }));
  // Its button is there to tap, above the video.
  HWND ok = GetDlgItem(box(), IDOK);
  ASSERT_TRUE(IsWindowVisible(ok));
  if (tapped) {
    RECT r{};
    GetWindowRect(ok, &r);
    zar_input_touch(ZAR_TOUCH_DOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    zar_input_touch(ZAR_TOUCH_UP, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  } else {
    usleep(300000);
    EXPECT_TRUE(IsWindow(box()));  // up until its time is over
    zar_clock_advance(VIDEO_BOX_MS + 500);
  }
  ASSERT_TRUE(until([] { return logged("1 0 /nand2/v/b.avi"); }));
  EXPECT_FALSE(IsWindow(box()));
  EXPECT_TRUE(until([] { return !controls_shown(); }, 20000));
  close_window();
}

INSTANTIATE_TEST_SUITE_P(TappedOrTimedOut, VideoCannotPlay, ::testing::Bool());

RECT rect_of(int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(FindWindowW(u"Video", u"Video"), id), &r);
  return r;
}

bool at(int id, RECT want) {
  RECT r = rect_of(id);
  return r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom;
}

void press(int vk) {
  zar_input_key(vk, TRUE);
  zar_input_key(vk, FALSE);
}

void tap(int x, int y) {
  zar_input_touch(ZAR_TOUCH_DOWN, x, y);
  zar_input_touch(ZAR_TOUCH_UP, x, y);
}

TEST_F(VideoProgram, TvOutNeedsItsCableAndLeavesWhenItIsPulled) {
  board_knob_set("zarnof", "msgbox_answer", "1");
  start_with_toolbar();

  // No cable: the message, nothing switched.
  tap(757, 231);
  ASSERT_TRUE(until([] { return test_read_file("/board/zarnof.msgbox.log").find("No TV cable") != std::string::npos; }));
  EXPECT_FALSE(logged("9 0 "));
  EXPECT_TRUE(at(ID_TIMEBAR, {32, 345, 768, 416}));

  // With the cable: the TV layout at once, the time trackbar resized.
  SetSystemMetrics(SM_ZAR_TVOUTCABLE, 1);
  tap(757, 231);
  ASSERT_TRUE(until([] { return logged("9 0 ") && at(ID_TIMEBAR, {142, 416, 596, 472}); }));
  EXPECT_TRUE(at(ID_VOLUMEBAR, {142, 12, 596, 68}));
  for (int id : {ID_PREV, ID_PLAY, ID_NEXT, ID_EXIT, ID_TOOLBAR, ID_SCREENMODE, ID_HDMI, ID_TVOUT, ID_REPEAT})
    EXPECT_EQ(rect_of(id).left, 800) << id;

  // The cable pulled: the LCD layout on the next tick and TV-out closed.
  SetSystemMetrics(SM_ZAR_TVOUTCABLE, 0);
  ASSERT_TRUE(until([] { return logged("10 0 ") && at(ID_TIMEBAR, {32, 345, 768, 416}); }));
  EXPECT_TRUE(at(ID_VOLUMEBAR, {210, 4, 664, 60}));
  EXPECT_TRUE(at(ID_PLAY, {367, 416, 431, 480}));
  close_window();
}

TEST_F(VideoProgram, HdmiMovesTheButtonsAwayAndBack) {
  start_with_toolbar();
  tap(757, 166);
  ASSERT_TRUE(until([] { return logged("11 0 ") && rect_of(ID_PLAY).left == 800; }));
  for (int id : {ID_PREV, ID_NEXT, ID_EXIT, ID_TOOLBAR}) EXPECT_EQ(rect_of(id).left, 800) << id;
  EXPECT_TRUE(until([] { return !controls_shown(); }));
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_PLAYBACK), ZAR_TASK_SUSPEND);
  // The infrared switch follows the layout's move on the window's thread.
  EXPECT_TRUE(until([] { return test_read_file("/board/zarnof.hw.log").find("EnableInfrared 1") != std::string::npos; }));

  // Volume up on HDMI goes to the next ten: the system value and the server's command agree.
  SetSystemMetrics(SM_ZAR_VOLUME, 37);
  press(38);  // on hidden controls: only shows them
  ASSERT_TRUE(until(controls_shown));
  press(38);
  ASSERT_TRUE(until([] { return GetSystemMetrics(SM_ZAR_VOLUME) == 40; }));
  ASSERT_TRUE(until([] {
    std::string log = test_read_file(conLog);
    size_t at = log.rfind("\n8 ");
    return at != std::string::npos && (strtoul(log.c_str() + at + 3, nullptr, 10) >> 16) == 40;
  }));

  // Key 27 leaves HDMI (it does not close): the LCD layout comes back with the output.
  press(27);
  ASSERT_TRUE(until([] { return logged("12 0 ") && at(ID_PLAY, {367, 416, 431, 480}); }));
  EXPECT_TRUE(at(ID_EXIT, {76, 0, 140, 64}));
  EXPECT_TRUE(IsWindow(FindWindowW(u"Video", u"Video")));
  close_window();
}

TEST_F(VideoProgram, StatusBarShowsTheOverlaysBackgroundAndIsGivenBack) {
  ASSERT_TRUE(test_install(NOTIFYBAR_STANDIN, "/nand1/programs/desktop"));
  char path[] = "/nand1/programs/desktop";
  char* argv[] = {path, nullptr};
  pid_t desktop = board_spawn(path, argv);
  ASSERT_GT(desktop, 0);
  // A failed check must not leave the stand-in running (it holds the test's output open).
  struct reaper {
    pid_t pid;
    ~reaper() { test_wait(pid, 0); }  // kills it when still running; nothing once reaped
  } stand_in{desktop};
  auto bar = [] { return FindWindowW(nullptr, u"Notifybar"); };
  // The bar is found by its title before the stand-in has put it on its layer.
  ASSERT_TRUE(until([&] { return bar() != 0 && GetWindowLayer(bar()) == 1; }));

  ASSERT_TRUE(test_write_file("/nand2/a.avi", "x"));
  rules("1 ends 600000\n");
  start("D:\\a.avi");
  ASSERT_TRUE(until([] { return logged("1 0 /nand2/a.avi") && controls_shown(); }));
  HWND front = child(ID_FRONT);
  EXPECT_NE(test_read_file("/nand2/notifybar.log").find("bkwnd " + std::to_string(front) + "\n"), std::string::npos);
  EXPECT_EQ(GetWindowLayer(bar()), 0);
  // The bar's paint asks the overlay for its background: the top strip, as under the bar.
  InvalidateRect(bar(), nullptr, TRUE);
  auto pixel = [](HWND w, int x, int y) {
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  };
  ASSERT_TRUE(until([&] { return pixel(bar(), 10, 10) == pixel(front, 10, 10) && pixel(bar(), 10, 10) != 0 &&
                          pixel(bar(), 88, 12) == 0xFFFFFF; }));

  close_window();
  std::string log = test_read_file("/nand2/notifybar.log");
  EXPECT_EQ(log.substr(log.size() - 8), "bkwnd 0\n");
  EXPECT_EQ(GetWindowLayer(bar()), 1);
  RECT r{};
  GetWindowRect(bar(), &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  PostMessageW(GetParent(bar()), WM_CLOSE, 0, 0);
  test_wait(desktop, 5000);
}

}  // namespace
