// The video UI layer against a main loop that records each command's type before the process
// layer runs it on the recording engine: which commands are sent, the record the replies
// leave, and the 300 ms current-time timer on a test clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_engine.h"
#include "soc_cmd.h"
#include "soc_playlist.h"
#include "soc_timer.h"
#include "soc_ui_video_dec.h"
#include "soc_video_dec.h"
#include "soc_video_dec_process.h"
#include "test_support.h"

namespace {

using Types = std::vector<int32_t>;

// Test time in microseconds: it moves only when a test adds to it, so 300 ms is a step of 300000.
std::atomic<uint64_t> g_now_us{1000000};
uint64_t test_clock() { return g_now_us.load(); }

// Two threads take part: the test's own plays the UI thread and pumps the replies, and loop_ plays
// the main loop, taking commands and running their handlers.
class VideoUiLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_engine_install();
    memset(static_cast<void*>(&g_SOC_Video_Dec), 0, sizeof g_SOC_Video_Dec);
    // The zeroed record would read as ended (0), so the stopped state is set after the memset.
    SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
    soc_timer_set_clock(test_clock);
    ASSERT_EQ(soc_timer_init(), 1);
    SOC_Init_Message_Queue();
    ASSERT_EQ(SOC_Init_CMD(), 0);
    SOC_Set_Video_Dec_Opcode(0);
    SOC_Common_UI_Filebrowser_List_Init();
    ASSERT_EQ(SOC_Common_UI_Playlist_Init(), 0);
    SOC_UI_Video_Dec_Init();
    // Started last, because it polls at once: the engine, queue and lists its handlers may use
    // have to be there already.
    loop_ = std::thread([this] {
      while (running_.load()) {
        // Set before the queue is read. If it were set after, there would be a moment with the
        // queue empty and busy_ false while a command is still in hand, and sent() would return
        // too early.
        busy_.store(true);
        SOC_Message* m = SOC_Get_Process_Message();
        if (!m) {
          busy_.store(false);
          std::this_thread::yield();
          continue;
        }
        {
          std::lock_guard<std::mutex> hold(lock_);
          // Noted before the handler runs, because SOC_Video_Dec_Process consumes the message.
          sent_.push_back(m->type);
        }
        SOC_Video_Dec_Process(m);
        busy_.store(false);
      }
    });
  }
  void TearDown() override {
    running_.store(false);
    // Joined before anything is torn down, so no handler runs on freed lists or a removed engine.
    // After this the loop can queue no more replies, and the pump below can empty the queue for
    // good.
    loop_.join();
    SOC_UI_Video_Dec_Deinit();
    pump();
    SOC_Common_UI_Playlist_Deinit();
    SOC_Common_UI_Filebrowser_List_Deinit();
    soc_timer_deinit();
    soc_timer_set_clock(nullptr);
    SOC_Deinit_CMD();
    fake_engine_remove();
  }
  // The commands the main loop took since the last call, once it handled all of them (the
  // test thread is the only one that queues commands).
  Types sent() {
    // The count is read first and busy_ second: once the queue is empty, the last command is
    // either done or still marked busy. The outcome of the wait isn't checked, so a timeout shows
    // as a wrong list in the caller.
    test_within(2000, [this] { return SOC_Get_Process_Message_Count() == 0 && !busy_.load(); }, 1);
    std::lock_guard<std::mutex> hold(lock_);
    Types out;
    // The swap empties sent_, so the next call reports only newer commands.
    out.swap(sent_);
    return out;
  }
  // The UI thread's side: every reply queued so far to the layer.
  static void pump() {
    while (SOC_Message* m = SOC_Get_UI_Message()) SOC_UI_Video_Dec_Process(m);
  }
  static void playing_at(int32_t state, int32_t current_ms) {
    // The UI layer and the decoder each keep their own state, and both are set so that the two
    // sides agree on what is running.
    SOC_UI_Video_Dec_Set_State(state);
    SOC_Video_Dec_Set_State(state);
    SOC_UI_Video_Dec_Set_Total_Time(12000);
    SOC_UI_Video_Dec_Set_Current_Time(current_ms);
  }
  static void files(int n) {
    for (int i = 1; i <= n; ++i) {
      const std::string f = "/nand2/video/" + std::to_string(i) + ".avi";
      // A failed ASSERT here leaves only this helper; the test that called it goes on.
      ASSERT_TRUE(test_write_file(f.c_str(), "x"));
      SOC_Common_UI_Playlist_Add_File(f.c_str(), SOC_MEDIA_VIDEO);
    }
  }

  std::thread loop_;
  std::atomic<bool> running_{true};
  std::atomic<bool> busy_{false};  // taking or running a command
  // Guards sent_, which the loop thread fills and the test thread takes.
  std::mutex lock_;
  Types sent_;
};

TEST_F(VideoUiLayer, PreviousRestartsTheItemBeyondThreeSecondsUnlessPaused) {
  files(2);
  SOC_Common_UI_Playlist_Set_Current_Track(2);
  // 4000 ms into a playing file is past the limit, so "previous" becomes a seek to 1 ms in the
  // same file and the track doesn't change.
  playing_at(SOC_VIDEO_STATE_PLAYING, 4000);
  SOC_UI_Video_Dec_Previous_Play(0);
  EXPECT_EQ(sent(), (Types{SOC_VIDEO_SEEK}));
  EXPECT_EQ(fake_engine_calls().back(), "seek 1");

  // Either condition alone is enough for a real step back: paused at 4000, or playing at only
  // 2000. From track 2 that stops the file and plays 1.avi.
  for (auto [state, at] : {std::pair{SOC_VIDEO_STATE_PAUSED, 4000}, std::pair{SOC_VIDEO_STATE_PLAYING, 2000}}) {
    // Set again each round, because the round before has moved the list to track 1.
    SOC_Common_UI_Playlist_Set_Current_Track(2);
    playing_at(state, at);
    testing::internal::CaptureStdout();
    SOC_UI_Video_Dec_Previous_Play(0);
    pump();
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sent(), (Types{SOC_VIDEO_STOP, SOC_VIDEO_PREVIOUS, SOC_VIDEO_PLAY})) << state;
    EXPECT_NE(shown.find("#Track Name=1.avi"), std::string::npos) << shown;
  }
}

TEST_F(VideoUiLayer, APlayStopsWhatRunsFirstAScanIncluded) {
  files(2);
  const std::pair<int32_t, Types> cases[] = {
      {SOC_VIDEO_STATE_STOPPED, {SOC_VIDEO_PLAY}},
      {SOC_VIDEO_STATE_PLAYING, {SOC_VIDEO_STOP, SOC_VIDEO_PLAY}},
      {SOC_VIDEO_STATE_PAUSED, {SOC_VIDEO_STOP, SOC_VIDEO_PLAY}},
      {SOC_VIDEO_STATE_SCANNING, {SOC_VIDEO_STOP, SOC_VIDEO_PLAY}},
  };
  testing::internal::CaptureStdout();
  for (const auto& [state, types] : cases) {
    playing_at(state, 1000);
    // Cleared so that the last entry checked below can only come from this round.
    fake_engine_clear_calls();
    SOC_UI_Video_Dec_Play("/nand2/video/2.avi", 0, 0);
    // sent() also waits for the loop to finish, so it has to come before the engine's log is read.
    EXPECT_EQ(sent(), types) << state;
    EXPECT_EQ(fake_engine_calls().back(), "play 0") << state;
    // Handles this round's replies now, so that they can't change the state the next round sets
    // up.
    pump();
  }
  // A missing file is said here and nothing is sent.
  SOC_UI_Video_Dec_Play("/nand2/video/none.avi", 0, 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("This is wrong file name"), std::string::npos);
  // The stop for what the last round left running still goes out; only the play of the missing
  // file is held back.
  EXPECT_EQ(sent(), (Types{SOC_VIDEO_STOP}));
}

TEST_F(VideoUiLayer, SeekOutsideTheTrackIsRefusedHere) {
  playing_at(SOC_VIDEO_STATE_PLAYING, 1000);
  // The values just outside the range. The end itself is allowed, as the seek to 12000 below
  // shows, so the range is 0 to 12000 inclusive.
  for (int32_t ms : {-1, 12001}) {
    testing::internal::CaptureStdout();
    SOC_UI_Video_Dec_Seek(ms);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("The Seek Time is out of Track total Time"),
              std::string::npos);
  }
  EXPECT_TRUE(sent().empty());
  SOC_UI_Video_Dec_Seek(12000);
  EXPECT_EQ(sent(), (Types{SOC_VIDEO_SEEK}));
}

TEST_F(VideoUiLayer, RepeatModeCyclesAndModeFourDoesNothing) {
  files(1);
  std::vector<int32_t> modes;
  testing::internal::CaptureStdout();
  for (int i = 0; i < 4; ++i) {
    SOC_UI_Video_Dec_Playlist_Mode(0);
    // The loop thread has to queue its reply first; pumping too early would find nothing and the
    // mode would be read before the reply was handled.
    test_within(2000, [] { return SOC_Get_UI_Message_Count() > 0; }, 1);
    pump();
    modes.push_back(SOC_UI_Video_Dec_Get_Playlist_Mode());
  }
  SOC_UI_Video_Dec_Playlist_Mode(4);
  testing::internal::GetCapturedStdout();
  // From mode 0, four requests with argument 0 step through 1, 2 and 3 and wrap to 0.
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 3, 0}));
  // Four commands for five calls: the one with mode 4 sent nothing.
  EXPECT_EQ(sent(), Types(4, SOC_VIDEO_PLAYLIST_MODE));
}

TEST_F(VideoUiLayer, EmptyVideoFoldersLeaveAnEmptyStoppedList) {
  // The first round has no video folder at all; the second has one that holds only an empty
  // subfolder.
  for (bool subfolder : {false, true}) {
    if (subfolder) {
      ASSERT_EQ(mkdir(test_root_path("/nand2/video").c_str(), 0755), 0);
      ASSERT_EQ(mkdir(test_root_path("/nand2/video/empty").c_str(), 0755), 0);
    }
    testing::internal::CaptureStdout();
    SOC_UI_Video_Dec_Scan_Folders();
    const std::string shown = testing::internal::GetCapturedStdout();
    // The shorter text is part of the longer one, so the first round would accept either, while
    // the second needs the "add" form.
    EXPECT_NE(shown.find(subfolder ? "add contents empty" : "contents empty"), std::string::npos) << shown;
    EXPECT_EQ(SOC_UI_Video_Dec_Get_State(), SOC_VIDEO_STATE_STOPPED);
    EXPECT_EQ(SOC_Common_UI_Playlist_Update_Total_Track(), 0);
  }
  EXPECT_TRUE(sent().empty());
}

TEST_F(VideoUiLayer, TheCurrentTimeIsAskedEvery300msOnlyWhileAFileRuns) {
  files(1);
  testing::internal::CaptureStdout();
  SOC_UI_Video_Dec_Play(nullptr, 0, 0);
  pump();  // the play's reply arms the timer
  ASSERT_EQ(sent(), (Types{SOC_VIDEO_PLAY}));
  fake_engine().current_ms = 700;
  for (int round = 0; round < 3; ++round) {
    // 299 ms is one short of the period and must send nothing; the extra millisecond below
    // completes the 300 and sends exactly one request.
    g_now_us += 299000;
    soc_timer_process();
    EXPECT_TRUE(sent().empty()) << round;
    g_now_us += 1000;
    soc_timer_process();
    EXPECT_EQ(sent(), (Types{SOC_VIDEO_GET_CURRENT})) << round;
    pump();  // the reply arms it again
  }
  // The 700 set in the script has travelled through the engine, the command's reply and the pump
  // into the UI's record.
  EXPECT_EQ(SOC_UI_Video_Dec_Get_Current_Time(), 700);
  // Stopped: the reply is not valid and the timer stays off.
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
  // The timer armed by the last round's reply still fires once after the stop, so one more request
  // goes out.
  g_now_us += 300000;
  soc_timer_process();
  EXPECT_EQ(sent(), (Types{SOC_VIDEO_GET_CURRENT}));
  pump();
  // Two whole periods pass without a request, which shows that the last reply did not arm the
  // timer again.
  g_now_us += 600000;
  soc_timer_process();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(sent().empty());
}

}  // namespace
