// The record program on a device root with the test card's tone as the microphone: record and
// stop give numbered MP3 files that an independent decoder plays at 16 kHz mono with the tone
// at 1 kHz, the panel shows the running time, the power-off task is held exactly while
// recording, the minute guard refuses or stops, and a holder of the codec is closed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "board/board.h"
#include "board/board_fs.h"
#include "board/board_knob.h"
#include "record_test_audio.h"
#include "sound/sound.h"
#include "sound_fixture.h"
#include "test_input.h"
#include "test_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"
#include "zarnof_panel_session.h"
#include "zarnof_peer.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* conNoSpace = "Not enough space.";

class RecordProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(RECORD_RES, "/nand1/programs/record.res"));
    std::string tone = test_root_path("/nand2/tone.raw");
    ASSERT_TRUE(record_test_tone(tone, 20, 1000, 16000, 1));
    sound_knob(SOUND_CAPTURE_ENV, tone);
    board_knob_set("zarnof", "msgbox_answer", "1");
  }
  void TearDown() override {
    if (pid_ > 0) test_wait(pid_, 0);
  }
  void start() {
    pid_ = test_start_program("record");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(until([] { return FindWindowW(u"Record", u"Record") != 0; }));
  }
  int wait_exit(int ms) {
    int status = test_wait(pid_, ms);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static bool until(const std::function<bool()>& done, int ms = 10000) { return test_within(ms, done, 10); }
  static void key(UINT vk) { test_press(vk); }
  static void tap(int x, int y) { test_tap(x, y); }
  static bool recording() { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF) == ZAR_TASK_SUSPEND; }
  // Records from the record key to a tap on the stop button after `ms`.
  static void record_for(std::chrono::milliseconds ms) {
    key(250);
    ASSERT_TRUE(until(recording));
    std::this_thread::sleep_for(ms);
    tap(525, 372);
    ASSERT_TRUE(until([] { return !recording(); }));
  }
  static std::string msgbox_log() { return test_read_file("/board/zarnof.msgbox.log"); }
  static void expect_tone(const char* device_path, double min_s, double max_s) {
    record_decoded d = record_test_decode(test_root_path(device_path));
    EXPECT_EQ(d.rate, 16000) << device_path;
    EXPECT_EQ(d.channels, 1) << device_path;
    EXPECT_GT(d.seconds(), min_s) << device_path;
    EXPECT_LT(d.seconds(), max_s) << device_path;
    EXPECT_NEAR(record_test_frequency(d), 1000, 10) << device_path;
  }
  // The time window's pixels on the panel, dark ones counted and the elapsed row kept.
  static std::vector<uint32_t> time_row(int* dark) {
    Panel p = panel();
    std::vector<uint32_t> row;
    *dark = 0;
    for (int y = 62; y < 126; ++y)
      for (int x = 400; x < 544; ++x) {
        if (p.dark(x, y)) ++*dark;
        if (y < 102) row.push_back(p.at(x, y));
      }
    return row;
  }

  pid_t pid_ = -1;
};

TEST_F(RecordProgram, RecordsNumberedFilesAndShowsTheRunningTime) {
  start();
  // The microphone is routed in before the first recording.
  ASSERT_TRUE(until([] { return sound_mixer_value(11, 0) == 1 && sound_mixer_value(6, 0) == 1; }));
  EXPECT_FALSE(recording());
  key(250);
  ASSERT_TRUE(until(recording));
  std::this_thread::sleep_for(1500ms);
  int dark_a = 0, dark_b = 0;
  std::vector<uint32_t> a = time_row(&dark_a);
  std::this_thread::sleep_for(1500ms);
  std::vector<uint32_t> b = time_row(&dark_b);
  EXPECT_GT(dark_a, 100);  // the elapsed and the remaining time are drawn
  EXPECT_NE(a, b);         // and the elapsed time moves on
  tap(525, 372);
  ASSERT_TRUE(until([] { return !recording(); }));
  expect_tone("/nand2/record/mic-000001.mp3", 2.8, 4.0);
  record_for(1500ms);
  expect_tone("/nand2/record/mic-000002.mp3", 1.2, 2.5);
  // Escape closes the window and ends the program.
  key(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

TEST_F(RecordProgram, PauseThenStopClosesACompleteFileAndTheNextIsHigher) {
  ASSERT_TRUE(test_write_file("/nand2/record/MIC-000004.mp3", "x"));
  start();
  key(250);
  ASSERT_TRUE(until(recording));
  std::this_thread::sleep_for(1200ms);
  key(250);  // pause
  ASSERT_TRUE(until([] { return !recording(); }));
  std::this_thread::sleep_for(500ms);
  tap(525, 372);
  std::this_thread::sleep_for(500ms);
  record_for(800ms);
  key(27);
  EXPECT_EQ(wait_exit(10000), 0);
  expect_tone("/nand2/record/mic-000005.mp3", 0.9, 2.0);
  expect_tone("/nand2/record/mic-000006.mp3", 0.5, 1.6);
}

TEST_F(RecordProgram, LessThanAMinuteOfSpaceIsRefusedAtStart) {
  // 59 seconds at 32 kbit/s beyond the mebibyte kept free.
  ASSERT_EQ(board_fs_set_space("/nand2", 1 << 20, 1024 + 231), 0);
  start();
  EXPECT_EQ(wait_exit(10000), 0);
  EXPECT_NE(msgbox_log().find(conNoSpace), std::string::npos) << msgbox_log();
  EXPECT_EQ(test_read_file("/nand2/record/mic-000001.mp3"), "");
}

TEST_F(RecordProgram, RecordingStopsWhenAMinuteOfSpaceIsLeft) {
  ASSERT_EQ(board_fs_set_space("/nand2", 1 << 20, 1024 + 239), 0);  // 61 seconds
  start();
  key(250);
  EXPECT_EQ(wait_exit(15000), 0);
  EXPECT_NE(msgbox_log().find(conNoSpace), std::string::npos) << msgbox_log();
  EXPECT_FALSE(recording());
  // What was recorded is a complete file.
  expect_tone("/nand2/record/mic-000001.mp3", 0.5, 2.5);
}

TEST_F(RecordProgram, TheCodecsHolderIsClosed) {
  ASSERT_TRUE(test_install(ZARNOF_PEER, "/nand1/programs/peer"));
  char path[] = "/nand1/programs/peer", title[] = "holder";
  char* argv[] = {path, title, nullptr};
  pid_t peer = board_spawn(path, argv);
  ASSERT_GT(peer, 0);
  HWND window = 0;
  ASSERT_TRUE(until([&] { return (window = FindWindowW(u"Peer", u"holder")) != 0; }));
  ASSERT_EQ(SendMessageW(window, PEER_CLAIM, 0, 0), 0);
  start();
  // The holder is asked to close, and the recorder holds the codec from then on.
  int status = test_wait(peer, 10000);
  EXPECT_TRUE(status >= 0 && WIFEXITED(status)) << status;
  EXPECT_TRUE(until([&] { return RequestDevice(ZAR_DEVICE_AUDIOCODEC) == DWORD(pid_); }));
  key(27);
  EXPECT_EQ(wait_exit(10000), 0);
}

}  // namespace
