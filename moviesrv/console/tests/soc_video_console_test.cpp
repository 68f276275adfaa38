// The video console program on a device root: started with "play -f... and info", then driven
// by lines typed into "/dev/console"; checked on its transcript, the panel, the recording
// card, the mixer, the clock log, the backlight and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_backlight.h"
#include "board/board_ckc.h"
#include "board/board_uevent.h"
#include "console_program.h"
#include "panel_probe.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

constexpr long conStoredVolume = 90;

class VideoConsole : public ::testing::Test, public console_program {
 protected:
  VideoConsole() : console_program(MOVIESRV_CUI_PROGRAM) {}
  void SetUp() override { ASSERT_EQ(mkdir(test_root_path("/nand2/video").c_str(), 0755), 0); }
};

TEST_F(VideoConsole, PlaysSeeksPausesScansStepsThroughTheListAndExits) {
  ASSERT_EQ(test_media_on_device("seek_mpeg4.avi", 0, "video/a.avi"), "/nand2/video/a.avi");
  ASSERT_EQ(test_media_on_device("xvid_mp3.avi", 0, "video/b.avi"), "/nand2/video/b.avi");
  const std::string recording = sound_record_begin();
  start({"play", "-f/nand2/video/a.avi", "and", "info"});
  // The list's own information request at the start, the play, then the start's "info".
  ASSERT_TRUE(shows("#Track Name=a.avi", 0)) << transcript();
  ASSERT_TRUE(shows("Video Decoding  Information", 1)) << transcript();
  EXPECT_NE(transcript().find("#Toal Track Number =2"), std::string::npos) << transcript();
  ASSERT_TRUE(test_within(3000, [] { return panel_shown_second() >= 0 && panel_frames_shown() > 5; }))
      << panel_shown_second() << " " << panel_frames_shown();

  ASSERT_TRUE(typed_shows("seek -t5000", "Seek  Information")) << transcript();
  EXPECT_TRUE(test_within(2000, [] { return panel_shown_second() == 5; })) << panel_shown_second();

  ASSERT_TRUE(typed_shows("pause", "Pause Information")) << transcript();
  usleep(600 * 1000);  // frames already in the tunnels are still shown
  const size_t paused = panel_frames_shown();
  usleep(500 * 1000);
  EXPECT_EQ(panel_frames_shown(), paused);
  ASSERT_TRUE(typed_shows("resume", "Resume Information")) << transcript();
  EXPECT_TRUE(test_within(2000, [&] { return panel_frames_shown() > paused + 5; }));

  // A scan mutes; the seek that ends it gives the stored volume back.
  type("ff");
  ASSERT_TRUE(test_within(5000, [] { return sound_mixer_value(1, 0) == 0; })) << transcript();
  ASSERT_TRUE(typed_shows("seek -t2000", "SCAN -> SEEK : mute off")) << transcript();
  EXPECT_TRUE(test_within(2000, [] { return sound_mixer_value(1, 0) == conStoredVolume; }));
  EXPECT_TRUE(test_within(2000, [] { return panel_shown_second() == 2; })) << panel_shown_second();

  // Next plays the list's second item; previous, early in it, the first again.
  ASSERT_TRUE(typed_shows("next", "#Track Name=b.avi")) << transcript();
  ASSERT_TRUE(typed_shows("prev", "#Track Name=a.avi")) << transcript();
  EXPECT_TRUE(test_within(3000, [] { return panel_shown_second() == 0; })) << panel_shown_second();

  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();

  const std::string t = transcript();
  EXPECT_EQ(t.find("check command plz"), std::string::npos) << t;
  EXPECT_EQ(t.find("SOC Error Message"), std::string::npos) << t;
  // The sound was played on the card.
  size_t frames = 0;
  for (const sound_segment& s : sound_record_read(recording)) frames += s.data.size();
  EXPECT_GT(frames, 44100u * 4);
  // The start's clock presets reached the clock controller.
  std::vector<board_ckc_log_entry> log(256);
  EXPECT_GE(board_ckc_log(log.data(), log.size()), 30u);
}

TEST_F(VideoConsole, RefusedWordsKeepItRunningAndAHostOnTheCableEndsIt) {
  start({});
  ASSERT_TRUE(shows("contents empty", 0)) << transcript();
  for (const char* word : {"thumb", "hello"}) {
    ASSERT_TRUE(typed_shows(word, "check command plz")) << transcript();
    EXPECT_TRUE(shows("Video Player Command", 0));
  }
  ASSERT_TRUE(typed_shows("cclk -c99", "invalid cmd!!")) << transcript();
  ASSERT_TRUE(typed_shows("play -f/nand2/video/none.avi", "This is wrong file name")) << transcript();
  EXPECT_TRUE(running());

  ASSERT_EQ(board_uevent_send_event("online@/devices/platform/dwc_otg.0/gadget", nullptr, 0, BOARD_UEVENT_KERNEL), 1);
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
  board_backlight_state s{};
  ASSERT_TRUE(board_backlight_get(&s));
  EXPECT_EQ(s.brightness, 100u);
  EXPECT_GE(s.ons, 1u);
  EXPECT_NE(transcript().find("/nand1/launcher 8 &"), std::string::npos) << transcript();
}

}  // namespace

namespace {

// The largest count, over the boundaries between two rows of the picture (FIT shows the
// 320x240 clip doubled at panel columns 80 to 719), of pixels whose green differs by more than
// 96 from the one below: the fields of a moving edge that were not deinterlaced comb. -1 while
// the white bar is not on the panel.
int combed_pixels() {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgb(3u * 1920 * 1080);
  if (!board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h) || !board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h)) return -1;
  auto green = [&](uint32_t x, uint32_t y) { return int(rgb[(size_t(y) * w + x) * 3 + 1]); };
  int white = 0;
  for (uint32_t x = 80; x < 720; ++x) white += green(x, 240) > 200;
  if (white < 80) return -1;
  int most = 0;
  for (uint32_t y = 1; y + 1 < h; y += 2) {
    int differing = 0;
    for (uint32_t x = 80; x < 720; ++x) differing += std::abs(green(x, y) - green(x, y + 1)) > 96;
    most = std::max(most, differing);
  }
  return most;
}

// The combing of the pictures shown during ms (those with the bar on the panel).
std::vector<int> combing_over(int ms) {
  std::vector<int> seen;
  for (int t = 0; t < ms; t += 20) {
    if (const int c = combed_pixels(); c >= 0) seen.push_back(c);
    usleep(20 * 1000);
  }
  return seen;
}

std::string shown(const std::vector<int>& v) {
  std::string s;
  for (int c : v) s += std::to_string(c) + " ";
  return s;
}

TEST_F(VideoConsole, TheDeinterlacerWordsOnAnInterlacedClip) {
  ASSERT_EQ(test_media_on_device("interlaced_edge.mpg", 0, "video/i.mpg"), "/nand2/video/i.mpg");
  start({"conf_deintl", "-manual_mode:on", "and", "play", "-f/nand2/video/i.mpg"});
  ASSERT_TRUE(shows("Play Information", 0)) << transcript();
  const std::vector<int> off = combing_over(1500);
  type("turn on deintl");
  usleep(300 * 1000);
  const std::vector<int> on = combing_over(1500);
  // Manual fields with the deinterlacer off: every picture combs. On: the pictures are whole
  // (the first of each round of the repeated clip has no field before it and still combs).
  ASSERT_GE(off.size(), 20u);
  ASSERT_GE(on.size(), 20u);
  EXPECT_EQ(std::count_if(off.begin(), off.end(), [](int c) { return c >= 24; }), (long)off.size()) << shown(off);
  EXPECT_GE(std::count_if(on.begin(), on.end(), [](int c) { return c <= 6; }), (long)on.size() * 8 / 10) << shown(on);
  ASSERT_TRUE(typed_shows("show_state all", "Deintl")) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

// The mean of each colour over the panel's centre.
std::vector<double> centre_colour() {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgb(3u * 1920 * 1080);
  if (!board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h) || !board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h)) return {};
  std::vector<double> mean(3, 0.0);
  for (uint32_t y = h / 2 - 8; y < h / 2 + 8; ++y)
    for (uint32_t x = w / 2 - 8; x < w / 2 + 8; ++x)
      for (int c = 0; c < 3; ++c) mean[c] += rgb[(size_t(y) * w + x) * 3 + c] / 256.0;
  return mean;
}

TEST_F(VideoConsole, TheGamutWordsChangeThePanelsColours) {
  ASSERT_EQ(test_media_on_device("seek_mpeg4.avi", 0, "video/a.avi"), "/nand2/video/a.avi");
  start({"play", "-f/nand2/video/a.avi"});
  ASSERT_TRUE(shows("Play Information", 0)) << transcript();
  ASSERT_TRUE(typed_shows("pause", "Pause Information")) << transcript();
  ASSERT_TRUE(typed_shows("seek -t5000", "Seek  Information")) << transcript();
  ASSERT_TRUE(test_within(2000, [] { return panel_shown_second() == 5; })) << panel_shown_second();
  usleep(300 * 1000);
  const std::vector<double> before = centre_colour();
  type("conf_gamut -a:2 -bright:60 -sat:50");
  type("turn on gamut");
  ASSERT_TRUE(typed_shows("seek -t5000", "Seek  Information")) << transcript();
  std::vector<double> after;
  EXPECT_TRUE(test_within(2000, [&] {
    after = centre_colour();
    return after.size() == 3 && std::abs(after[1] - before[1]) > 20;
  })) << before[1] << " " << (after.empty() ? -1 : after[1]);
  ASSERT_TRUE(typed_shows("show_state all", "Gamut")) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

}  // namespace
