// The client against the scripted fake server: time-outs, volume, retries and removal of
// failing items, end of file, the waiting animation, the tick wrap, HDMI modules and outputs.
#include <chrono>
#include <thread>

#include "board/board_knob.h"
#include "player_video_fixture.h"
#include "test_support.h"

namespace {

using std::chrono::steady_clock;

// Measured on the host's steady clock rather than the device tick, so the times stay right in the
// tests where GetTickCount wraps.
long ms_since(steady_clock::time_point t) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - t).count();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The seek rows show the integer division: 240000 ms of distance / 240 adds 1000 to 7000, in
// either direction, while 239 ms adds 0. A TV play from 30000 gets 9500 + 10000; the start
// position adds a fixed amount, not one that grows with it.
TEST(PlayerCsTimeout, PerCommand) {
  struct Row {
    uint32_t command, argument, output, current;
    DWORD expected;
  } rows[] = {
      {CS_CMD_PLAY, 0, CS_OUTPUT_LCD, 0, 6500},
      {CS_CMD_PLAY, 0, CS_OUTPUT_HDMI, 0, 6500},
      {CS_CMD_PLAY, 0, CS_OUTPUT_TV, 0, 9500},
      {CS_CMD_PLAY, 30000, CS_OUTPUT_TV, 0, 19500},
      {CS_CMD_PLAY, 30000, 7, 0, 16500},          // an unknown output counts as the LCD
      {CS_CMD_SEEK, 250000, CS_OUTPUT_LCD, 10000, 8000},
      {CS_CMD_SEEK, 10000, CS_OUTPUT_LCD, 250000, 8000},  // backwards: the distance
      {CS_CMD_SEEK, 100, CS_OUTPUT_LCD, 339, 7000},
      {CS_CMD_HDMI_OPEN, 0, CS_OUTPUT_LCD, 0, 10000},
      {CS_CMD_HDMI_CLOSE, 0, CS_OUTPUT_LCD, 0, 10000},
      {CS_CMD_PAUSE, 0, CS_OUTPUT_TV, 0, 5000},
      {CS_CMD_EXIT, 0, CS_OUTPUT_LCD, 0, 5000},
      {CS_CMD_FFSEEK, 99, CS_OUTPUT_LCD, 0, 5000},
  };
  for (const Row& r : rows) {
    CS_VideoInfo info{};
    info.output = r.output;
    info.current_time = r.current;
    EXPECT_EQ(PlayerCS_GetCmdTimeout(r.command, r.argument, &info), r.expected)
        << "command " << r.command << " argument " << r.argument;
  }
}

TEST_F(VideoClient, VolumeIsBoundedAndSentAsUserAndMixer) {
  start_fake("");
  struct Row {
    int asked, stored;
  } rows[] = {{-10, 0}, {0, 0}, {55, 55}, {100, 100}, {150, 100}};
  for (const Row& r : rows) {
    ASSERT_TRUE(player_video_set_volume(r.asked));
    EXPECT_EQ(player_video_get_volume(), r.stored);
    uint32_t mixer = (uint32_t)GetSystemMetrics(SM_ZAR_HWVOLUME);
    EXPECT_LT(mixer, 128u);
    // The user volume sits in the upper 16 bits and the mixer level in the lower ones, so 55 is
    // sent as 3604480 | mixer. The blank before the newline is there because the fake logs an
    // empty path for every command but play.
    std::string sent = "8 " + std::to_string((uint32_t)r.stored << 16 | mixer) + " \n";
    EXPECT_NE(fake_log().find(sent), std::string::npos) << r.asked << "\n" << fake_log();
  }
}

// The refused play posts a notice, and its handling finds a retry count of 0, deletes the item and
// plays the one that is now current. Two plays take about 500 ms each, so one retry pause of 1000
// ms more would break the 1900 ms limit.
TEST_F(VideoClient, NeverPlayedItemFailingIsRemovedAtOnce) {
  start_fake("1 fail 0 bad\n");
  set_list({u"D:\\video\\bad.avi", u"D:\\video\\good.avi"});
  auto t0 = steady_clock::now();
  EXPECT_EQ(player_video_play(window_, 0, 0), 0);
  std::vector<Notice> seen = pump();
  // No retry pause for an item that never played (each play waits 500 ms for the animation
  // thread, which draws nothing for a quick start).
  EXPECT_LT(ms_since(t0), 1900);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (Notice{WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_PLAY_REFUSED}));
  EXPECT_EQ(player_list_get_count(), 1);
  EXPECT_EQ(count_of(fake_log(), "bad.avi"), 1u);
  EXPECT_EQ(count_of(fake_log(), "good.avi"), 1u);
  EXPECT_EQ(player_list_get_current_item_status_count(), PLAYER_ITEM_RETRIES);
  EXPECT_EQ(g_ui.started.load(), 1);
}

// Each refusal lowers the count, sleeps 1000 ms and plays again, and the refusal that finds 0
// deletes the item. That makes about 3 x (1000 + 500) ms plus 500 ms for next.avi, some 5 s, which
// is why the upper limit is 6000.
TEST_F(VideoClient, PlayedItemIsRetriedThreeTimesThenRemoved) {
  start_fake("");
  set_list({u"D:\\video\\flaky.avi", u"D:\\video\\next.avi"});
  ASSERT_EQ(player_video_play(window_, 0, 0), 1);
  ASSERT_EQ(player_list_get_current_item_status_count(), PLAYER_ITEM_RETRIES);
  set_rules("1 fail 0 flaky\n");
  auto t0 = steady_clock::now();
  player_video_message_proc(window_, PLAYER_NOTIFY_ERROR, PLAYER_ERR_PLAY_REFUSED);
  pump();
  long took = ms_since(t0);
  EXPECT_GE(took, 3000);  // three retries about one second apart
  EXPECT_LT(took, 6000);
  EXPECT_EQ(count_of(fake_log(), "flaky.avi"), 1u + 3u);
  EXPECT_EQ(count_of(fake_log(), "next.avi"), 1u);
  EXPECT_EQ(player_list_get_count(), 1);
  EXPECT_EQ(player_video_get_state(), CS_STATE_PLAYING);
}

TEST_F(VideoClient, EndOfFileStopsAndPlaysNextThenCloses) {
  start_fake("");
  set_list({u"D:\\video\\one.avi", u"D:\\video\\two.avi"});
  ASSERT_EQ(player_video_play(window_, 0, 0), 1);

  cs_store(g_pCS_VideoInfo->end_of_file, 1);
  player_video_timer();
  // The second step still sees the flag set in the block, but g_bVideoEOF is 1 by now and holds
  // back another notice.
  player_video_timer();
  std::vector<Notice> seen = notices();
  ASSERT_EQ(seen.size(), 1u);  // once per play
  EXPECT_EQ(seen[0], (Notice{WM_PLAYERNOTIFY, PLAYER_NOTIFY_EOF, 0}));
  std::string before = fake_log();
  player_video_message_proc(window_, seen[0].wParam, seen[0].lParam);
  std::string step = fake_log().substr(before.size());
  EXPECT_EQ(step, "2 0 \n1 0 /nand2/video/two.avi\n");
  EXPECT_EQ(hw_log(), "BacklightPowerOff\nBacklightPowerOn\n");

  // The play of two.avi set g_bVideoEOF back to 0, so this end is reported again. With no item
  // left, the handler sends the stop and posts WM_CLOSE instead of a play.
  cs_store(g_pCS_VideoInfo->end_of_file, 1);  // the last item ends
  player_video_timer();
  seen = pump();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (Notice{WM_CLOSE, 0, 0}));
  EXPECT_EQ(fake_log().substr(before.size() + step.size()), "2 0 \n");
}

TEST_F(VideoClient, RepeatOneReplaysTheItemAtItsEnd) {
  start_fake("");
  set_list({u"D:\\video\\one.avi", u"D:\\video\\two.avi"});
  player_list_set_repeat(PLAYER_LIST_REPEAT_ONE);
  ASSERT_EQ(player_video_play(window_, 0, 0), 1);
  cs_store(g_pCS_VideoInfo->end_of_file, 1);
  player_video_timer();
  pump();
  EXPECT_EQ(count_of(fake_log(), "one.avi"), 2u);
  EXPECT_EQ(count_of(fake_log(), "two.avi"), 0u);
}

TEST_F(VideoClient, NextAndPrevOnlyWhilePlaying) {
  start_fake("");
  set_list({u"D:\\video\\one.avi", u"D:\\video\\two.avi"});
  EXPECT_EQ(player_video_next(), 0);  // nothing plays yet
  // The leading newline ties the 2 to the start of a log line, where the command code stands, so
  // an argument of 2 cannot match.
  EXPECT_EQ(fake_log().find("\n2 "), std::string::npos);
  ASSERT_EQ(player_video_play(window_, 0, 0), 1);
  std::string before = fake_log();
  EXPECT_EQ(player_video_next(), 1);
  EXPECT_EQ(player_video_prev(), 1);
  EXPECT_EQ(fake_log().substr(before.size()), "2 0 \n1 0 /nand2/video/two.avi\n2 0 \n1 0 /nand2/video/one.avi\n");
  EXPECT_EQ(hw_log(), "BacklightPowerOff\nBacklightPowerOn\nBacklightPowerOff\nBacklightPowerOn\n");
  EXPECT_TRUE(notices().empty());
}

// Without now the thread sleeps 500 ms before it looks: an answer after 300 ms leaves nothing to
// draw, one after 1100 ms leaves about 600 ms of animation. With now set, drawing starts at once,
// so 300 ms is enough for frames.
TEST_F(VideoClient, WaitingAnimationByStartTime) {
  struct Row {
    int now;
    unsigned answer_ms;
    bool frames;
  } rows[] = {{0, 0, false}, {0, 300, false}, {1, 300, true}, {0, 1100, true}};
  start_fake("");
  set_list({u"D:\\video\\a.avi"});
  for (const Row& r : rows) {
    set_rules("1 done " + std::to_string(r.answer_ms) + "\n");
    {
      // Frames arrive on the animation thread, hence the lock; the inner block releases it before
      // the play starts a new thread.
      std::lock_guard lock(g_ui.mutex);
      g_ui.frames.clear();
    }
    ASSERT_EQ(player_video_play(window_, 0, r.now), 1);
    EXPECT_EQ(g_bCS_EndWaitingForStart.load(), 2u);  // the thread had ended
    std::vector<int> frames = g_ui.frames_seen();
    if (!r.frames) {
      EXPECT_TRUE(frames.empty()) << r.now << " " << r.answer_ms;
      continue;
    }
    // At least one drawn frame and the closing -1. A new frame number comes every second 100 ms
    // step, so the numbers run 0, 1, 2 without gaps or repeats.
    ASSERT_GE(frames.size(), 2u) << r.now << " " << r.answer_ms;
    EXPECT_EQ(frames.back(), -1);
    for (size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_EQ(frames[i], (int)i);
  }
}

// The device's tick starts 1000 ms before the 32-bit wrap.
class VideoClientNearWrap : public VideoClient {
 protected:
  // 4294966296 is 2^32 - 1000. The knob is set ahead of the base SetUp, so that the set-up already
  // runs on the shifted tick.
  void SetUp() override {
    ASSERT_EQ(board_knob_set("zarnof", "tick_start", "4294966296"), 0);
    VideoClient::SetUp();
  }
};

// The client compares elapsed time in 32 bits: posted at 4294966500 and answered at 204 gives 1000
// ms, well below 6500. A false time-out would have killed the server and cleared its pid, so the
// unchanged pid is checked too.
TEST_F(VideoClientNearWrap, PlayAnsweredAcrossTheWrapIsNoTimeout) {
  start_fake("1 done 1000\n");
  set_list({u"D:\\video\\a.avi"});
  int pid = g_iCS_Server_PID;
  ASSERT_GT(GetTickCount(), 0x80000000u);
  EXPECT_EQ(player_video_play(window_, 0, 1), 1);
  EXPECT_LT(GetTickCount(), 0x80000000u);  // the answer came after the wrap
  EXPECT_EQ(g_iCS_Server_PID, pid);
  EXPECT_TRUE(notices().empty());
}

TEST_F(VideoClientNearWrap, SeekHoldLastsAcrossTheWrap) {
  start_fake("");
  while (GetTickCount() > 0x80000000u && GetTickCount() < 0xFFFFFFFFu - 600) Sleep(5);
  // The loop above waits until about 600 ms before the wrap, so a hold of 1150 ms or more must
  // cross it. This makes sure that the wrap has not already passed.
  ASSERT_GT(GetTickCount(), 0x80000000u);
  // The fake answers a seek without moving the position, so 1234 shows again as soon as the hold
  // on 60000 ends.
  cs_store(g_pCS_VideoInfo->current_time, 1234);
  auto t0 = steady_clock::now();
  ASSERT_EQ(player_video_set_seek(60000), 1);
  while (player_video_get_current_time() == 60000 && ms_since(t0) < 3000) Sleep(5);
  long held = ms_since(t0);
  EXPECT_GE(held, 1150);
  EXPECT_LT(held, 1600);
  EXPECT_EQ(player_video_get_current_time(), 1234u);
}

TEST_F(VideoClient, HdmiModulesLoadOnceAndUnloadAtDeinit) {
  start_fake("");
  EXPECT_EQ(player_video_hdmi_open(), 1);
  EXPECT_EQ(player_video_hdmi_close(), 1);
  EXPECT_EQ(player_video_hdmi_open(), 1);
  EXPECT_EQ(test_shell_log(), "[0] insmod /lib/modules/hdmidrv.ko\n[0] insmod /lib/modules/hpd.ko\n");
  // Kept here because the deinit clears g_iCS_Server_PID once the server has answered EXIT.
  pid_t pid = g_iCS_Server_PID;
  player_video_deinit();
  EXPECT_TRUE(process_gone(pid));
  EXPECT_EQ(test_shell_log(),
            "[0] insmod /lib/modules/hdmidrv.ko\n[0] insmod /lib/modules/hpd.ko\n"
            "[0] rmmod /dev/hdmidrv\n[0] rmmod /dev/hpd\n");
  EXPECT_NE(hw_log().find("zar_cpu_ckc_set 2\nzar_bus_ckc_set 5\n"), std::string::npos);
}

// No server runs here: with no pid the timer skips its check for an ended server, and the test
// writes the output word itself. The enter and leave counts add up over the steps, and a step with
// an unchanged output records nothing.
TEST_F(VideoClient, TimerFollowsTheOutput) {
  ASSERT_TRUE(player_video_app_init());
  struct Step {
    uint32_t output;
    int enter, leave, task5;
    const char* infrared;  // the line recorded, or "" for none
  } steps[] = {
      {CS_OUTPUT_HDMI, 1, 0, ZAR_TASK_SUSPEND, "EnableInfrared 1\n"},
      {CS_OUTPUT_TV, 1, 1, ZAR_TASK_RESTART, "EnableInfrared 1\n"},
      {CS_OUTPUT_TV, 1, 1, ZAR_TASK_RESTART, ""},
      {CS_OUTPUT_LCD, 1, 1, ZAR_TASK_RESTART, "EnableInfrared 0\n"},
      {CS_OUTPUT_HDMI, 2, 1, ZAR_TASK_SUSPEND, "EnableInfrared 1\n"},
      {9, 2, 2, ZAR_TASK_RESTART, "EnableInfrared 0\n"},  // unknown: the LCD
  };
  size_t seen = 0;
  for (const Step& s : steps) {
    cs_store(g_pCS_VideoInfo->output, s.output);
    player_video_timer();
    EXPECT_EQ(g_ui.enter_hdmi.load(), s.enter) << s.output;
    EXPECT_EQ(g_ui.leave_hdmi.load(), s.leave) << s.output;
    EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_PLAYBACK), s.task5) << s.output;
    std::string log = hw_log();
    EXPECT_EQ(log.substr(seen), s.infrared) << s.output;
    seen = log.size();
  }
  EXPECT_TRUE(notices().empty());
}

TEST_F(VideoClient, PathThatDoesNotFitIsRefusedWithoutPosting) {
  start_fake("");
  // 3 + 4 x 200 + 3 separators + 4 for the extension makes 810 characters, more than the block's
  // path field takes. The item is refused before any play command is posted.
  std::u16string long_path = u"D:\\" + std::u16string(200, u'd') + u"\\" + std::u16string(200, u'e') + u"\\" +
                             std::u16string(200, u'f') + u"\\" + std::u16string(200, u'g') + u".avi";
  set_list({long_path});
  EXPECT_EQ(player_video_play(window_, 0, 0), 0);
  EXPECT_EQ(notices(), (std::vector<Notice>{{WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_PLAY_REFUSED}}));
  EXPECT_EQ(count_of(fake_log(), "\n1 "), 0u);
}

// Without the block player_video_start_server returns before it launches anything, so the pid
// stays 0, and both the command and the kill are turned down because of that.
TEST_F(VideoClient, FailuresOfTheBlockAndTheServerStart) {
  ASSERT_EQ(board_knob_set("zarnof", "shm_fail", "1"), 0);
  EXPECT_EQ(player_video_app_init(), 0);
  EXPECT_EQ(player_video_init(window_), 0);  // no block: no server starts
  EXPECT_EQ(g_iCS_Server_PID, 0);
  EXPECT_EQ(player_video_pause(), 0);
  EXPECT_EQ(player_video_end_server(1), 0);
}

TEST_F(VideoClient, ServerThatCannotStart) {
  ASSERT_TRUE(player_video_app_init());
  EXPECT_EQ(player_video_init(window_), 0);  // nothing at /nand1/programs/moviesrv
  EXPECT_EQ(g_iCS_Server_PID, 0);
  EXPECT_EQ(player_video_stop(), 0);
}

// The missing item is noticed before the animation thread or any command is started; the close
// request is the only effect.
TEST_F(VideoClient, PlayWithoutAnItemClosesTheWindow) {
  start_fake("");
  set_list({});
  EXPECT_EQ(player_video_play(window_, 0, 0), 0);
  EXPECT_EQ(notices(), (std::vector<Notice>{{WM_CLOSE, 0, 0}}));
}

}  // namespace
