// The music program on a device root: two tracks of one folder played in order into the
// recording card with the title, the time digits and the lyrics on the panel, pause, next and a
// seek by drag; the media browser first without files and its root ending the program; a play
// mode and equaliser chosen in the settings popup kept byte-exact across a restart.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "board/board_chip.h"
#include "board/board_fb.h"
#include "sound_fixture.h"
#include "test_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// The panel keeps 16-bit colour: a picture's colour comes back within a step.
bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8; }
constexpr Rgb rgb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// Digit pictures 0 to 9 of the number displays, as audio.list colours them.
constexpr uint32_t conDigit[10] = {0x5A3F3F, 0x7D8AAE, 0xA0367C, 0xC2834A, 0x44CFBA,
                                   0x677B88, 0x8AC756, 0xAD73C5, 0xD0BF94, 0x526B62};
// The ones digit of the seconds of a clock display at x (hh:mm:ss, 9 px digits).
constexpr int conNowSecondsX = 185 + 66 + 4, conTotalSecondsX = 688 + 66 + 4, conDigitY = 338 + 7;
constexpr int conNowTensX = conNowSecondsX - 10, conTotalTensX = conTotalSecondsX - 10;
// The volume number (4 digit places from x + 10, 10 apart): its tens place.
constexpr int conVolumeTensX = 185 + 30 + 4;
constexpr DWORD conTickMs = 250;
constexpr RECT conName{200, 55, 550, 80};
constexpr RECT conLyrics{185, 128, 553, 270};
constexpr int conModeButtonX = 500, conModeButtonY = 300;
constexpr uint32_t conModeRandomColour = 0x6A8C93;  // image 2046
constexpr int conEqButtonX = 230;
constexpr uint32_t conEqUserColour = 0xA55396;  // image 2020

class Panel {
 public:
  Panel() {
    board_lcdc_canvas(BOARD_LCDC_LCD, &w_, &h_);
    px_.resize(size_t{w_} * h_ * 3);
    ok_ = board_lcdc_compose(BOARD_LCDC_LCD, px_.data(), w_, h_);
  }
  Rgb at(int x, int y) const {
    if (!ok_ || x < 0 || y < 0 || (uint32_t)x >= w_ || (uint32_t)y >= h_) return {};
    const uint8_t* p = &px_[(size_t(y) * w_ + x) * 3];
    return {p[0], p[1], p[2]};
  }
  std::vector<uint8_t> part(const RECT& r) const {
    std::vector<uint8_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        Rgb c = at(x, y);
        out.insert(out.end(), {c.r, c.g, c.b});
      }
    return out;
  }
  bool has_red(const RECT& r) const {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        Rgb c = at(x, y);
        if (c.r > 200 && c.g < 60 && c.b < 60) return true;
      }
    return false;
  }

 private:
  uint32_t w_ = 0, h_ = 0;
  std::vector<uint8_t> px_;
  bool ok_ = false;
};

void tap(int x, int y) {
  zar_input_touch(ZAR_TOUCH_DOWN, x, y);
  zar_input_touch(ZAR_TOUCH_UP, x, y);
}
void key(UINT vk) {
  zar_input_key(vk, TRUE);
  zar_input_key(vk, FALSE);
}
bool until(const std::function<bool()>& done, int ms = 10000) { return test_within(ms, done, 10); }
HWND main_window() { return FindWindowW(u"Mainwindow", u"The Music Program"); }
bool digit_at(int x, int d) { return near(Panel().at(x, conDigitY), rgb(conDigit[d])); }

size_t played_bytes(const std::string& rec) {
  size_t n = 0;
  for (const sound_segment& s : sound_record_read(rec)) n += s.data.size();
  return n;
}

// A 2-second 440 Hz stereo MP3 at 44100 Hz holds about this many PCM bytes.
constexpr size_t conTwoSecondsBytes = 2 * 44100 * 4;

constexpr char conDefaults[] =
    "DspMode=0 \nEqMode=0 \nPlyMode=3 \nVolume=90\n"
    "UserEQ=6 \nUserEQ=6 \nUserEQ=6 \nUserEQ=6 \nUserEQ=6 \n"
    "savemode=0 \nsavepath=0 \nsavesubindex=0 \nsaveindex=0\n";

class MusicProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(AUDIO_RES, "/nand1/programs/audio.res"));
    ASSERT_TRUE(test_write_file("/nand1/settings/.keep", ""));
  }
  void TearDown() override {
    if (pid_ > 0) test_wait(pid_, 0);
  }
  void start(const std::vector<std::string>& args) {
    pid_ = test_start_program("audio", args);
    ASSERT_GT(pid_, 0);
  }
  int wait_exit(int ms) {
    int status = test_wait(pid_, ms);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void close_and_wait() {
    PostMessageW(main_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(15000), 0);
  }
  static void music(const char* sample, const char* as) {
    std::string at = test_media_on_device(sample, 0, as);
    ASSERT_FALSE(at.empty()) << sample;
  }
  pid_t pid_ = -1;
};

TEST_F(MusicProgram, PlaysTheFolderInOrderWithPanelKeysAndSeek) {
  music("tagged_v23.mp3", "a.mp3");
  music("tone_12s.mp3", "b.mp3");
  ASSERT_TRUE(test_write_file("/nand2/b.lrc", "[00:00.00]First line\r\n[00:01.00]Second line\r\n"));
  ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", "DspMode=0 \nEqMode=0 \nPlyMode=2 \nVolume=90\n"));  // in order
  std::string rec = sound_record_begin();
  start({"D:\\a.mp3"});

  // The first track: its total time (2 s), the current second moving, its title.
  ASSERT_TRUE(until([] { return main_window() && digit_at(conTotalSecondsX, 2) && digit_at(conTotalTensX, 0); }))
      << "total time of a.mp3";
  ASSERT_TRUE(until([] { return digit_at(conNowSecondsX, 1); })) << "current time";
  std::vector<uint8_t> first_title = Panel().part(conName);

  // The second follows on its own: 12 s, another title.
  ASSERT_TRUE(until([] { return digit_at(conTotalTensX, 1); }, 8000)) << "total time of b.mp3";
  EXPECT_NE(Panel().part(conName), first_title);
  EXPECT_GE(played_bytes(rec), conTwoSecondsBytes * 9 / 10) << "the first track played whole";
  // A tap on the spectrum shows the lyrics with the current line in red.
  tap(300, 200);
  ASSERT_TRUE(until([] { return Panel().has_red(conLyrics); }, 3000)) << "lyrics line in red";

  // Pause and resume by key 250.
  key(250);
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_PLAYBACK) == ZAR_TASK_SUSPEND; }, 3000));
  usleep(200000);
  size_t held = played_bytes(rec);
  usleep(500000);
  EXPECT_LE(played_bytes(rec), held + 44100 * 4 / 20) << "nothing plays while paused";
  key(250);
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_PLAYBACK) == ZAR_TASK_RESTART; }, 3000));
  ASSERT_TRUE(until([&] { return played_bytes(rec) > held + 44100 * 4 / 2; }, 5000)) << "plays again";

  // A drag of the position bar's thumb to the far right seeks near the end (11 s).
  zar_input_touch(ZAR_TOUCH_DOWN, 300, 345);
  zar_input_touch(ZAR_TOUCH_MOVE, 500, 345);
  zar_input_touch(ZAR_TOUCH_MOVE, 600, 345);
  zar_input_touch(ZAR_TOUCH_UP, 600, 345);  // 11 s of 12
  ASSERT_TRUE(until([] { return digit_at(conNowTensX, 1); }, 4000)) << "past 10 s after the seek";

  // Played in order: after the last the player stops (task 5 restarts nothing, power-off runs).
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF) == ZAR_TASK_RESTART; }, 5000));
  std::vector<sound_segment> segs = sound_record_read(rec);
  ASSERT_GE(segs.size(), 2u);
  EXPECT_EQ(segs.back().rate, 44100u);
  close_and_wait();
  std::string conf = test_read_file("/nand1/settings/audio.conf");
  EXPECT_NE(conf.find("DspMode=1 \nEqMode=0 \nPlyMode=2 \n"), std::string::npos) << conf;
}

TEST_F(MusicProgram, NextKeyStepsAndWithoutFilesTheBrowserComesFirst) {
  music("tone_12s.mp3", "a.mp3");
  music("tone.mp3", "b.mp3");
  std::string rec = sound_record_begin();
  start({"D:\\a.mp3"});
  ASSERT_TRUE(until([] { return main_window() && digit_at(conTotalTensX, 1); })) << "12 s";
  key(34);  // next: b.mp3, 2 s
  ASSERT_TRUE(until([] { return digit_at(conTotalTensX, 0) && digit_at(conTotalSecondsX, 2); }, 5000));
  close_and_wait();
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u) << "the codec is given back";
  ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);

  // Without files: the browser before the window; back at its root ends the program.
  ASSERT_EQ(unlink(test_root_path("/nand1/settings/audio.conf").c_str()), 0);
  start({});
  ASSERT_TRUE(until([] { return IsWindowVisible(FindWindowW(u"OpenMedia", nullptr)) != 0; }));
  EXPECT_FALSE(IsWindowVisible(main_window()));
  // Back only after the browser's listing is done (its wait box gone).
  usleep(300000);
  tap(76, 80);
  EXPECT_EQ(wait_exit(15000), 0);
  EXPECT_EQ(test_read_file("/nand1/settings/audio.conf"), conDefaults);
  EXPECT_EQ(access(test_root_path("/nand2/AUDIOBOOKMARK.BIN").c_str(), F_OK), -1) << "first run: no bookmarks";
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_PLAYBACK), ZAR_TASK_SUSPEND);
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_RESTART);
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u);
}

TEST_F(MusicProgram, PlayModeFromTheSettingsPopupKeptAcrossARestart) {
  music("tone_12s.mp3", "a.mp3");
  start({"D:\\a.mp3"});
  ASSERT_TRUE(until([] { return main_window() && digit_at(conTotalTensX, 1); }));
  key(18);
  ASSERT_TRUE(until([] { return IsWindowVisible(FindWindowW(u"Umenu", nullptr)) != 0; }));
  auto row_y = [](int row) { return 46 + 60 * row + 30; };
  constexpr int kMarkX = 180 + 590 - 24;
  const Rgb white{255, 255, 255};
  tap(400, row_y(0));  // play mode: the current one (3, repeat all) marked
  ASSERT_TRUE(until([&] { return Panel().at(kMarkX, row_y(3)) == white; }, 3000));
  tap(400, row_y(4));  // random
  ASSERT_TRUE(until([&] { return Panel().at(kMarkX, row_y(4)) == white; }, 3000));
  EXPECT_NE(Panel().at(kMarkX, row_y(3)), white);
  tap(70, 80);  // back to the top
  // Equaliser row 5 applies the user bands without the dialog; the user-equaliser row opens it.
  ASSERT_TRUE(until([&] { return Panel().at(kMarkX, row_y(3)) != white; }, 3000));
  tap(400, row_y(2));
  ASSERT_TRUE(until([&] { return Panel().at(kMarkX, row_y(0)) == white; }, 3000)) << "equaliser 0 marked";
  tap(400, row_y(5));
  ASSERT_TRUE(until([&] { return Panel().at(kMarkX, row_y(5)) == white; }, 3000));
  usleep(300000);
  EXPECT_EQ(FindWindowW(u"OpenUserEQ", nullptr), 0u);
  tap(70, 80);
  usleep(300000);
  tap(400, row_y(3));
  ASSERT_TRUE(until([] { return IsWindowVisible(FindWindowW(u"OpenUserEQ", nullptr)) != 0; }, 3000));
  tap(611 + 43, 371 + 17);  // CANCEL
  ASSERT_TRUE(until([] { return FindWindowW(u"OpenUserEQ", nullptr) == 0; }, 3000));
  usleep(200000);
  tap(50, 400);  // back at the top closes the menu
  ASSERT_TRUE(until([] { return FindWindowW(u"Umenu", nullptr) == 0; }, 3000));
  ASSERT_TRUE(until([] { return near(Panel().at(conModeButtonX, conModeButtonY), rgb(conModeRandomColour)); }, 3000));
  EXPECT_TRUE(near(Panel().at(conEqButtonX, conModeButtonY), rgb(conEqUserColour)));
  close_and_wait();
  const std::string want =
      "DspMode=0 \nEqMode=5 \nPlyMode=4 \nVolume=90\n"
      "UserEQ=6 \nUserEQ=6 \nUserEQ=6 \nUserEQ=6 \nUserEQ=6 \n"
      "savemode=0 \nsavepath=0 \nsavesubindex=0 \nsaveindex=1\n";
  EXPECT_EQ(test_read_file("/nand1/settings/audio.conf"), want);

  // Again: the mode comes back on the button, and kept as it was.
  start({"D:\\a.mp3"});
  ASSERT_TRUE(until([] { return main_window() && digit_at(conTotalTensX, 1); }));
  EXPECT_TRUE(near(Panel().at(conModeButtonX, conModeButtonY), rgb(conModeRandomColour)));
  EXPECT_TRUE(near(Panel().at(conEqButtonX, conModeButtonY), rgb(conEqUserColour)));
  close_and_wait();
  EXPECT_EQ(test_read_file("/nand1/settings/audio.conf"), want);
  // The options file existed at this start: the two texts are in the bookmarks.
  std::string marks = test_read_file("/nand2/AUDIOBOOKMARK.BIN");
  ASSERT_EQ(marks.size(), 2u * 272);
  EXPECT_EQ(marks.substr(272, 12), std::string("a\0.\0m\0p\0\x33\0\0\0", 12));
}

TEST_F(MusicProgram, VolumeKeysDeviceChangesAndSuspend) {
  music("tone_12s.mp3", "a.mp3");
  music("tone_12s.mp3", "b.mp3");
  start({"D:\\a.mp3"});
  ASSERT_TRUE(until([] { return main_window() && digit_at(conTotalTensX, 1); }));

  // Volume keys act on their release: 90 up one, then down two; the bar and its number shown.
  for (UINT k : {38u, 40u, 40u}) key(k);
  ASSERT_TRUE(until([] { return GetSystemMetrics(SM_ZAR_VOLUME) == 89; }, 3000));
  EXPECT_GT(GetSystemMetrics(SM_ZAR_HWVOLUME), 0);
  EXPECT_LE(GetSystemMetrics(SM_ZAR_HWVOLUME), 126);
  ASSERT_TRUE(until([] { return digit_at(conVolumeTensX, 8) && digit_at(conVolumeTensX + 10, 9); }, 3000));
  // 40 ticks of the device clock later the position bar and the time are back in front.
  for (int i = 0; i < 44 && digit_at(conVolumeTensX, 8); ++i) {
    zar_clock_advance(conTickMs);
    usleep(20000);
  }
  EXPECT_TRUE(until([] { return !digit_at(conVolumeTensX, 8); }, 3000)) << "volume bar still shown";

  // A medium removed pauses, one arriving resumes.
  PostMessageW(main_window(), WM_DEVICECHANGE, 0x8004, 0);
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_PLAYBACK) == ZAR_TASK_SUSPEND; }, 3000));
  PostMessageW(main_window(), WM_DEVICECHANGE, 0x8000, 98);
  ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_PLAYBACK) == ZAR_TASK_RESTART; }, 3000));

  // The suspend notice sets the audio clock preset and core voltage 0; the next track again.
  board_chip_state* chip = board_chip();
  ASSERT_NE(chip, nullptr);
  uint32_t sets = chip->voltage_sets.load();
  PostMessageW(main_window(), WM_POWERBROADCAST, 4, 0);
  ASSERT_TRUE(until([&] { return chip->voltage_sets.load() > sets; }, 3000));
  EXPECT_EQ(chip->core_voltage.load(), 0);
  sets = chip->voltage_sets.load();
  key(34);
  ASSERT_TRUE(until([&] { return chip->voltage_sets.load() > sets; }, 5000)) << "set again at the next start";
  close_and_wait();
  EXPECT_NE(test_read_file("/nand1/settings/audio.conf").find("\nVolume=89\n"), std::string::npos);
}

// Two 2-second tracks in each play mode: how many opens reach the card, and whether the player
// comes to rest (the power-off task running again) after them.
TEST_F(MusicProgram, PlayModesEndToEnd) {
  music("tagged_v23.mp3", "a.mp3");
  music("tone.mp3", "b.mp3");
  struct Case {
    int mode;
    size_t opens;  // at least, for a mode that does not stop
    bool stops;
  };
  const Case cases[] = {{0, 1, true}, {2, 2, true}, {3, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string conf = "DspMode=0 \nEqMode=0 \nPlyMode=" + std::to_string(c.mode) + " \nVolume=90\n";
    ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", conf));
    std::string rec = sound_record_begin();
    start({"D:\\a.mp3"});
    ASSERT_TRUE(until([] { return main_window() != 0; }));
    if (c.stops) {
      ASSERT_TRUE(until([&] { return sound_record_read(rec).size() >= c.opens; }, 8000));
      ASSERT_TRUE(until([] { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF) == ZAR_TASK_RESTART &&
                                    GetTimingtaskStaus(ZAR_TASK_PLAYBACK) == ZAR_TASK_RESTART; }, 8000));
      usleep(1500000);  // nothing more starts
      EXPECT_EQ(sound_record_read(rec).size(), c.opens);
    } else {
      EXPECT_TRUE(until([&] { return sound_record_read(rec).size() >= c.opens; }, 12000)) << "the first again";
    }
    // Every open played a whole track: none skipped.
    std::vector<sound_segment> segs = sound_record_read(rec);
    for (size_t i = 0; i + 1 < segs.size(); ++i) EXPECT_GE(segs[i].data.size(), conTwoSecondsBytes * 9 / 10) << i;
    close_and_wait();
  }
}

}  // namespace
