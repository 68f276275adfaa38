// The server playing real files through the shared block: picture on the composed panel,
// sound on the recording card, times and size in the status record, pause, resume, the end of
// the file, and a broken file answered failed with the next play working.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "cs_front_end.h"
#include "cs_panel.h"
#include "media_fixture.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

size_t lit_pixels() { return cs_lit_pixels(); }

TEST(PlayerCsPlay, PlaysPausesResumesAndEnds) {
  std::string file = test_media_on_device("h264_aac_640x480.mp4");
  ASSERT_FALSE(file.empty());
  std::string recording = sound_record_begin();
  CsFrontEnd fe;
  fe.start(std::string(board_root()) + "/moviesrv.log");
  CS_VideoInfo& info = fe.info();
  ASSERT_EQ(fe.post(CS_CMD_PLAY, 0, file.c_str(), 10000), CS_EXE_DONE) << fe.log();
  EXPECT_EQ(cs_load(info.player_state), CS_STATE_PLAYING);
  EXPECT_EQ(cs_load(info.media_info[CS_MEDIA_WIDTH]), 640u);
  EXPECT_EQ(cs_load(info.media_info[CS_MEDIA_HEIGHT]), 480u);
  ASSERT_TRUE(test_within(2000, [&] { return cs_load(info.current_time) > 200; })) << fe.log();
  EXPECT_NEAR(cs_load(info.total_time), 4000u, 100u);
  EXPECT_GT(lit_pixels(), 1000u);

  // The screen mode reaches the renderer: the whole panel is picture in FULL, not in FIT.
  size_t fit = lit_pixels();
  ASSERT_EQ(fe.post(CS_CMD_SET_SCREEN_MODE, CS_SCREEN_FULL), CS_EXE_DONE);
  EXPECT_TRUE(test_within(1000, [&] { return lit_pixels() > fit + 20000; })) << fit << " " << lit_pixels();
  ASSERT_EQ(fe.post(CS_CMD_SET_SCREEN_MODE, CS_SCREEN_FIT), CS_EXE_DONE);
  EXPECT_TRUE(test_within(1000, [&] { return lit_pixels() < fit + 10000; }));
  // A seek while playing goes on from the target.
  ASSERT_EQ(fe.post(CS_CMD_SEEK, 1000), CS_EXE_DONE);
  EXPECT_TRUE(test_within(1000, [&] { return cs_load(info.current_time) >= 1000; })) << cs_load(info.current_time);

  ASSERT_EQ(fe.post(CS_CMD_PAUSE), CS_EXE_DONE);
  // Frames already in the tunnels are still shown; then the time stands.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  uint32_t paused_at = cs_load(info.current_time);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(cs_load(info.current_time), paused_at);
  EXPECT_EQ(cs_load(info.player_state), CS_STATE_PAUSED);
  // A seek while paused shows one picture near the target and stays paused.
  ASSERT_EQ(fe.post(CS_CMD_SEEK, 3000), CS_EXE_DONE);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  uint32_t seek_at = cs_load(info.current_time);
  EXPECT_NEAR(seek_at, 3000u, 250u);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(cs_load(info.current_time), seek_at);
  EXPECT_EQ(cs_load(info.player_state), CS_STATE_PAUSED);
  ASSERT_EQ(fe.post(CS_CMD_RESUME), CS_EXE_DONE);
  EXPECT_TRUE(test_within(1500, [&] { return cs_load(info.current_time) > seek_at + 200 || cs_load(info.end_of_file); }));

  ASSERT_TRUE(test_within(5000, [&] { return cs_load(info.end_of_file) == 1; })) << fe.log();
  auto segs = sound_record_read(recording);
  ASSERT_FALSE(segs.empty());
  EXPECT_GT(segs[0].data.size(), 44100u * 4);  // more than a second of stereo sound

  ASSERT_EQ(fe.post(CS_CMD_STOP, 0, nullptr, 15000), CS_EXE_DONE);
  EXPECT_EQ(fe.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(fe.reap(), 0);
}

// A stop takes the graph down at once wherever playing stands: mid-file, paused, and after both
// streams ended (their decoders wait for the headers the demuxer keeps once its ports ended).
TEST(PlayerCsPlay, StopAnswersQuicklyMidFilePausedAndAtTheEnd) {
  std::string file = test_media_on_device("h264_aac_640x480.mp4");
  ASSERT_FALSE(file.empty());
  sound_record_begin();
  CsFrontEnd fe;
  fe.start(std::string(board_root()) + "/moviesrv.log");
  CS_VideoInfo& info = fe.info();
  for (const char* when : {"playing", "paused", "ended"}) {
    SCOPED_TRACE(when);
    ASSERT_EQ(fe.post(CS_CMD_PLAY, 0, file.c_str(), 10000), CS_EXE_DONE) << fe.log();
    ASSERT_TRUE(test_within(2000, [&] { return cs_load(info.current_time) > 200; })) << fe.log();
    if (when[0] == 'p' && when[1] == 'a') {
      ASSERT_EQ(fe.post(CS_CMD_PAUSE), CS_EXE_DONE);
    }
    if (when[0] == 'e') {
      ASSERT_TRUE(test_within(8000, [&] { return cs_load(info.end_of_file) == 1; })) << fe.log();
    }
    ASSERT_EQ(fe.post(CS_CMD_STOP, 0, nullptr, 15000), CS_EXE_DONE) << fe.log();
    EXPECT_LT(fe.answered_ms(), 2000) << fe.log();
  }
  EXPECT_EQ(fe.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(fe.reap(), 0);
}

TEST(PlayerCsPlay, BrokenFileFailsAndTheNextPlayWorks) {
  std::string cut = test_media_on_device("h264_aac.mp4", 4096);
  std::string good = test_media_on_device("h264_aac.mp4");
  CsFrontEnd fe;
  fe.start(std::string(board_root()) + "/moviesrv.log");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fe.post(CS_CMD_PLAY, 0, cut.c_str(), 10000), CS_EXE_FAILED);
    EXPECT_EQ(fe.post(CS_CMD_PLAY, 0, "/nand2/none.mp4", 10000), CS_EXE_FAILED);
    ASSERT_EQ(fe.post(CS_CMD_PLAY, 0, good.c_str(), 10000), CS_EXE_DONE) << fe.log();
    ASSERT_EQ(fe.post(CS_CMD_STOP, 0, nullptr, 10000), CS_EXE_DONE);
  }
  EXPECT_EQ(fe.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(fe.reap(), 0);
}

}  // namespace
