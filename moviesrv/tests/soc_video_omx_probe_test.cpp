// The file probe over the codec kit: the stream checks in their order, the sequence-header
// test, and real files from the media fixture (what passes, what is refused, what is filled).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "cdk/cdk_detect.h"
#include "media_fixture.h"
#include "soc_video_omx.h"

namespace {

// Tests the file probe in three layers: the stream checks on made-up stream info, the
// sequence-header test on four bytes, and whole files through the codec kit. The fixture
// initialises the engine, takes the context pointer, puts its fields to their start values and
// then brings up the kit; TearDown undoes the kit before the engine. The first two layers need no
// fixture, because what they test gets its input through arguments. File tests read results from
// the shared context, so those that compare fields after several probes reset them in between.
class SocVideoProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT that fails here leaves SetUp at once, and the test body is then skipped, so ctx_
    // is read only after a successful initialise. GoogleTest still calls TearDown in that case.
    ASSERT_EQ(soc_video_omx_socdec_initialize(), 0);
    ctx_ = g_pOMX_Video_Dec_AppPriv;
    soc_video_omx_socdec_apppriv_init();
    ASSERT_EQ(soc_video_omx_socdec_cdk_init(), 0);
  }
  void TearDown() override {
    soc_video_omx_socdec_cdk_deinit();
    soc_video_omx_socdec_deinitialize();
  }
  int probe(const char* name) {
    std::string path = soc_test_media(name);
    // ASSERT cannot be used in a function that returns a value, so a missing fixture file is
    // recorded as a failure and the probe still runs on the empty path.
    EXPECT_FALSE(path.empty()) << name;
    return soc_video_omx_socdec_get_video_info(path.c_str());
  }
  OMX_Video_Dec_AppPriv* ctx_ = nullptr;
};

// Some rows break several rules at once, and the answer shows which check comes first. The row
// with codec -3, 4000x10 and no FourCC must answer the codec error; the AVI row with width 4000
// and no FourCC must answer the size error. The size rows sit on both sides of each limit: 48 to
// 1920 wide, 32 to 1088 high.
TEST(SocVideoProbeChecks, StreamChecksInTheirOrder) {
  struct {
    const char* what;
    int container, video, audio, width, height;
    uint32_t fourcc;
    uint32_t result;
    int audio_after, no_audio;
  } const cases[] = {
      {"largest picture", CONTAINER_TYPE_MP4, STD_H264, 3, 1920, 1088, 1, 0, 3, 0},
      {"smallest picture", CONTAINER_TYPE_MP4, STD_H264, 3, 48, 32, 1, 0, 3, 0},
      {"too wide", CONTAINER_TYPE_MP4, STD_H264, 3, 1921, 1080, 1, SOC_VIDEO_ERROR_SIZE, 3, 0},
      {"too high", CONTAINER_TYPE_MP4, STD_H264, 3, 1920, 1089, 1, SOC_VIDEO_ERROR_SIZE, 3, 0},
      {"too narrow", CONTAINER_TYPE_MP4, STD_H264, 3, 47, 100, 1, SOC_VIDEO_ERROR_SIZE, 3, 0},
      {"too low", CONTAINER_TYPE_MP4, STD_H264, 3, 100, 31, 1, SOC_VIDEO_ERROR_SIZE, 3, 0},
      {"video codec first", CONTAINER_TYPE_MPG, -3, 3, 4000, 10, 0, SOC_VIDEO_ERROR_VIDEO_CODEC, 3, 0},
      {"program stream of MPEG-4", CONTAINER_TYPE_MPG, STD_MPEG4, 3, 320, 240, 1, SOC_VIDEO_ERROR_MPG_VIDEO, 3, 0},
      {"program stream of MPEG-2", CONTAINER_TYPE_MPG, STD_MPEG2, 3, 320, 240, 1, 0, 3, 0},
      {"size before FourCC", CONTAINER_TYPE_AVI, STD_MPEG4, 3, 4000, 240, 0, SOC_VIDEO_ERROR_SIZE, 3, 0},
      {"no FourCC", CONTAINER_TYPE_AVI, STD_MPEG4, 3, 320, 240, 0, SOC_VIDEO_ERROR_NO_FOURCC, 3, 0},
      {"unsupported audio plays silent", CONTAINER_TYPE_MKV, STD_H264, -4, 320, 240, 1, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cdmx_info_t info{};
    info.width = c.width;
    info.height = c.height;
    info.video_fourcc = c.fourcc;
    // no_audio starts at -1, a value no row expects, so a match proves that the check wrote it.
    int audio = c.audio, no_audio = -1;
    EXPECT_EQ((uint32_t)soc_video_omx_check_stream(&info, c.container, c.video, &audio, &no_audio), c.result);
    // Only a refused video codec leaves the audio results uncompared. The other refusals still
    // expect them filled, so the audio decision has to be made before the size, program-stream and
    // FourCC checks can return.
    if (c.result == SOC_VIDEO_ERROR_VIDEO_CODEC) continue;
    EXPECT_EQ(audio, c.audio_after);
    EXPECT_EQ(no_audio, c.no_audio);
  }
}

// For H.264 the low five bits of the fourth byte decide: 0x67 and 0x27 both give 7, a sequence
// parameter set, while 0x68 gives 8 and 0x65 gives 5. The code must also belong to the codec asked
// for, so 0xB3 counts for MPEG-2 but not for MPEG-4. RV passes without any start code.
TEST(SocVideoProbeChecks, SequenceHeaderStartCodes) {
  struct {
    uint8_t b[4];
    int codec;
    bool found;
  } const cases[] = {
      {{0, 0, 1, 0x67}, STD_H264, true},   {{0, 0, 1, 0x27}, STD_H264, true},  // nal_ref_idc does not matter
      {{0, 0, 1, 0x68}, STD_H264, false},  {{0, 0, 1, 0x65}, STD_H264, false},
      {{0, 1, 1, 0x67}, STD_H264, false},  {{0, 0, 1, 0xB3}, STD_MPEG2, true},
      {{0, 0, 1, 0xB5}, STD_MPEG2, false}, {{0, 0, 1, 0x0F}, STD_VC1, true},
      {{0, 0, 1, 0x0D}, STD_VC1, false},   {{9, 9, 9, 9}, STD_RV, true},
      {{0, 0, 1, 0xB3}, STD_MPEG4, false},
  };
  // The int cast makes a failure print the byte as a number; a uint8_t would be streamed as a
  // character.
  for (const auto& c : cases) EXPECT_EQ(find_seq_header(c.b, c.codec) != 0, c.found) << c.codec << " " << int(c.b[3]);
}

TEST_F(SocVideoProbe, PlayableFilesFillTheMediaFields) {
  ASSERT_EQ(probe("h264_aac.mp4"), 0);
  EXPECT_EQ(ctx_->container, CONTAINER_TYPE_MP4);
  EXPECT_EQ(ctx_->video_codec, STD_H264);
  EXPECT_EQ(ctx_->width, 176u);
  EXPECT_EQ(ctx_->height, 144u);
  // Container durations are rarely exact, so anything from 1900 to 2100 passes.
  EXPECT_NEAR(ctx_->duration, 2000u, 100u);
  EXPECT_EQ(ctx_->sample_rate, 44100u);
  EXPECT_EQ(ctx_->no_audio, 0);
  EXPECT_EQ(ctx_->seekable, 1);
  EXPECT_GT(ctx_->last_key_time, 0u);

  for (const char* name : {"mpeg4_mp3.mp4", "xvid_mp3.avi", "h264_aac.mkv", "flv1_mp3.flv"}) {
    SCOPED_TRACE(name);
    // All four files expect width 176, so a width left over from the file before would match just
    // as well without this reset.
    soc_video_omx_socdec_apppriv_init();
    EXPECT_EQ(probe(name), 0);
    EXPECT_EQ(ctx_->width, 176u);
    // Codec numbers below zero mean unsupported, like the -3 and -4 in the stream-check table.
    EXPECT_GE(ctx_->video_codec, 0);
    EXPECT_GE(ctx_->audio_codec, 0);
  }
}

TEST_F(SocVideoProbe, SeekabilityAndSilentFiles) {
  struct {
    const char* name;
    int seekable, no_audio;
  } const cases[] = {
      {"h264_onekey.mp4", 0, 0},  // one key frame: nowhere to seek to
      {"h264_video.mp4", 0, 1},   // a file without sound is never seekable
      {"h264_opus.mkv", 0, 1},    // sound the kit cannot decode: plays silent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    soc_video_omx_socdec_apppriv_init();
    ASSERT_EQ(probe(c.name), 0);
    EXPECT_EQ(ctx_->seekable, c.seekable);
    EXPECT_EQ(ctx_->no_audio, c.no_audio);
    // Both kinds of silent file end with audio codec 1, the same value that the stream check puts
    // in place of an unsupported -4.
    if (c.no_audio) {
      EXPECT_EQ(ctx_->audio_codec, 1);
    }
  }
}

TEST_F(SocVideoProbe, RefusedFiles) {
  EXPECT_EQ((uint32_t)soc_video_omx_socdec_get_video_info(""), SOC_VIDEO_ERROR_CONTAINER);
  std::string missing = std::string(board_root()) + "/nand1/none.mp4";
  EXPECT_EQ((uint32_t)soc_video_omx_socdec_get_video_info(missing.c_str()), SOC_VIDEO_ERROR_CONTAINER);
  // Only the width is out of range: 1922 is over 1920, while 64 is an allowed height.
  EXPECT_EQ((uint32_t)probe("mpeg4_1922x64.mp4"), SOC_VIDEO_ERROR_SIZE);

  // The head of a real file only: the container opens or not, it never passes as playable.
  std::string whole = soc_test_media("h264_aac.mp4");
  FILE* in = fopen(whole.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string head(4096, '\0');
  // Shrinks the buffer to the bytes really read, so a short read adds no zero padding to the cut
  // file.
  head.resize(fread(head.data(), 1, head.size(), in));
  fclose(in);
  std::string cut = std::string(board_root()) + "/cut.mp4";
  FILE* out = fopen(cut.c_str(), "wb");
  fwrite(head.data(), 1, head.size(), out);
  // Closing flushes the stdio buffer; the probe opens the file by path and could otherwise find it
  // incomplete.
  fclose(out);
  uint32_t r = (uint32_t)soc_video_omx_socdec_get_video_info(cut.c_str());
  EXPECT_TRUE(r == SOC_VIDEO_ERROR_DMX_OPEN || r == SOC_VIDEO_ERROR_DMX_INFO || r == SOC_VIDEO_ERROR_NO_FRAME) << std::hex << r;
  // Nothing is left open: the next probe of a good file passes.
  soc_video_omx_socdec_apppriv_init();
  EXPECT_EQ(probe("h264_aac.mp4"), 0);
}

}  // namespace
