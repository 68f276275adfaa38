// The reader-decoder over generated files (APE, FLAC, WAV through the kit's decoders) and over
// the scripted kit decoder for the channel choices, the measures and the failures.
#include "omx_cdkareaddec_component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cdk_audio_fake.h"
#include "cdk_audio_media.h"
#include "components/omx_cdkadec_component.h"
#include "media_fixture.h"
#include "omx_source_run.h"

namespace {

// The reader-decoder answers to the same component name as the plain demuxer; only the init
// function in this table decides which one is built.
const ComponentListEntry conComponents[] = {
    {1, "OMX.soc.demuxer.cdk_audio", omx_cdkareaddec_component_Init},
    {-1, "", nullptr},
};

// Joins the blocks into one run of 16-bit samples, so the comparison does not depend on where the
// component cuts them. Blocks without data add nothing.
std::vector<int16_t> samples_of(const std::vector<omx_test_done>& got) {
  std::vector<int16_t> all;
  for (const omx_test_done& b : got) {
    const auto* s = reinterpret_cast<const int16_t*>(b.bytes.data());
    all.insert(all.end(), s, s + b.bytes.size() / 2);
  }
  return all;
}

// Adds the set-up calls of the reader-decoder to the shared source harness. Its helpers use
// EXPECT, so a refused call is reported but the test goes on.
class ReadDec : public SourceRun {
 public:
  // Error detection is set for both values, before the component leaves Loaded, so no test relies
  // on the component's own default.
  explicit ReadDec(const std::string& path, OMX_U32 errorDetect = 0) : SourceRun(conComponents, path) {
    auto a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    a.nErrorDetect = errorDetect;
    EXPECT_EQ(c->SetParameter(c, OMX_IndexVendorParamErrorDetect, &a), OMX_ErrorNone);
  }
  // `set` is a plain function pointer, so only lambdas without captures fit. Values that change
  // from case to case have to reach them through static variables.
  void config(OMX_INDEXTYPE index, void (*set)(OMX_VENDOR_AUDIOINFOTYPE&)) {
    auto a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    set(a);
    EXPECT_EQ(c->SetConfig(c, index, &a), OMX_ErrorNone);
  }
  // Ports 0 and 1 are both valid for this query, and tests use either.
  OMX_AUDIO_PARAM_PCMMODETYPE pcm(OMX_U32 port = 1) {
    auto p = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
    p.nPortIndex = port;
    EXPECT_EQ(c->GetParameter(c, OMX_IndexParamAudioPcm, &p), OMX_ErrorNone);
    return p;
  }
};

// `channels` is the count in the file, not in the output: it tells the test whether to double the
// reference samples.
struct FileRow {
  const char* file;
  OMX_U32 rate;
  int channels;  // of the file
};
void PrintTo(const FileRow& r, std::ostream* os) { *os << r.file; }

class ReadDecFile : public ::testing::TestWithParam<FileRow> {};

// Lossless files come out exactly as the reference decode, mono on both sides, with rising
// time stamps, the format announced at the first block (also at 44100 Hz), then the end.
TEST_P(ReadDecFile, DecodesToTheReferenceAsStereo) {
  const FileRow& row = GetParam();
  const std::string path = soc_test_media(row.file);
  ASSERT_FALSE(path.empty());
  ReadDec d(path);
  ASSERT_TRUE(d.idle());
  d.start();
  std::vector<omx_test_done> got = d.run_to_eos(1);
  // Exactly one format change is expected over the whole file, so a component that announced the
  // format at each block would fail here.
  EXPECT_EQ(d.rec.count(d.c, OMX_EventPortSettingsChanged, 0, 1), 1u);
  OMX_AUDIO_PARAM_PCMMODETYPE pcm = d.pcm();
  EXPECT_EQ(pcm.nSamplingRate, row.rate);
  EXPECT_EQ(pcm.nChannels, 2u);
  EXPECT_EQ(pcm.nBitPerSample, 16u);
  // The question was asked for port 1, yet the answer names port 0, the component's output.
  EXPECT_EQ(pcm.nPortIndex, 0u);
  OMX_TICKS last = -1;
  for (const omx_test_done& b : got) {
    if (b.bytes.empty()) continue;
    // Starting from -1 lets the first block carry time 0. After that each block must be strictly
    // later than the one before.
    EXPECT_GT(b.timeStamp, last);
    last = b.timeStamp;
  }
  EXPECT_GT(last, 1000);
  // The reference keeps the file's own channel count. For mono each sample is written twice, so 5,
  // 7 becomes 5, 5, 7, 7, which is the layout the component puts out.
  const std::vector<int16_t> ref = audio_test_reference(path, row.channels);
  std::vector<int16_t> want;
  for (int16_t v : ref) {
    want.push_back(v);
    if (row.channels == 1) want.push_back(v);
  }
  const std::vector<int16_t> all = samples_of(got);
  // The sizes are compared on their own so that a failure shows both numbers; the contents go
  // through a plain bool, which keeps long sample lists out of the message.
  EXPECT_EQ(all.size(), want.size());
  EXPECT_TRUE(all == want);
}

// Rows with one channel take the doubling path, and the stereo APE row is the one that passes two
// different channels through.
INSTANTIATE_TEST_SUITE_P(Files, ReadDecFile,
                         ::testing::Values(FileRow{"tone.ape", 44100, 2}, FileRow{"tone_mono.ape", 44100, 1},
                                           FileRow{"tone.flac", 44100, 1}, FileRow{"tone_48000.flac", 48000, 1},
                                           FileRow{"tone.wav", 44100, 1}),
                         [](const auto& info) { return cdk_test_case_name(info.param.file); });

// The kit's WAV slot holds the scripted decoder; the file's frames feed it.
class ScriptedReadDec : public ::testing::Test {
 protected:
  // The decoder list is global to the process, so the real entry is kept and put back in TearDown.
  // gtest calls TearDown even when the assertion at the end of this method fails, so the scripted
  // entry cannot leak into other suites.
  void SetUp() override {
    saved_ = gspfADecList[AUDIO_WAV];
    gspfADecList[AUDIO_WAV] = fake_adec_entry;
    g_fake_adec = {};
    g_fake_adec.base = 100;
    path_ = soc_test_media("tone.wav");
    ASSERT_FALSE(path_.empty());
  }
  void TearDown() override { gspfADecList[AUDIO_WAV] = saved_; }
  std::string path_;

 private:
  cdk_audio_func_t saved_ = nullptr;
};

// Each case runs a fresh component over the scripted decoder, whose samples count up from 100. The
// first four samples of a block then show which channel went where.
TEST_F(ScriptedReadDec, ChannelChoicesAndMeasures) {
  struct Case {
    const char* name;
    int32_t channels;
    OMX_U32 language, extra;
    // Two decoded channels hold 100, 101, 102, 103, so left is 100, 102 and right is 101, 103.
    // Choosing left gives 100, 100, 102, 102.
    std::vector<int16_t> want;  // the first four samples out
    // 1152 samples per channel at 16 bits make 4608 bytes for two output channels, and 6912 for
    // three. Mono has the size of stereo because it is doubled.
    size_t bytes;
  };
  const Case cases[] = {
      {"mono doubles", 1, 0, 0, {100, 100, 101, 101}, 1152 * 4},
      {"stereo as decoded", 2, 0, 0, {100, 101, 102, 103}, 1152 * 4},
      {"left on both", 2, 1, 0, {100, 100, 102, 102}, 1152 * 4},
      {"right on both", 2, 2, 0, {101, 101, 103, 103}, 1152 * 4},
      {"right on both, measured", 2, 2, 3, {101, 101, 103, 103}, 1152 * 4},
      {"measured stereo", 2, 0, 3, {100, 101, 102, 103}, 1152 * 4},
      {"three channels unchanged", 3, 0, 0, {100, 101, 102, 103}, 1152 * 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The fake is global too, so script, counters and logs of the case before are wiped before the
    // new component can call it.
    g_fake_adec = {};
    g_fake_adec.base = 100;
    g_fake_adec.channels = k.channels;
    g_fake_adec.fallback = {0, -1, 1152, k.channels};
    ReadDec d(path_);
    // Static because the lambdas below cannot capture. They are assigned separately, since an
    // initialiser on a static would run for the first case only.
    static OMX_U32 language, extra;
    language = k.language;
    extra = k.extra;
    d.config(OMX_IndexVendorConfigMultiLanguage, [](OMX_VENDOR_AUDIOINFOTYPE& a) { a.nMultiLanguage = language; });
    d.config(OMX_IndexVendorConfigExtraMode, [](OMX_VENDOR_AUDIOINFOTYPE& a) { a.nExtraMode = extra; });
    ASSERT_TRUE(d.idle());
    d.start();
    std::vector<omx_test_done> got = d.run_for(3);
    // The second block is examined, when the stream is already running, and its samples start
    // again from 100.
    ASSERT_GE(got.size(), 3u);
    ASSERT_EQ(got[1].bytes.size(), k.bytes);
    const auto* s = reinterpret_cast<const int16_t*>(got[1].bytes.data());
    EXPECT_EQ(std::vector<int16_t>(s, s + 4), k.want);
    auto spectrum = omx_test_with_header<OMX_VENDOR_POWERSPECTRUMTYPE>();
    auto energy = omx_test_with_header<OMX_VENDOR_ENERGYVOLUMETYPE>();
    ASSERT_EQ(d.c->GetConfig(d.c, OMX_IndexVendorConfigPowerSpectrum, &spectrum), OMX_ErrorNone);
    ASSERT_EQ(d.c->GetConfig(d.c, OMX_IndexVendorConfigEnergyVolume, &energy), OMX_ErrorNone);
    // One band above zero is enough to count as measured. Without the extra mode all bands and the
    // left volume must stay zero, and with mode 3 they must not, while the samples come out the
    // same.
    const bool measured = std::any_of(std::begin(spectrum.nBand), std::end(spectrum.nBand), [](OMX_U32 v) { return v; });
    EXPECT_EQ(measured, k.extra == 3);
    EXPECT_EQ(energy.nLeft != 0, k.extra == 3);
  }
}

// The kit hands a frame of more than 51200 samples out over two calls; the second call leaves
// the next frame unconsumed, which is decoded again before another is read.
TEST_F(ScriptedReadDec, ALongFrameLosesNoSample) {
  // A step holds the result, the bytes consumed (-1 for the whole frame, 0 for none), the samples
  // per channel and the channels. 51200 and 22528 together make one frame of 73728. The fallback
  // serves once the script has run out, so the fifth call gives frame 3 again and yields 1000.
  g_fake_adec.script = {{0, -1, 51200, 2}, {0, 0, 22528, 2}, {0, -1, 51200, 2}, {0, 0, 22528, 2}};
  g_fake_adec.fallback = {0, -1, 1000, 2};
  ReadDec d(path_);
  ASSERT_TRUE(d.idle());
  d.start();
  std::vector<omx_test_done> got = d.run_for(6);
  ASSERT_GE(got.size(), 6u);
  const std::vector<size_t> want = {51200 * 4, 22528 * 4, 51200 * 4, 22528 * 4, 1000 * 4};
  // The five sizes follow the four script steps and the first fallback, at four bytes per stereo
  // sample. A kept part that was dropped or reordered would shift the list.
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].bytes.size(), want[i]) << i;
  // Stopping first ends the decoding, so the fake's log no longer changes while it is read.
  d.stop();
  // Frames 2 and 3 were each given twice: whole, then once more after the kept samples.
  ASSERT_GE(g_fake_adec.lengths.size(), 5u);
  EXPECT_EQ(g_fake_adec.lengths[1], g_fake_adec.lengths[2]);
  EXPECT_EQ(g_fake_adec.lengths[3], g_fake_adec.lengths[4]);
  // The kept part carries the time behind the first part.
  EXPECT_EQ(got[1].timeStamp, got[0].timeStamp + 51200 * 1000 / 44100);
}

// Each case ends in one empty end buffer whose error code tells why: a failed init, too many
// failed frames, or 0 for a normal end.
TEST_F(ScriptedReadDec, FailuresEndTheStreamOnce) {
  struct Case {
    const char* name;
    int init_result;
    std::vector<fake_adec_step_t> script;
    OMX_U32 detect;
    OMX_U32 code;
    bool silentAfter;  // neither data nor another end follows
  };
  // With detection on, the fourth failure ends the stream and three do not. With detection off,
  // even four are passed over until the decoder reports its end.
  const Case cases[] = {
      {"init fails", -1, {}, 1, 0x9000001D, true},
      {"four failures", 0, {{-5}, {-5}, {-5}, {-5}}, 1, 0x9000001E, true},
      {"three failures, then the end", 0, {{-5}, {-5}, {-5}, {0, -1, 100, 2}, {KIT_AUDIO_END}}, 1, 0, false},
      {"the end, no detection", 0, {{-5}, {-5}, {-5}, {-5}, {KIT_AUDIO_END}}, 0, 0, false},
      // More samples than the 51200 of a channel buffer (the scripted decoder's PCM still fits).
      {"oversized blocks fail", 0, {{0, -1, 60000, 1}, {0, -1, 60000, 1}, {0, -1, 60000, 1}, {0, -1, 60000, 1}}, 1,
       0x9000001E, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_fake_adec = {};
    g_fake_adec.init_result = k.init_result;
    g_fake_adec.script = k.script;
    // After the script the decoder only asks for more data, so no later block can hide how the
    // scripted steps ended.
    g_fake_adec.fallback = {KIT_AUDIO_MORE_DATA, -1};
    ReadDec d(path_, k.detect);
    ASSERT_TRUE(d.idle());
    d.start();
    std::vector<omx_test_done> got = d.run_to_eos(1);
    ASSERT_FALSE(got.empty());
    // The end buffer carries the flag and the code but no samples, so the last part of the sound
    // is never mixed with an error.
    EXPECT_TRUE(got.back().flags & OMX_BUFFERFLAG_EOS);
    EXPECT_EQ(got.back().eosError, k.code);
    EXPECT_TRUE(got.back().bytes.empty());
    if (!k.silentAfter) continue;
    // A second end or late data would need some time to appear; 100 ms gives it the chance before
    // the list is read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The recorder returns everything since the start, so checking begins behind the buffers
    // already seen. Empty buffers without the end flag are accepted.
    std::vector<omx_test_done> after = d.rec.done(false);
    for (size_t i = got.size(); i < after.size(); ++i)
      EXPECT_TRUE(after[i].bytes.empty() && !(after[i].flags & OMX_BUFFERFLAG_EOS)) << i;
  }
}

TEST_F(ScriptedReadDec, RateChangeAndPositionRequest) {
  // The fifth value of a step is its sample rate. The second block therefore switches to 48000,
  // and the fallback blocks that name no rate must not cause another change.
  g_fake_adec.script = {{0, -1, 1152, 2}, {0, -1, 1152, 2, 48000}};
  g_fake_adec.fallback = {0, -1, 1152, 2};
  ReadDec d(path_);
  ASSERT_TRUE(d.idle());
  d.start();
  ASSERT_GE(d.run_for(4).size(), 4u);
  // One change comes from the first block and one from the new rate. Four blocks have passed by
  // now, so a third event would already show.
  EXPECT_EQ(d.rec.count(d.c, OMX_EventPortSettingsChanged, 0, 1), 2u);
  EXPECT_EQ(d.pcm(0).nSamplingRate, 48000u);
  // The request comes from a thread of its own, as an engine would make it, while the component
  // goes on decoding.
  std::thread engine([&] {
    auto t = omx_test_with_header<OMX_TIME_CONFIG_TIMESTAMPTYPE>();
    t.nTimestamp = 1500;
    EXPECT_EQ(d.c->SetConfig(d.c, OMX_IndexConfigTimePosition, &t), OMX_ErrorNone);
  });
  engine.join();
  std::vector<omx_test_done> got = d.run_to_eos(1);
  auto now = omx_test_with_header<OMX_TIME_CONFIG_TIMESTAMPTYPE>();
  ASSERT_EQ(d.c->GetConfig(d.c, OMX_IndexConfigTimeCurrentMediaTime, &now), OMX_ErrorNone);
  // The media time is asked for after the end, so it must have passed the requested position.
  EXPECT_GE(now.nTimestamp, 1500);
  d.stop();
  // A jump has to flush the decoder, or samples from before it would run into the new place. The
  // log is read after the stop, when nothing adds to it.
  EXPECT_NE(std::find(g_fake_adec.ops.begin(), g_fake_adec.ops.end(), AUDIO_FLUSH), g_fake_adec.ops.end());
  // The blocks jump from the start to 1.5 s.
  bool jumped = false;
  OMX_TICKS last = 0;
  for (const omx_test_done& b : got) {
    if (b.bytes.empty()) continue;
    // Blocks of 1152 samples are about 26 ms apart, so ordinary playing cannot step from under 500
    // to 1450 or more. Blocks queued before the request may still come first.
    if (last < 500 && b.timeStamp >= 1450 && b.timeStamp <= 1600) jumped = true;
    last = b.timeStamp;
  }
  EXPECT_TRUE(jumped);
}

TEST_F(ScriptedReadDec, SpdifModeSendsEachBlock) {
  g_fake_adec.fallback = {0, -1, 1152, 1};
  g_fake_adec.channels = 1;
  // The list and its mutex are declared before the component, so they are still there for events
  // sent while it is being destroyed.
  std::vector<SpdifFrameInfo> frames;
  std::mutex lock;
  ReadDec d(path_);
  // The handler is set before the component starts, so the first frame is caught. It runs on the
  // sending thread, hence the lock, and copies the record instead of keeping the pointer.
  d.rec.onEvent = [&](const omx_test_event& e) {
    if (e.event != OMX_EventVendorSpdifFrame) return;
    std::lock_guard<std::mutex> g(lock);
    frames.push_back(*static_cast<SpdifFrameInfo*>(e.data));
  };
  d.config(OMX_IndexVendorConfigSpdifMode, [](OMX_VENDOR_AUDIOINFOTYPE& a) { a.nSpdifMode = 1; });
  ASSERT_TRUE(d.idle());
  d.start();
  ASSERT_GE(d.run_for(3).size(), 3u);
  // The component is still running, so the lock is held for all the checks below.
  std::lock_guard<std::mutex> g(lock);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].kind, 1u);
  // The scripted sound is mono, but the event describes the doubled output: two channels, and 1152
  // x 2 x 2 = 4608 bytes.
  EXPECT_EQ(frames[0].channels, 2u);
  EXPECT_EQ(frames[0].one, 1u);
  EXPECT_EQ(frames[0].sample_rate, 44100u);
  EXPECT_EQ(frames[0].codec, uint32_t(AUDIO_WAV));
  EXPECT_EQ(frames[0].length, 1152u * 4);
}

// Needs no media file, since names, ports and the instance limit are all checked before anything
// is opened.
TEST(ReadDecSetup, ParametersAndOneInstance) {
  OmxEventRecorder rec;
  OmxTestComponent c(conComponents, "OMX.soc.demuxer.cdk_audio", &rec);
  ASSERT_EQ(c.init_result(), OMX_ErrorNone);
  OMX_INDEXTYPE index{};
  EXPECT_EQ(c->GetExtensionIndex(c, const_cast<char*>("OMX.soc.index.config.dec.powerspectrum"), &index), OMX_ErrorNone);
  EXPECT_EQ(OMX_U32(index), 0x7F000003u);
  EXPECT_EQ(c->GetExtensionIndex(c, const_cast<char*>("OMX.soc.index.param.dec.inputfilename"), &index), OMX_ErrorNone);
  EXPECT_EQ(OMX_U32(index), 0x7F000001u);
  EXPECT_EQ(c->GetExtensionIndex(c, const_cast<char*>("OMX.soc.index.other"), &index), OMX_ErrorBadParameter);
  auto pcm = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
  // Ports 0 and 1 answer this query in the tests above; 2 is the first number to be refused.
  pcm.nPortIndex = 2;
  EXPECT_EQ(c->GetParameter(c, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorBadPortIndex);
  EXPECT_EQ(omx_test_port_definition(c, 0).format.audio.eEncoding, OMX_AUDIO_CodingPCM);
  // `c` is still alive here, so the second init meets an occupied component and must report it
  // instead of sharing its state.
  OmxEventRecorder r2;
  OmxTestComponent second(conComponents, "OMX.soc.demuxer.cdk_audio", &r2);
  EXPECT_EQ(second.init_result(), OMX_ErrorInsufficientResources);
}

}  // namespace
