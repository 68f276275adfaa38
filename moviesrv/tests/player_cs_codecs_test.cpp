// Codecs that only some samples can be made for (ffmpeg encodes no VC-1 and no RealVideo 8/9/10;
// AMR comes from the AMR libraries): each file through the server to the panel and the card,
// and whether its picture and its sound come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "cs_front_end.h"
#include "cs_panel.h"
#include "media_fixture.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

struct codec_case {
  const char* file;
  bool picture;  // the panel shows the video
  bool sound;    // the card plays the sound
};

size_t played_bytes(const std::string& recording) {
  size_t bytes = 0;
  for (const sound_segment& s : sound_record_read(recording)) bytes += s.data.size();
  return bytes;
}

class PlayerCsCodecs : public ::testing::TestWithParam<codec_case> {};

TEST_P(PlayerCsCodecs, PictureAndSoundComeOutWhereTheCodecIsTheDevices) {
  const codec_case& c = GetParam();
  std::string file = test_media_on_device(c.file);
  ASSERT_FALSE(file.empty());
  std::string recording = sound_record_begin();
  CsFrontEnd fe;
  fe.start(std::string(board_root()) + "/moviesrv.log");
  CS_VideoInfo& info = fe.info();
  uint32_t played = fe.post(CS_CMD_PLAY, 0, file.c_str(), 10000);
  bool picture = false;
  if (played == CS_EXE_DONE) {
    picture = test_within(1500, [] { return cs_lit_pixels() > 1000; });
    test_within(4000, [&] { return cs_load(info.end_of_file) == 1; });
  }
  // Half a second of 16-bit stereo at the card's rate (8 kHz mono sound is widened by the sink).
  bool sound = played_bytes(recording) > 8000u * 4 / 2;
  EXPECT_EQ(picture, c.picture) << fe.log();
  EXPECT_EQ(sound, c.sound) << played_bytes(recording) << " bytes played";
  fe.post(CS_CMD_STOP, 0, nullptr, 15000);
  EXPECT_EQ(fe.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(fe.reap(), 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, PlayerCsCodecs,
                         // RealVideo 1 and 2 are not among the device's codecs (its RealVideo is 8,
                         // 9 and 10): the play is refused, sound and all.
                         ::testing::Values(codec_case{"rv10_ac3.rm", false, false}, codec_case{"rv20_ac3.rm", false, false},
                                           codec_case{"h263_amrnb.3gp", true, true},
                                           codec_case{"h263_amrwb.3gp", true, true},
                                           codec_case{"wmv2_wma.asf", true, true}),
                         [](const testing::TestParamInfo<codec_case>& i) {
                           return test_param_name(i.param.file);
                         });

}  // namespace
