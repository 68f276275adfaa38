// Codecs that only some samples can be made for (ffmpeg encodes no VC-1 and no RealVideo 8/9/10;
// AMR comes from the AMR libraries): each file through the server to the panel and the card,
// and whether its picture and its sound come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "cs_front_end.h"
#include "media_fixture.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace {

struct codec_case {
  const char* file;
  bool picture;  // the panel shows the video
  bool sound;    // the card plays the sound
};

// Pixels of the panel brighter than the black around a picture.
size_t lit_pixels() {
  uint32_t w = 0, h = 0;
  if (!board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h)) return 0;
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h)) return 0;
  size_t lit = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) lit += rgb[i] > 40 || rgb[i + 1] > 40 || rgb[i + 2] > 40;
  return lit;
}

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
    picture = test_within(1500, [] { return lit_pixels() > 1000; });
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
                           std::string n = i.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
