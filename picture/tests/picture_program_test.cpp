// The picture program on a device root, checked on the panel: the picture fitted and centred,
// flips by key and drag, zoom and rotation by the buttons, the buttons' tap and hiding, a
// broken file and an animated GIF, the slideshow's round, the options menu kept across a start,
// the wallpaper, the dialog start and the removed card.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/board_fb.h"
#include "board/board_knob.h"
#include "ik_test_jpeg.h"
#include "ik_test_pictures.h"
#include "test_input.h"
#include "test_support.h"
#include "viewer.h"
#include "zarnof/zarnof_device.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0, kWhite = 0xFFFFFF;

uint32_t red(int, int) { return kRed; }
uint32_t green(int, int) { return kGreen; }
uint32_t blue(int, int) { return kBlue; }
// Left half red, right half green (800 wide).
uint32_t halves(int x, int) { return x < 400 ? kRed : kGreen; }

bool put(const char* device_path, const bytes& data) {
  return test_write_file(device_path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

uint32_t panel(int x, int y) {
  uint32_t w = 0, h = 0;
  board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h);
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h) || x >= (int)w || y >= (int)h) return 0xFFFFFFFF;
  const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 40) return false;
  return true;
}

struct Probe {
  int x, y;
  uint32_t colour;
};

bool shows(const std::vector<Probe>& probes) {
  for (const Probe& p : probes)
    if (!near(panel(p.x, p.y), p.colour)) return false;
  return true;
}

// The 800 x 480 RGB 5:6:5 pixels of the video layer's memory.
std::string video_layer() {
  char path[512];
  std::string out(size_t{BOARD_FB_WIDTH} * BOARD_FB_HEIGHT * 2, 0);
  FILE* f = board_fb_memory_path(0, path, sizeof path) == 0 ? fopen(path, "rb") : nullptr;
  if (!f) return {};
  bool ok = fseek(f, long(board_fb_phys(0)), SEEK_SET) == 0 && fread(out.data(), 1, out.size(), f) == out.size();
  fclose(f);
  return ok ? out : std::string();
}

HWND viewer() { return FindWindowW(u"Picture", u"Picture"); }
bool buttons_shown() { return IsWindowVisible(GetDlgItem(viewer(), ID_CLOSE)) != 0; }
HWND menu_list() { return GetDlgItem(FindWindowW(u"Umenu", nullptr), 1); }
// Menu rows (60 high from y 46) and where a row's mark shows.
int row_y(int row) { return 46 + 60 * row + 30; }
bool row_marked(int row);

constexpr auto press = test_press;
constexpr auto tap = test_tap;

void drag(int x1, int x2, int y) {
  zar_input_touch(ZAR_TOUCH_DOWN, x1, y);
  for (int k = 1; k <= 4; ++k) zar_input_touch(ZAR_TOUCH_MOVE, x1 + (x2 - x1) * k / 4, y);
  zar_input_touch(ZAR_TOUCH_UP, x2, y);
}

// Button i's centre on the bottom row.
int button_x(int id) { return 72 + 96 * (id - ID_CLOSE) + 36; }
constexpr int kButtonY = 444;
bool row_marked(int row) { return panel(180 + 590 - 24, row_y(row)) == kWhite; }

// a.jpg 400 x 240 red (centred, black bars), b.jpg 1600 x 960 green (fitted to the screen),
// c.jpg 800 x 480 blue.
const std::vector<Probe> kShowsA = {{400, 240, kRed}, {150, 240, kBlack}, {400, 100, kBlack}, {590, 130, kRed}};
const std::map<std::string, std::vector<Probe>> kShows = {
    {"a.jpg", kShowsA},
    {"b.jpg", {{400, 240, kGreen}, {20, 20, kGreen}, {780, 390, kGreen}}},
    {"c.jpg", {{400, 240, kBlue}, {20, 20, kBlue}}},
};

// The play list the dialog makes of a folder: the chosen file, then the folder's order after it.
std::vector<std::string> play_list(const char* folder, const std::string& chosen) {
  std::vector<std::string> names;
  DIR* d = opendir(test_root_path(folder).c_str());
  while (dirent* e = d ? readdir(d) : nullptr)
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  if (d) closedir(d);
  auto at = std::find(names.begin(), names.end(), chosen);
  std::rotate(names.begin(), at, names.end());
  return names;
}

class PictureProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(PICTURE_RES, "/nand1/programs/picture.res"));
    ASSERT_TRUE(test_write_file("/nand1/settings/.keep", ""));  // the folder, as the device has it
  }
  void TearDown() override {
    if (pid_ > 0) test_wait(pid_, 0);
  }
  static void three_pictures() {
    ASSERT_TRUE(put("/mnt/SD/pictures/a.jpg", ik_test_jpeg(400, 240, false, red)));
    ASSERT_TRUE(put("/mnt/SD/pictures/b.jpg", ik_test_jpeg(1600, 960, false, green)));
    ASSERT_TRUE(put("/mnt/SD/pictures/c.jpg", ik_test_jpeg(800, 480, false, blue)));
  }
  void start(const std::string& file) {
    pid_ = file.empty() ? test_start_program("picture") : test_start_program("picture", {file});
    ASSERT_GT(pid_, 0);
  }
  // Started on a.jpg of the three, shown.
  void start_on_a() {
    three_pictures();
    start("E:\\pictures\\a.jpg");
    ASSERT_TRUE(until([] { return shows(kShowsA); }));
  }
  int wait_exit(int ms) {
    int status = test_wait(pid_, ms);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static bool until(const std::function<bool()>& done, int ms = 10000) { return test_within(ms, done, 10); }
  // A flip onto a picture still decoding is refused: the input again until the picture shows.
  static bool flip_to(const std::function<void()>& input, const std::vector<Probe>& want) {
    for (int k = 0; k < 5; ++k) {
      input();
      if (until([&] { return shows(want); }, 4000)) return true;
    }
    return false;
  }
  // The device clock on by the default interval until done holds (an interval that a decode
  // restarted is waited again).
  static bool step_until(const std::function<bool()>& done) {
    for (int k = 0; k < 20; ++k) {
      if (until(done, 500)) return true;
      zar_clock_advance(5000 + 100);
    }
    return false;
  }

  pid_t pid_ = -1;
};

TEST_F(PictureProgram, FittedCentredThenFlipsByKeyAndDrag) {
  start_on_a();
  std::vector<std::string> list = play_list("/mnt/SD/pictures", "a.jpg");
  ASSERT_EQ(list.size(), 3u);
  auto showing = [&](int i) { return until([&] { return shows(kShows.at(list[i])); }); };
  // The next picture by key; then a drag left flips on, a drag right comes back.
  ASSERT_TRUE(flip_to([] { press(34); }, kShows.at(list[1])));
  ASSERT_TRUE(flip_to([] { drag(600, 300, 200); }, kShows.at(list[2])));
  // Forward from the last is refused outside a slideshow: the picture snaps back.
  drag(600, 300, 200);
  ASSERT_TRUE(showing(2));
  drag(300, 600, 200);
  ASSERT_TRUE(showing(1));
  // A drag of 30 pixels snaps back.
  drag(400, 370, 200);
  ASSERT_TRUE(showing(1));
  press(37);
  ASSERT_TRUE(showing(0));
  // Back from the first never wraps.
  press(37);
  usleep(300000);
  EXPECT_TRUE(shows(kShowsA));
  press(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(PictureProgram, ZoomAndRotateButtons) {
  ASSERT_TRUE(put("/mnt/SD/pictures/h.jpg", ik_test_jpeg(800, 480, false, halves)));
  start("E:\\pictures\\h.jpg");
  ASSERT_TRUE(until([] { return shows({{200, 200, kRed}, {600, 200, kGreen}}); }));
  // 90 degrees: zoom 60, a centred 288 x 480 picture, the right half on top.
  tap(button_x(ID_ROTATE_90), kButtonY);
  ASSERT_TRUE(until([] { return shows({{400, 60, kGreen}, {400, 340, kRed}, {240, 200, kBlack}, {560, 200, kBlack}}); }));
  // 270 more: upright again at zoom 100.
  tap(button_x(ID_ROTATE_270), kButtonY);
  ASSERT_TRUE(until([] { return shows({{200, 200, kRed}, {600, 200, kGreen}}); }));
  // Zoom out to 75 around the centre: black bars appear at the sides.
  tap(button_x(ID_ZOOM_OUT), kButtonY);
  ASSERT_TRUE(until([] { return shows({{60, 200, kBlack}, {140, 200, kRed}, {660, 200, kGreen}, {740, 200, kBlack}}); }));
  // Key zoom in twice: 125, the centre stays, the halves fill the screen.
  press(38);
  press(38);
  ASSERT_TRUE(until([] { return shows({{20, 200, kRed}, {780, 200, kGreen}, {380, 200, kRed}, {420, 200, kGreen}}); }));
  press(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(PictureProgram, TapsToggleTheButtonsAndSixSecondsHideThem) {
  start_on_a();
  ASSERT_TRUE(buttons_shown());
  // The button row keeps them; elsewhere a tap hides them, and any tap brings them back.
  tap(20, 450);
  usleep(200000);
  EXPECT_TRUE(buttons_shown());
  tap(400, 200);
  ASSERT_TRUE(until([] { return !buttons_shown(); }));
  tap(400, 200);
  ASSERT_TRUE(until(buttons_shown));
  zar_clock_advance(PICTURE_HIDE_MS + 500);
  ASSERT_TRUE(until([] { return !buttons_shown(); }));
  press(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(PictureProgram, ABrokenFileShowsTheOutlineAndAGifLoops) {
  ASSERT_TRUE(test_write_file("/nand2/p/a.jpg", "not a picture at all"));
  // Three 8 x 8 frames, 100 ms each: red, blue, green (shown centred at its own size).
  ASSERT_TRUE(put("/nand2/p/b.gif", make_gif({{0, 0, 8, 8, 1, 0, 0, 10}, {0, 0, 8, 8, 2, 0, 0, 10},
                                              {0, 0, 8, 8, 3, 0, 0, 10}})));
  start("D:\\p\\a.jpg");
  ASSERT_TRUE(until([] {
    return shows({{97, 97, kWhite}, {703, 383, kWhite}, {102, 102, kBlack}, {400, 240, kBlack}, {94, 94, kBlack}});
  }));
  press(34);
  // Each frame in turn, and red again after green: the animation loops.
  for (uint32_t c : {kRed, kBlue, kGreen, kRed}) ASSERT_TRUE(until([c] { return shows({{400, 240, c}}); })) << c;
  press(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(PictureProgram, SlideshowOfThreeStopsOnTheThirdAndGivesTheTasksBack) {
  start_on_a();
  std::vector<std::string> list = play_list("/mnt/SD/pictures", "a.jpg");
  ASSERT_EQ(list.size(), 3u);
  // Every picture decoded first: shown once each, then back to the first.
  ASSERT_TRUE(flip_to([] { press(34); }, kShows.at(list[1])));
  ASSERT_TRUE(flip_to([] { press(34); }, kShows.at(list[2])));
  ASSERT_TRUE(flip_to([] { press(37); }, kShows.at(list[1])));
  ASSERT_TRUE(flip_to([] { press(37); }, kShowsA));
  // The slide button's picture follows the show: 74 stopped, 73 running.
  const int slide_x = button_x(ID_SLIDE);
  EXPECT_TRUE(shows({{slide_x, kButtonY, 0xC0A040}}));
  press(250);
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF) == ZAR_TASK_SUSPEND; }));
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF), ZAR_TASK_SUSPEND);
  EXPECT_TRUE(until([&] { return shows({{slide_x, kButtonY, 0x40A060}}); }));
  for (int i : {1, 2}) ASSERT_TRUE(step_until([&] { return shows(kShows.at(list[i])); })) << i;
  // The next would be the first again: the show ends on the third, the buttons come back.
  tap(400, 200);
  ASSERT_TRUE(until([] { return !buttons_shown(); }));
  ASSERT_TRUE(step_until([] { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF) == ZAR_TASK_RESTART; }));
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF), ZAR_TASK_RESTART);
  EXPECT_TRUE(until(buttons_shown));
  EXPECT_TRUE(until([&] { return shows({{slide_x, kButtonY, 0xC0A040}}); }));
  zar_clock_advance(5000 + 500);
  usleep(500000);
  EXPECT_TRUE(shows(kShows.at(list[2])));
  press(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(PictureProgram, TheChosenIntervalIsKeptAndMarkedAtTheNextStart) {
  start_on_a();
  press(18);
  ASSERT_TRUE(until([] { return IsWindowVisible(menu_list()) != 0; }));
  tap(400, row_y(0));  // the slide interval: 5 s (the default) marked
  ASSERT_TRUE(until([] { return row_marked(1); }));
  EXPECT_FALSE(row_marked(0));
  tap(400, row_y(2));  // 8 s: marked at once, the menu stays
  ASSERT_TRUE(until([] { return row_marked(2) && !row_marked(1); }));
  // Out of the menu and the viewer.
  tap(70, 80);
  tap(70, 80);
  ASSERT_TRUE(until([] { return FindWindowW(u"Umenu", nullptr) == 0; }));
  press(27);
  ASSERT_EQ(wait_exit(10000), 0);
  EXPECT_EQ(test_read_file("/nand1/settings/picture.conf"), "slide=0 slidetime=8000 ");

  start("E:\\pictures\\a.jpg");
  ASSERT_TRUE(until([] { return shows(kShowsA); }));
  press(18);
  ASSERT_TRUE(until([] { return IsWindowVisible(menu_list()) != 0; }));
  tap(400, row_y(0));
  ASSERT_TRUE(until([] { return row_marked(2); }));
  tap(70, 80);
  tap(70, 80);
  ASSERT_TRUE(until([] { return FindWindowW(u"Umenu", nullptr) == 0; }));
  press(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(PictureProgram, TheWallpaperHoldsTheShownPaneAndOnlyASavedOneIsConfirmed) {
  board_knob_set("zarnof", "msgbox_answer", "1");
  // A folder in the file's place: the save fails and nothing is confirmed.
  ASSERT_TRUE(test_write_file("/nand1/settings/wallpaper.data/in-the-way", ""));
  start_on_a();
  tap(button_x(ID_OPTIONS), kButtonY);
  ASSERT_TRUE(until([] { return IsWindowVisible(menu_list()) != 0; }));
  tap(400, row_y(1));
  usleep(500000);
  EXPECT_EQ(test_read_file("/board/zarnof.msgbox.log").find("Wallpaper set."), std::string::npos);

  ASSERT_EQ(unlink(test_root_path("/nand1/settings/wallpaper.data/in-the-way").c_str()), 0);
  ASSERT_EQ(rmdir(test_root_path("/nand1/settings/wallpaper.data").c_str()), 0);
  tap(400, row_y(1));
  ASSERT_TRUE(until([] { return test_read_file("/board/zarnof.msgbox.log").find("Wallpaper set.") != std::string::npos; }));
  std::string file = test_read_file("/nand1/settings/wallpaper.data");
  ASSERT_EQ(file.size(), 8u + 800 * 480 * 2);
  const auto* words = reinterpret_cast<const uint32_t*>(file.data());
  EXPECT_EQ(words[0], 800u);
  EXPECT_EQ(words[1], 480u);
  // The pixels are the pane the video layer shows (the menu is above it on the GUI layer).
  EXPECT_TRUE(file.compare(8, std::string::npos, video_layer()) == 0);
  const auto* px = reinterpret_cast<const uint16_t*>(file.data() + 8);
  EXPECT_EQ(px[240 * 800 + 400] & 0xF800, 0xF800);  // red in the middle
  EXPECT_EQ(px[240 * 800 + 100], 0);                // a black bar
  tap(70, 80);
  ASSERT_TRUE(until([] { return FindWindowW(u"Umenu", nullptr) == 0; }));
  press(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(PictureProgram, FromTheDialogAndBackToIt) {
  ASSERT_TRUE(put("/nand2/a.jpg", ik_test_jpeg(400, 240, false, red)));
  start("");
  auto dialog = [] { return FindWindowW(u"GetFileName", nullptr); };
  ASSERT_TRUE(until([&] { return IsWindowVisible(dialog()) != 0; }));
  tap(400, 86);  // the only row of "D:\"
  ASSERT_TRUE(until([] { return shows(kShowsA); }));
  EXPECT_FALSE(IsWindowVisible(dialog()));
  press(27);
  ASSERT_TRUE(until([] { return viewer() == 0; }));
  EXPECT_TRUE(until([&] { return IsWindowVisible(dialog()) != 0; }));
  tap(70, 400);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(PictureProgram, RemovingTheCardWithTheShownPictureCloses) {
  start_on_a();
  // Another card went: the picture is still there.
  PostMessageW(viewer(), WM_DEVICECHANGE, 0x8004, SM_ZAR_USBDISK);
  usleep(300000);
  EXPECT_NE(viewer(), 0u);
  ASSERT_EQ(unlink(test_root_path("/mnt/SD/pictures/a.jpg").c_str()), 0);
  PostMessageW(viewer(), WM_DEVICECHANGE, 0x8004, SM_ZAR_SDCARD);
  EXPECT_EQ(wait_exit(10000), 0);
}

}  // namespace
