// Seeks back and forth, playing and paused, in each container: within a second of the answer
// the panel shows the picture of the new position and the status record reports its time.
// The samples step their grey every second, so the panel tells which second is shown.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "cs_front_end.h"
#include "media_fixture.h"
#include "panel_probe.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

int shown_second() { return panel_shown_second(); }

struct seek_step {
  uint32_t command;  // CS_CMD_SEEK, or a pause or resume before the next seek
  uint32_t target_ms;
};

// Forward and back while playing, then from the pause, then playing again.
constexpr seek_step conSteps[] = {
    {CS_CMD_SEEK, 9000}, {CS_CMD_SEEK, 2000}, {CS_CMD_SEEK, 7000}, {CS_CMD_SEEK, 3000}, {CS_CMD_PAUSE, 0},
    {CS_CMD_SEEK, 1000}, {CS_CMD_SEEK, 8000}, {CS_CMD_SEEK, 4000}, {CS_CMD_RESUME, 0}, {CS_CMD_SEEK, 10000},
    {CS_CMD_SEEK, 5000},
};

struct seek_case {
  const char* file;
  // A paused step of a stream with reordered frames (H.264 with B-frames) leaves its picture in
  // the decoder until the next frame comes: the pause checks only the time there.
  bool paused_picture;
};

class PlayerCsSeek : public ::testing::TestWithParam<seek_case> {};

TEST_P(PlayerCsSeek, NewPositionsPictureAndTimeWithinASecond) {
  const seek_case& c = GetParam();
  std::string file = test_media_on_device(c.file);
  ASSERT_FALSE(file.empty());
  sound_record_begin();
  CsFrontEnd fe;
  fe.start(std::string(board_root()) + "/moviesrv.log");
  CS_VideoInfo& info = fe.info();
  ASSERT_EQ(fe.post(CS_CMD_PLAY, 0, file.c_str(), 10000), CS_EXE_DONE) << fe.log();
  ASSERT_TRUE(test_within(3000, [&] { return cs_load(info.current_time) > 300; })) << fe.log();
  bool paused = false;
  for (const seek_step& s : conSteps) {
    if (s.command != CS_CMD_SEEK) {
      ASSERT_EQ(fe.post(s.command), CS_EXE_DONE);
      paused = s.command == CS_CMD_PAUSE;
      continue;
    }
    SCOPED_TRACE(testing::Message() << (paused ? "paused" : "playing") << ", seek to " << s.target_ms);
    ASSERT_EQ(fe.post(CS_CMD_SEEK, s.target_ms), CS_EXE_DONE);
    const int second = int(s.target_ms / 1000);
    // Playing, the picture may have moved on by the time it is looked at.
    auto near = [&](int shown) { return shown == second || (!paused && shown == second + 1); };
    if (!paused || c.paused_picture) {
      EXPECT_TRUE(test_within(1000, [&] { return near(shown_second()); })) << "shown second " << shown_second();
    }
    EXPECT_TRUE(test_within(1000, [&] {
      uint32_t t = cs_load(info.current_time);
      return t + 300 >= s.target_ms && t <= s.target_ms + 1300;
    })) << "reported " << cs_load(info.current_time);
    if (!paused) {
      // And it plays on from there.
      EXPECT_TRUE(test_within(2500, [&] { return shown_second() == second + 1; })) << "shown " << shown_second();
    }
  }
  ASSERT_EQ(fe.post(CS_CMD_STOP, 0, nullptr, 15000), CS_EXE_DONE);
  EXPECT_EQ(fe.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(fe.reap(), 0);
}

INSTANTIATE_TEST_SUITE_P(Containers, PlayerCsSeek,
                         ::testing::Values(seek_case{"seek_h264.mp4", false}, seek_case{"seek_h264.mkv", false},
                                           seek_case{"seek_mpeg4.avi", true}, seek_case{"seek_mpeg2.ts", true},
                                           seek_case{"seek_flv1.flv", true}),
                         [](const testing::TestParamInfo<seek_case>& i) {
                           std::string n = i.param.file;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
