/*
 * Drives the kit's audio decode dispatch through a scripted fake decoder entry, and its encoder
 * set-up through the application calls. The fixture registers a service table, selects audio mode
 * 1 and puts the fake into the decoder slots. A decode test then scripts results in g_fake_adec,
 * runs cdk_adec_init and a decode call, and compares the outcome with what the fake recorded. The
 * core, the codec tables and g_fake_adec are global, so SetUp sets them before each test, and
 * cases that run init several times clear the fake between runs. The encoder tests reuse this
 * fixture and read their results from the core or the encoder getters.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cdk/cdk_audio.h"
#include "cdk_audio_fake.h"
#include "cdk/cdk_core.h"
#include "cdk_test_service.h"

uint32_t cdk_aenc_time_pos();
// Sets the sample position that cdk_aenc_get_rectime converts to time, so a test can reach a
// recording length without encoding anything.
void cdk_aenc_set_time_pos(uint32_t samples);

namespace {

// The buffers and the service table are members because the core and the requests keep plain
// pointers to them; they have to live as long as the test body.
struct AudioDispatch : ::testing::Test {
  cdk_service_table_t table = cdk_test_service_table();
  cdk_core_t* core = nullptr;
  cdmx_info_t info{};
  std::vector<uint8_t> data = std::vector<uint8_t>(4000, 0x55);
  // The size constant counts bytes and the samples are 16 bits wide, hence the division by 2.
  std::vector<int16_t> pcm = std::vector<int16_t>(CDK_ADEC_MAX_PCM_BYTES / 2);

  void SetUp() override {
    cdk_test_register(&table);  // create, then the service with audio mode 1
    core = SOC_CDK_GetCoreAddr();
    core->audio_mode = 1;
    info.sample_rate = 44100;
    info.channels = 2;
    info.bits_per_sample = 16;
    g_fake_adec = {};
    // Slot 4 has to stay out of this list, since InitFailures uses it as the empty slot.
    for (int slot : {0, 1, 8, 12, 16, 18, 9, 3}) gspfADecList[slot] = fake_adec_entry;
  }
  // The request points into the fixture's data without copying, so len must not exceed its 4000
  // bytes. go_on lets one decode call continue after a short-input result.
  cdk_adec_request_t request(uint32_t len, int go_on = 0) {
    cdk_adec_request_t r{};
    r.data = data.data();
    r.length = len;
    r.go_on = go_on;
    return r;
  }
};

TEST_F(AudioDispatch, DecodeResultsBecomeTheFourOutcomes) {
  struct Case {
    const char* name;
    int codec;
    std::vector<fake_adec_step_t> script;
    int go_on;
    int want;
    uint32_t want_left;
    uint32_t want_bytes;
    size_t want_calls;
  };
  // A step holds the decoder's result, the bytes it takes, and the samples and channels it
  // delivers. In the case that goes on when asked, three calls take 10 + 10 + 100 of 1000 bytes,
  // so 880 remain, and 576 mono samples give 1152 bytes. In the last case 970 bytes go first, then
  // the fallback takes nothing from the remaining 30 and ends the call with outcome 1.
  const Case cases[] = {
      {"frame", 1, {{0, 400, 1152, 2}}, 0, 0, 600, 1152 * 4, 1},
      {"more data", 1, {{KIT_AUDIO_MORE_DATA, 100}}, 0, 1, 900, 0, 1},
      {"no frame yet", 1, {{KIT_AUDIO_NO_FRAME, 0}}, 0, 1, 1000, 0, 1},
      {"short input leaves the bytes", 1, {{-4, 0}}, 0, 1, 1000, 0, 1},
      {"short input goes on when asked", 1, {{-13, 10}, {-4, 10}, {0, 100, 576, 1}}, 1, 0, 880, 576 * 2, 3},
      {"error empties the request", 1, {{-7, 10}}, 0, -7, 0, 0, 1},
      {"short input goes on while bytes remain", 1, {{-13, 970}}, 1, 1, 30, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_fake_adec = {};
    g_fake_adec.script = c.script;
    // Calls beyond the script ask for more data and take nothing, which ends the loop; a needless
    // extra call still shows up in the call count.
    g_fake_adec.fallback = {KIT_AUDIO_MORE_DATA, 0};
    ASSERT_EQ(cdk_adec_init(core, &info, c.codec, CONTAINER_TYPE_AUDIO), 0);
    cdk_adec_request_t r = request(1000, c.go_on);
    uint32_t bytes = 0;
    EXPECT_EQ(cdk_adec_decode2(core, &info, &r, c.codec, 0, pcm.data(), &bytes, 0, 0), c.want);
    EXPECT_EQ(r.length, c.want_left);
    EXPECT_EQ(bytes, c.want_bytes);
    EXPECT_EQ(g_fake_adec.lengths.size(), c.want_calls);
  }
}

TEST_F(AudioDispatch, WholeInputCodecsAndFlush) {
  // AMR-WB and COOK take everything: the length is 0 after every call, so one call is made.
  for (int codec : {8, 12}) {
    g_fake_adec = {};
    // With go_on set, -13 makes codec 1 call the decoder again, as the cases above show. Here the
    // same result must stop after one call, because no input is left to go on with.
    g_fake_adec.script = {{-13, 0}};
    ASSERT_EQ(cdk_adec_init(core, &info, codec, 0), 0) << codec;
    cdk_adec_request_t r = request(1000, 1);
    uint32_t bytes = 0;
    cdk_adec_decode2(core, &info, &r, codec, 0, pcm.data(), &bytes, 0, 0);
    EXPECT_EQ(g_fake_adec.lengths.size(), 1u) << codec;
  }
  // The flush flag flushes (operation 4) before decoding.
  g_fake_adec = {};
  ASSERT_EQ(cdk_adec_init(core, &info, 1, 0), 0);
  cdk_adec_request_t r = request(100);
  uint32_t bytes = 0;
  cdk_adec_decode2(core, &info, &r, 1, 1, pcm.data(), &bytes, 0, 0);
  EXPECT_EQ(g_fake_adec.ops, (std::vector<int>{AUDIO_INIT, AUDIO_FLUSH, AUDIO_DECODE}));
  // Close reaches the kit once.
  EXPECT_EQ(cdk_adec_close(core), 0);
  // A repeated close still reports 0, although the decoder entry is no longer called.
  EXPECT_EQ(cdk_adec_close(core), 0);
  EXPECT_EQ(g_fake_adec.ops.back(), AUDIO_CLOSE);
  EXPECT_EQ(std::count(g_fake_adec.ops.begin(), g_fake_adec.ops.end(), AUDIO_CLOSE), 1);
}

TEST_F(AudioDispatch, InitFailures) {
  EXPECT_EQ(cdk_adec_init(core, &info, 4, 0), -1);   // empty slot
  EXPECT_EQ(cdk_adec_init(core, &info, 32, 0), -1);  // outside the table
  EXPECT_EQ(cdk_adec_init(core, &info, -1, 0), -1);
  g_fake_adec.init_result = -9;
  EXPECT_EQ(cdk_adec_init(core, &info, 1, 0), -9);
  EXPECT_EQ(g_fake_adec.ops.back(), AUDIO_CLOSE);  // a failed init closes the entry
  // One field at a time is zeroed, so each of the four is shown to be enough on its own to refuse
  // the format with -100.
  for (int32_t fake_adec_t::*field : {&fake_adec_t::rate, &fake_adec_t::channels, &fake_adec_t::bits,
                               &fake_adec_t::frame_samples}) {
    g_fake_adec = {};
    g_fake_adec.*field = 0;
    EXPECT_EQ(cdk_adec_init(core, &info, 1, 0), -100);
  }
  core->audio_mode = 2;  // decode all: the format is not checked
  g_fake_adec = {};
  g_fake_adec.rate = 0;
  EXPECT_EQ(cdk_adec_init(core, &info, 1, 0), 0);
}

TEST_F(AudioDispatch, CodecParametersFromTheStream) {
  // AAC in RealMedia with the word at 348 twice the rate.
  info.ra_param348 = 88200;
  ASSERT_EQ(cdk_adec_init(core, &info, 0, CONTAINER_TYPE_RMFF), 0);
  // 88200 is 2 * 44100, which together with the RealMedia container selects 5 and sets the third
  // parameter. The MP4 init that follows keeps the same word and gets 0, so the word alone does
  // not decide.
  EXPECT_EQ(g_fake_adec.params[0], 5);
  EXPECT_EQ(g_fake_adec.params[2], 1);
  ASSERT_EQ(cdk_adec_init(core, &info, 0, CONTAINER_TYPE_MP4), 0);
  EXPECT_EQ(g_fake_adec.params[0], 0);
  info.min_input_bytes = 700;
  ASSERT_EQ(cdk_adec_init(core, &info, 0, CONTAINER_TYPE_AUDIO), 0);
  EXPECT_EQ(cdk_adec_min_data_size(), 700u);

  // WMA: block alignment, tag and bit rate.
  info.block_align = 2230;
  info.audio_tag = 0x161;
  info.avg_bytes_per_sec = 16000;
  ASSERT_EQ(cdk_adec_init(core, &info, 9, CONTAINER_TYPE_ASF), 0);
  EXPECT_EQ(g_fake_adec.params[0], 2230);
  EXPECT_EQ(g_fake_adec.params[1], 0x161);
  // The stream gives bytes per second and the decoder is handed bits: 16000 * 8 = 128000.
  EXPECT_EQ(g_fake_adec.init.input->wma_bitrate, 128000);

  // Vorbis: the extra data starts at the identification header; without one it is empty.
  uint8_t extra[] = {2, 30, 60, 1, 'v', 'o', 'r', 'b', 'i', 's', 9, 9};
  info.audio_extra = extra;
  info.audio_extra_len = sizeof extra;
  ASSERT_EQ(cdk_adec_init(core, &info, 18, CONTAINER_TYPE_OGG), 0);
  EXPECT_EQ(g_fake_adec.extra, std::vector<uint8_t>(extra + 3, extra + sizeof extra));
  // The decoder receives the service table's calloc as a parameter, passed as an integer of
  // pointer width.
  EXPECT_EQ(g_fake_adec.params[0], reinterpret_cast<intptr_t>(table.calloc));
  // With 2 in place of the leading 1 the search finds no identification header. Init still
  // succeeds, but with an extra data length of 0.
  extra[3] = 2;
  ASSERT_EQ(cdk_adec_init(core, &info, 18, CONTAINER_TYPE_OGG), 0);
  EXPECT_EQ(g_fake_adec.init.m_iExtraDataLen, 0);

  // AC-3 parameters.
  ASSERT_EQ(cdk_adec_init(core, &info, 3, 0), 0);
  EXPECT_EQ(std::vector<intptr_t>(g_fake_adec.params.begin(), g_fake_adec.params.begin() + 10),
            (std::vector<intptr_t>{2, 0, 0, 2, 0, 0x40000000, 0x40000000, 3, 255, 0}));
}

// Mode 0 reports success and mode 4 failure, and neither reaches the decoder. The mode is changed
// after init because decode2 reads it on each call.
TEST_F(AudioDispatch, ModesWithoutDecoding) {
  ASSERT_EQ(cdk_adec_init(core, &info, 1, 0), 0);
  cdk_adec_request_t r = request(100);
  uint32_t bytes = 0;
  core->audio_mode = 0;
  EXPECT_EQ(cdk_adec_decode2(core, &info, &r, 1, 0, pcm.data(), &bytes, 0, 0), 0);
  core->audio_mode = 4;
  EXPECT_EQ(cdk_adec_decode2(core, &info, &r, 1, 0, pcm.data(), &bytes, 0, 0), -1);
  EXPECT_EQ(g_fake_adec.lengths.size(), 0u);
}

// The older loop, which the music player's APE reader calls.
TEST_F(AudioDispatch, OlderDecodeLoop) {
  struct Case {
    const char* name;
    int codec;
    std::vector<fake_adec_step_t> script;
    int want;
    uint32_t want_bytes;
  };
  // This loop reports differently from decode2: an APE error of -9 becomes 2 instead of being
  // returned, and the end-of-data result is passed through unchanged. The MP3 short-input result
  // still becomes 1.
  const Case cases[] = {
      {"APE frame", AUDIO_APE, {{0, 500, 4608, 2}}, 0, 4608 * 4},
      {"APE end of data", AUDIO_APE, {{KIT_AUDIO_END, 0}}, KIT_AUDIO_END, 0},
      {"APE error skipped", AUDIO_APE, {{-9, 0}}, 2, 0},
      {"MP3 needs more", AUDIO_MP3, {{-13, 0}}, 1, 0},
      {"MP3 frame", AUDIO_MP3, {{0, 100, 1152, 2}}, 0, 1152 * 4},
  };
  gspfADecList[AUDIO_APE] = fake_adec_entry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_fake_adec = {};
    g_fake_adec.script = c.script;
    ASSERT_EQ(cdk_adec_init(core, &info, c.codec, CONTAINER_TYPE_AUDIO), 0);
    cdk_adec_request_t r = request(1000);
    r.ape_word = 77;
    uint32_t bytes = 0;
    EXPECT_EQ(cdk_adec_decode(core, &info, &r, c.codec, 0, pcm.data(), &bytes), c.want);
    EXPECT_EQ(bytes, c.want_bytes);
  }
}

struct AudioEncode : AudioDispatch {};

// Accepts every operation. The handle points at a static, so it is not null and nothing has to be
// freed.
int accepting_encoder(int op, void** handle, void*, void*) {
  static int h;
  if (op == AUDIO_INIT) *handle = &h;
  return 0;
}

TEST_F(AudioEncode, BlockSizesAndRecordingTime) {
  struct Case {
    int codec, index;
    uint32_t readcnt;
  };
  gspfAEncList[10] = accepting_encoder;  // no EVRC library here
  // The block size follows the codec and not just the quality index: index 11 gives 4608 bytes for
  // codec 1 and 4096 for codec 0.
  for (const Case& c : {Case{1, 11, 4608}, Case{0, 11, 4096}, Case{10, 0, 640}}) {
    ASSERT_EQ(cdk_aenc_init_app(core, nullptr, c.codec, 0, c.index), 0) << c.codec;
    EXPECT_EQ(cdk_aenc_get_readcnt(), c.readcnt) << c.codec;
    cdk_aenc_close_app(core, nullptr, 0);
  }
  ASSERT_EQ(cdk_aenc_init_app(core, nullptr, 10, 0, 0), 0);  // 8000 Hz
  uint32_t ms = 1;
  // At 8000 Hz, 28000 samples are 3.5 s: the return value is the whole seconds, 3, while ms
  // receives the full time, 3500, and not the remainder. Both round down, so 7999 samples (999.875
  // ms) give 0 and 999.
  cdk_aenc_set_time_pos(8000 * 3 + 4000);
  EXPECT_EQ(cdk_aenc_get_rectime(&ms), 3u);
  EXPECT_EQ(ms, 3500u);
  cdk_aenc_set_time_pos(7999);
  EXPECT_EQ(cdk_aenc_get_rectime(&ms), 0u);
  EXPECT_EQ(ms, 999u);
  cdk_aenc_close_app(core, nullptr, 0);
}

TEST_F(AudioEncode, QualityTable) {
  struct Case {
    int codec, index, rate, channels, bitrate;
  };
  // An index has its meaning per codec, and for codec 1 the index 20 yields the same settings as
  // index 0. cdk_aenc_set_recinfo leaves its choice in the core, so no encoder has to be opened to
  // check it.
  const Case cases[] = {
      {1, 3, 16000, 1, 32000},  {1, 4, 16000, 2, 40000},  {1, 5, 22050, 2, 48000},  {1, 0, 44100, 2, 128000},
      {1, 20, 44100, 2, 128000}, {1, 1, 16000, 1, 16000},
      {9, 2, 32100, 2, 48000},  {0, 16, 48000, 2, 288000}, {0, 17, 44100, 2, 128000},
  };
  for (const Case& c : cases) {
    cdk_aenc_set_recinfo(core, c.codec, c.index);
    EXPECT_EQ(core->aenc_rate, c.rate) << c.codec << "/" << c.index;
    EXPECT_EQ(core->aenc_channels, c.channels) << c.codec << "/" << c.index;
    EXPECT_EQ(core->aenc_bitrate, c.bitrate) << c.codec << "/" << c.index;
  }
}

TEST_F(AudioEncode, MissingEncodersFailCleanly) {
  EXPECT_EQ(cdk_aenc_init_app(core, nullptr, 2, 0, 0), -1);  // empty slot
  EXPECT_LT(cdk_aenc_init_app(core, nullptr, 10, 0, 0), 0);  // EVRC: no library
  uint8_t out[16];
  // Both inits failed, so no encoder is open; the call must return -1 rather than use a handle.
  EXPECT_EQ(cdk_aenc_encode_app(core, out, out), -1);
}

}  // namespace
