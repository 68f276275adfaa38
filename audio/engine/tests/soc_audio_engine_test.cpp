// The playback engine over generated music files into the recording test card: each codec
// plays to its end with one end-of-track report, files it cannot play fail the open with
// nothing left behind, and positions move as the player asks.
#include "soc_audio_omx_socdec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <ostream>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board_mem.h"
#include "cdk/cdk_core.h"
#include "cdk_test_service.h"
#include "omx_deq_component.h"
#include "sound/sound.h"
#include "soc_audio_spdif_mode.h"
#include "sound_fixture.h"
#include "test_support.h"

std::atomic<int> g_ends{0};
std::atomic<uint32_t> g_end_code{0xFFFFFFFF};

// The player's end-of-track entry: counted.
void consel_audio_onplayend(void*, uint32_t code, OMX_Audio_Dec_AppPriv*) {
  g_end_code = code;
  ++g_ends;
}

namespace {

int g_player;  // the player object the engine hands back

class MusicEngine : public ::testing::Test {
 protected:
  void SetUp() override { soc_audio_omx_socdec_init(&g_player); }
  void TearDown() override {
    soc_audio_omx_socdec_deinit();
    g_soc_audio_dec_contents = &AUDIO_DEC_Contents;
  }
  // The file copied into the device root and opened.
  uint32_t open(const char* name) {
    std::string path = test_media_on_device(name);
    EXPECT_FALSE(path.empty()) << name;
    EXPECT_GT(soc_audio_omx_socdec_set_filepath(path.c_str()), 0);
    return soc_audio_omx_socdec_open(0);
  }
  bool wait_end(int ms) { return test_within(ms, [] { return g_ends.load() > 0; }); }
  bool wait_time(uint32_t at_least, int ms) {
    return test_within(ms, [&] { return soc_audio_omx_socdec_get_current_time() >= at_least; }, 20);
  }
};

struct Row {
  const char* file;
  int32_t codec;
  unsigned rate, channels;  // as played: the decoder's PCM is stereo
};

// Test names stay the same from build to build.
void PrintTo(const Row& r, std::ostream* os) { *os << r.file; }

class MusicEngineCodecs : public MusicEngine, public ::testing::WithParamInterface<Row> {};

TEST_P(MusicEngineCodecs, PlaysToTheEndWithOneEndReport) {
  setenv(SOUND_NO_PACE_ENV, "1", 1);
  const Row& row = GetParam();
  std::string rec = sound_record_begin();
  ASSERT_EQ(open(row.file), 0u);
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_IDLE);
  EXPECT_EQ(g_pOMX_Audio_Dec_AppPriv->codec, row.codec);
  EXPECT_NEAR(double(soc_audio_omx_socdec_get_total_time()), 2000, 150);
  ASSERT_EQ(soc_audio_omx_socdec_play(0), 0u);
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_EXECUTING);
  ASSERT_TRUE(wait_end(10000));
  usleep(300000);  // the demuxer repeats its end every 10 ms meanwhile
  EXPECT_EQ(g_ends.load(), 1);
  EXPECT_EQ(g_end_code.load(), 0u);
  soc_audio_omx_socdec_stop();
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_NONE);
  size_t frames = 0;
  std::vector<sound_segment> segs = sound_record_read(rec);
  ASSERT_FALSE(segs.empty());
  const sound_segment& last = segs.back();
  EXPECT_EQ(last.rate, row.rate);
  EXPECT_EQ(last.channels, row.channels);
  for (const sound_segment& s : segs)
    if (s.rate && s.channels) frames += s.data.size() / (2 * s.channels);
  EXPECT_NEAR(double(frames) / row.rate, 2.0, 0.2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MusicEngineCodecs,
    ::testing::Values(Row{"tone.mp3", 1, 44100, 2}, Row{"tone.mp2", 10, 44100, 2}, Row{"tone.aac", 6, 44100, 2},
                      Row{"tone.m4a", 6, 44100, 2}, Row{"tone.flac", 12, 44100, 2},
                      Row{"tone_48000.flac", 12, 48000, 2}, Row{"tone.wav", 2, 44100, 2},
                      Row{"tone_8000_mono.wav", 2, 8000, 2}, Row{"tone.ogg", 5, 44100, 2},
                      Row{"tone.wma", 4, 44100, 2}, Row{"tone.ape", 11, 44100, 2},
                      Row{"tone_mono.ape", 11, 44100, 2}),
    [](const auto& info) { return cdk_test_case_name(info.param.file); });

// An equaliser that takes every command but never reaches Idle.
OMX_ERRORTYPE (*g_deq_send)(OMX_HANDLETYPE, OMX_COMMANDTYPE, OMX_U32, OMX_PTR);
OMX_ERRORTYPE send_without_idle(OMX_HANDLETYPE c, OMX_COMMANDTYPE cmd, OMX_U32 param, OMX_PTR data) {
  if (cmd == OMX_CommandStateSet && param == OMX_StateIdle) return OMX_ErrorNone;
  return g_deq_send(c, cmd, param, data);
}
OMX_ERRORTYPE deq_never_idle(OMX_COMPONENTTYPE* c) {
  OMX_ERRORTYPE r = omx_deq_component_Init(c);
  g_deq_send = c->SendCommand;
  c->SendCommand = send_without_idle;
  return r;
}
OMX_ERRORTYPE init_fails(OMX_COMPONENTTYPE*) { return OMX_ErrorUndefined; }

soc_audio_component_table table_with_eq(omx_client_init_fn eq) {
  soc_audio_component_table t = AUDIO_DEC_Contents;
  for (soc_audio_component_entry& e : t.entries)
    if (e.role == SOC_AUDIO_ROLE_EQ) e.init = eq;
  return t;
}

// Output mode 2 in the output block: the decoder's PCM also goes through the S/PDIF thread to
// the S/PDIF device; the thread ends with the stop.
TEST_F(MusicEngine, OutputModeTwoPlaysTheTrackOnTheSpdifDeviceToo) {
  setenv(SOUND_NO_PACE_ENV, "1", 1);
  ConselScreenCtl block{};
  block.audio_output = 2;
  pconsel_screen_ctl = &block;
  std::string rec = sound_record_begin();
  ASSERT_EQ(open("tone.mp3"), 0u);
  ASSERT_EQ(soc_audio_omx_socdec_play(0), 0u);
  ASSERT_TRUE(wait_end(10000));
  soc_audio_omx_socdec_stop();
  pconsel_screen_ctl = nullptr;
  size_t bytes = 0;
  for (const sound_segment& s : sound_record_read(rec + ".soc_spdif")) {
    EXPECT_EQ(s.rate, 44100u);
    bytes += s.data.size();
  }
  EXPECT_NEAR(double(bytes) / (44100 * 4), 2.0, 0.2);
}

TEST_F(MusicEngine, FilesItCannotPlayFailTheOpenWithNothingLeft) {
  ASSERT_TRUE(test_write_file("/nand2/empty.mp3", ""));
  struct Case {
    const char* file;
    uint32_t code;
  };
  for (Case c : {Case{"/nand2/empty.mp3", SOC_AUDIO_ERROR_FILE}, Case{"/nand2/missing.mp3", SOC_AUDIO_ERROR_FILE},
                 Case{"wmv2_wma.asf", SOC_AUDIO_ERROR_CONTENT}, Case{"tone.ac3", SOC_AUDIO_ERROR_CONTENT}}) {
    // The kit's plain-audio front takes the AC-3 file for ADTS: the demuxer then refuses it at
    // Idle, so that open fails a step later.
    const bool ac3 = std::string(c.file) == "tone.ac3";
    std::string path = c.file[0] == '/' ? c.file : test_media_on_device(c.file);
    ASSERT_GT(soc_audio_omx_socdec_set_filepath(path.c_str()), 0);
    const uint32_t r = soc_audio_omx_socdec_open(0);
    EXPECT_TRUE(r == c.code || (ac3 && r == SOC_AUDIO_ERROR_IDLE)) << c.file << " 0x" << std::hex << r;
    EXPECT_EQ(soc_audio_omx_socdec_get_error(), r);
    EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_NONE);
    EXPECT_EQ(g_pOMX_Audio_Dec_AppPriv->cdk_handle, nullptr) << c.file;
    for (OMX_HANDLETYPE h : g_pOMX_Audio_Dec_AppPriv->handle) EXPECT_EQ(h, nullptr);
  }
}

TEST_F(MusicEngine, AFailingComponentFailsTheOpenAndFreesTheGraph) {
  struct Case {
    omx_client_init_fn eq;
    uint32_t code;
  };
  for (Case c : {Case{init_fails, uint32_t(OMX_ErrorComponentNotFound)}, Case{deq_never_idle, SOC_AUDIO_ERROR_IDLE}}) {
    static soc_audio_component_table table;
    table = table_with_eq(c.eq);
    g_soc_audio_dec_contents = &table;
    EXPECT_EQ(open("tone.mp3"), c.code);
    EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_NONE);
    EXPECT_EQ(g_pOMX_Audio_Dec_AppPriv->cdk_handle, nullptr);
    for (OMX_HANDLETYPE h : g_pOMX_Audio_Dec_AppPriv->handle) EXPECT_EQ(h, nullptr);
  }
  // The graph plays again with the real table.
  g_soc_audio_dec_contents = &AUDIO_DEC_Contents;
  EXPECT_EQ(open("tone.mp3"), 0u);
}

TEST_F(MusicEngine, AMissingPoolFileFailsTheOpenBeforeAnyMapping) {
  ASSERT_EQ(board_mem_set_vcodec(nullptr, "20"), 0);
  EXPECT_EQ(open("tone.mp3"), SOC_AUDIO_ERROR_CONTENT);
  EXPECT_EQ(SOC_CDK_GetRegBaseAddr(), 0u);
  EXPECT_EQ(g_pOMX_Audio_Dec_AppPriv->cdk_handle, nullptr);
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_NONE);
}

TEST_F(MusicEngine, AFilePathOfTheFieldSizeIsRefusedAndTheOldOneKept) {
  ASSERT_EQ(soc_audio_omx_socdec_set_filepath("/nand2/a.mp3"), 12);
  EXPECT_EQ(soc_audio_omx_socdec_set_filepath(std::string(SOC_AUDIO_PATH_SIZE, 'x').c_str()), -1);
  EXPECT_STREQ(g_pOMX_Audio_Dec_AppPriv->path, "/nand2/a.mp3");
  EXPECT_EQ(soc_audio_omx_socdec_set_filepath(std::string(SOC_AUDIO_PATH_SIZE - 1, 'x').c_str()), 1023);
}

// Positions on the paced card, over 12 s of MP3.
TEST_F(MusicEngine, SeeksAndStepsLandWhereThePlayerAsks) {
  sound_record_begin();
  ASSERT_EQ(open("tone_12s.mp3"), 0u);
  const uint32_t total = soc_audio_omx_socdec_get_total_time();
  EXPECT_NEAR(double(total), 12000, 200);
  ASSERT_EQ(soc_audio_omx_socdec_play(0), 0u);
  ASSERT_TRUE(wait_time(1000, 5000));

  // A target at or beyond the total changes nothing.
  uint32_t before = soc_audio_omx_socdec_get_current_time();
  soc_audio_omx_socdec_seek(int32_t(total));
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_EXECUTING);
  uint32_t after = soc_audio_omx_socdec_get_current_time();
  EXPECT_GE(after + 100, before);
  EXPECT_LT(after, before + 2000);

  // A seek while paused plays on from the target.
  soc_audio_omx_socdec_pause();
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_PAUSED);
  soc_audio_omx_socdec_seek(6000);
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_EXECUTING);
  ASSERT_TRUE(wait_time(6200, 3000));
  EXPECT_LT(soc_audio_omx_socdec_get_current_time(), 8000u);

  // Back 5 s from under 5 s lands at the start.
  soc_audio_omx_socdec_seek(2500);
  ASSERT_TRUE(wait_time(3000, 3000));
  soc_audio_omx_socdec_set_seek_time(5000);
  soc_audio_omx_socdec_rew_seek();
  EXPECT_LT(soc_audio_omx_socdec_get_current_time(), 200u);
  usleep(500000);
  EXPECT_LT(soc_audio_omx_socdec_get_current_time(), 1500u);

  // Forward within one step of the end stays.
  soc_audio_omx_socdec_seek(9000);
  ASSERT_TRUE(wait_time(9200, 3000));
  soc_audio_omx_socdec_ff_seek();
  uint32_t at = soc_audio_omx_socdec_get_current_time();
  EXPECT_GE(at, 9000u);
  EXPECT_LT(at, 11000u);
  EXPECT_EQ(g_ends.load(), 0);
  ASSERT_TRUE(wait_end(6000));
  soc_audio_omx_socdec_stop();
  EXPECT_EQ(g_ends.load(), 1);
}

// A file whose first block changes the output rate, opened, played, sought and stopped again and
// again (run under ThreadSanitizer with the tsan preset).
TEST_F(MusicEngine, PlaySeekAndStopLoopsAroundAFormatChange) {
  std::string rec = sound_record_begin();
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(open("tone_48000.flac"), 0u) << i;
    ASSERT_EQ(soc_audio_omx_socdec_play(0), 0u);
    ASSERT_TRUE(wait_time(200, 3000)) << i;
    soc_audio_omx_socdec_seek(1000 + 100 * i);
    EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_EXECUTING);
    ASSERT_TRUE(wait_time(1100 + 100 * i, 3000)) << i;
    soc_audio_omx_socdec_stop();
  }
  std::vector<sound_segment> segs = sound_record_read(rec);
  ASSERT_FALSE(segs.empty());
  EXPECT_EQ(segs.back().rate, 48000u);
  EXPECT_FALSE(segs.back().data.empty());
}

TEST(MusicEngineSpectrum, BinsFallInTheirBandsAndSaturate) {
  uint32_t in[16] = {};
  int32_t out[16];
  // 44100 Hz: a bin is 86 Hz wide; bins 0 and 1 (86, 172 Hz) fall in bands 1 and 2.
  in[0] = 256;
  in[1] = 100;
  in[2] = 100;  // 258 Hz: band 2 as well
  in[15] = 7;   // 12040 Hz: band 5
  soc_audio_omx_spectrum_bins(in, 44100, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255) << "a band of 256 saturates";
  EXPECT_EQ(out[2], 200);
  EXPECT_EQ(out[5], 7);
  for (int v : out) EXPECT_LE(v, 255);
  std::fill(std::begin(in), std::end(in), 1000u);
  soc_audio_omx_spectrum_bins(in, 0, out);  // no rate: every bin at 0 Hz, band 0
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[15], 0);
}

TEST(MusicEngineTables, KitCodecsMapToTheGraphTheyPlayIn) {
  struct Case {
    int kit;
    int32_t engine;
    bool parser;
  };
  for (Case c : {Case{0, 6, true}, Case{1, 1, true}, Case{5, 10, true}, Case{9, 4, true}, Case{11, 12, true},
                 Case{15, 11, false}, Case{16, 2, true}, Case{18, 5, true}, Case{20, 0, false}, Case{3, 0, false},
                 Case{6, 0, false}, Case{-4, 0, false}}) {
    EXPECT_EQ(soc_audio_omx_codec_of_kit(c.kit), c.engine) << c.kit;
    if (c.engine) {
      EXPECT_EQ(soc_audio_omx_has_parser(c.engine), c.parser) << c.kit;
    }
  }
  EXPECT_EQ(soc_audio_omx_socdec_get_components(&AUDIO_DEC_Contents, SOC_AUDIO_ROLE_DECODER),
            AUDIO_DEC_Contents.entries[1].init);
  EXPECT_EQ(soc_audio_omx_socdec_get_components(&AUDIO_DEC_Contents, SOC_AUDIO_ROLE_READER), nullptr);
}

}  // namespace
