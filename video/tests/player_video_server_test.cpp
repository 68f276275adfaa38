// The client against the real playback server: commands answered, the kill and restart of a
// server that hangs or dies on a command, and a server that ends on its own while it plays.
#include <chrono>
#include <cstdlib>

#include "board/board_knob.h"
#include "test_support.h"
#include "player_video_fixture.h"

namespace {

using std::chrono::steady_clock;

long ms_since(steady_clock::time_point t) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - t).count();
}

TEST_F(VideoClient, CommandsAnsweredByTheServer) {
  use_real();
  ASSERT_TRUE(player_video_app_init());
  ASSERT_TRUE(player_video_init(window_));
  EXPECT_GT(g_iCS_Server_PID, 0);
  set_list({u"D:\\video\\a.avi"});

  EXPECT_EQ(player_video_play(window_, 0, 0), 0);  // the closed engine refuses every file
  EXPECT_EQ(notices(), (std::vector<Notice>{{WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_PLAY_REFUSED}}));
  EXPECT_EQ(player_video_pause(), 0);  // answered failed: nothing plays
  EXPECT_EQ(player_video_resume(), 1);
  EXPECT_EQ(player_video_set_seek(5000), 1);
  EXPECT_EQ(player_video_set_volume(150), 1);
  EXPECT_EQ(cs_load(g_pCS_VideoInfo->user_volume), 100u);
  EXPECT_EQ(player_video_set_screen_mode(CS_SCREEN_FULL), 1);
  EXPECT_EQ(player_video_get_screen_mode(), CS_SCREEN_FULL);
  EXPECT_EQ(player_video_stop(), 1);
  EXPECT_EQ(player_video_get_output_mode(), CS_OUTPUT_LCD);
  EXPECT_TRUE(notices().empty());

  pid_t pid = g_iCS_Server_PID;
  auto t0 = steady_clock::now();
  player_video_deinit();  // exit answered done, then this very child is reaped
  EXPECT_LT(ms_since(t0), 3000);
  EXPECT_EQ(g_iCS_Server_PID, 0);
  EXPECT_TRUE(process_gone(pid));
}

// A server that takes a command and then hangs or dies: a hanging one is killed and reaped
// after the command's time-out, one that died is seen at once; either way the window is told,
// restarts the server and plays again.
TEST_F(VideoClient, StuckServerIsKilledAndRestarted) {
  for (const char* knob : {"hang", "die"}) {
    SCOPED_TRACE(knob);
    bool dies = knob[0] == 'd';
    use_real();
    ASSERT_EQ(board_knob_set("moviesrv", knob, "3"), 0);  // the pause
    ASSERT_TRUE(player_video_app_init());
    ASSERT_TRUE(player_video_init(window_));
    set_list({u"D:\\video\\a.avi"});
    pid_t stuck = g_iCS_Server_PID;

    auto t0 = steady_clock::now();
    EXPECT_EQ(player_video_pause(), 0);
    long took = ms_since(t0);
    EXPECT_GE(took, dies ? 0 : 5000);
    EXPECT_LT(took, dies ? 1000 : 6500);
    EXPECT_EQ(g_iCS_Server_PID, 0);
    EXPECT_TRUE(process_gone(stuck));
    EXPECT_EQ(notices(), (std::vector<Notice>{{WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_CMD_TIMEOUT}}));

    // The window's answer to that notice: a new server, then the item again.
    ASSERT_TRUE(player_video_init(window_));
    EXPECT_GT(g_iCS_Server_PID, 0);
    EXPECT_NE(g_iCS_Server_PID, stuck);
    EXPECT_EQ(player_video_play(window_, 0, 0), 0);  // answered (failed) by the new server
    EXPECT_EQ(notices(), (std::vector<Notice>{{WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_PLAY_REFUSED}}));
    board_knob_clear("moviesrv", knob);
    pid_t fresh = g_iCS_Server_PID;
    player_video_deinit();
    EXPECT_TRUE(process_gone(fresh));
    player_video_app_deinit();
  }
}

// A server that ends on its own while it plays is seen by the 400 ms step: no server any more,
// the restart notice, this very child reaped (never signalled). Servers that end soon after
// each of three restarts in a row give the item up, once.
TEST_F(VideoClient, ServerThatEndsIsSeenAtOnceAndARepeatedEndGivesUp) {
  use_real();
  std::string file = test_media_on_device("h264_aac_640x480.mp4");
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(board_knob_set("moviesrv", "die_ms", "300"), 0);
  ASSERT_TRUE(player_video_app_init());
  set_list({u"D:\\h264_aac_640x480.mp4"});
  for (int end = 1; end <= 4; ++end) {
    SCOPED_TRACE(end);
    ASSERT_TRUE(player_video_init(window_));
    pid_t pid = g_iCS_Server_PID;
    ASSERT_EQ(player_video_play(window_, 0, 0), 1);
    auto t0 = steady_clock::now();
    ASSERT_TRUE(test_within(3000, [] {
      player_video_timer();
      return g_iCS_Server_PID == 0;
    }, 400));
    EXPECT_LT(ms_since(t0), 1500);
    EXPECT_TRUE(process_gone(pid));
    EXPECT_EQ(notices(), (std::vector<Notice>{{WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_CMD_TIMEOUT}}));
    // The first end and the ends of the first two restarts are restarted again.
    EXPECT_EQ(player_video_server_gives_up(), end == 4);
  }
  EXPECT_FALSE(player_video_server_gives_up());  // counted afresh for the next item
  board_knob_clear("moviesrv", "die_ms");
}

TEST_F(VideoClient, UnansweredStopKillsAndPostsNothing) {
  use_real();
  ASSERT_EQ(board_knob_set("moviesrv", "hang", "2"), 0);
  ASSERT_TRUE(player_video_app_init());
  ASSERT_TRUE(player_video_init(window_));
  pid_t stuck = g_iCS_Server_PID;
  EXPECT_EQ(player_video_stop(), 0);
  EXPECT_EQ(g_iCS_Server_PID, 0);
  EXPECT_TRUE(process_gone(stuck));
  EXPECT_TRUE(notices().empty());
}

}  // namespace
