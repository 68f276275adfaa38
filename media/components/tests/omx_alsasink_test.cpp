// The ALSA sink on the test card: what reaches the card, under-run, format changes and
// failures, and its side of the media clock.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "components/omx_alsasink_component.h"
#include "omx_audio_test_support.h"
#include "omx/omx_base_port_kinds.h"
#include "components/omx_clocksrc_component.h"
#include "sound/sound.h"
#include "sound_fixture.h"

namespace {

const ComponentListEntry conComponents[] = {
    {5, "OMX.soc.alsa.alsasink", omx_alsasink_component_Init},
    {6, "OMX.soc.clocksrc", omx_clocksrc_component_Init},
    {-1, "", nullptr},
};

// Fixture for one sink and, on request, a clock. A test sets its failure knobs, calls run to reach
// Executing, feeds buffers and reads the recording; TearDown then walks the graph back to Loaded.
class SinkTest : public ::testing::Test {
 protected:
  // Declared before the components that keep its address, so it is destroyed after them.
  OmxEventRecorder rec;
  OmxTestComponent sink{conComponents, "OMX.soc.alsa.alsasink", &rec};
  // Null while the sink runs alone; run and TearDown choose their path by it.
  std::unique_ptr<OmxTestComponent> clock;
  PortFeeder feeder{rec, sink, 0};
  // Starts with the fixture, before the sink can open the card.
  std::string recording = sound_record_begin();
  // Set at the very end of run. A test that never calls run, or whose set-up failed, has no graph
  // to take down.
  bool running = false;

  // Runs the sink alone (clock port disabled), or tunnelled to a clock that waits for the
  // sink's start time.
  void run(bool with_clock, bool open = true) {
    ASSERT_EQ(sink.init_result(), OMX_ErrorNone);
    if (with_clock) {
      clock = std::make_unique<OmxTestComponent>(conComponents, "OMX.soc.clocksrc", &rec);
      // Ports 0 and 2 have no peer here. Left enabled they would keep the clock from reaching
      // Idle, since an enabled port needs its buffers first.
      ASSERT_TRUE(omx_test_disable_port(rec, *clock, 0));
      ASSERT_TRUE(omx_test_disable_port(rec, *clock, 2));
      ASSERT_EQ(OMX_SetupTunnel(*clock, 1, sink, 1), OMX_ErrorNone);
      OMX_TIME_CONFIG_CLOCKSTATETYPE wait{};
      setHeader(&wait, sizeof wait);
      wait.eState = OMX_TIME_ClockStateWaitingForStartTime;
      // Bit 1 stands for clock port 1, the one tunnelled to the sink: the clock starts to run once
      // that port has delivered its start time.
      wait.nWaitMask = 0x2;
      ASSERT_EQ((*clock)->SetConfig(*clock, OMX_IndexConfigTimeClockState, &wait), OMX_ErrorNone);
    } else {
      ASSERT_TRUE(omx_test_disable_port(rec, sink, 1));
    }
    // The move to Idle completes only when the enabled ports have their buffers. So the command
    // goes out first, to both ends of the tunnel, then the feeder allocates, and only then is the
    // state awaited.
    ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
    if (clock) {
      ASSERT_EQ((*clock)->SendCommand(*clock, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
    }
    feeder.allocate();
    ASSERT_TRUE(rec.wait_state(sink, OMX_StateIdle));
    if (clock) {
      ASSERT_TRUE(rec.wait_state(*clock, OMX_StateIdle));
      ASSERT_TRUE(omx_test_graph_state(rec, {sink, *clock}, OMX_StateExecuting));
    } else {
      ASSERT_TRUE(omx_test_graph_state(rec, {sink}, OMX_StateExecuting));
    }
    // Without this step the sink runs with no device, which one test relies on.
    if (open) {
      ASSERT_EQ(omx_test_alsa_open(sink), OMX_ErrorNone);
    }
    running = true;
  }

  void TearDown() override {
    if (!running) return;
    // The buffers must be back before the graph leaves Executing, as release frees them below.
    EXPECT_TRUE(feeder.all_back());
    if (clock) {
      EXPECT_TRUE(omx_test_graph_state(rec, {sink, *clock}, OMX_StateIdle));
      // Like the way up, in reverse: Loaded completes only once the buffers are freed, so the
      // commands are sent, the feeder releases, and the wait comes last.
      ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
      ASSERT_EQ((*clock)->SendCommand(*clock, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
      feeder.release();
      EXPECT_TRUE(rec.wait_state(sink, OMX_StateLoaded));
      EXPECT_TRUE(rec.wait_state(*clock, OMX_StateLoaded));
    } else {
      EXPECT_TRUE(omx_test_graph_state(rec, {sink}, OMX_StateIdle));
      ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
      feeder.release();
      EXPECT_TRUE(rec.wait_state(sink, OMX_StateLoaded));
    }
  }

  // A ramp over n stereo frames. Neighbouring samples differ, so a lost, doubled or shifted frame
  // shows in a comparison.
  std::vector<int16_t> frames(size_t n, int16_t first = 0) {
    std::vector<int16_t> v(n * 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(first + i);
    return v;
  }
  // Bytes that reached the card, over the segments of the recording.
  size_t played() {
    size_t bytes = 0;
    for (const auto& s : sound_record_read(recording)) bytes += s.data.size();
    return bytes;
  }
  OMX_U32 alsa_status() {
    OMX_VENDOR_AUDIOINFOTYPE info{};
    setHeader(&info, sizeof info);
    EXPECT_EQ(sink->GetConfig(sink, OMX_INDEXTYPE(OMX_IndexVendorConfigAlsaStatus), &info), OMX_ErrorNone);
    return info.nAlsaStatus;
  }
  // 0x10000 is normal speed in Q16.
  void set_clock_scale(OMX_S32 q16) {
    OMX_TIME_CONFIG_SCALETYPE s{};
    setHeader(&s, sizeof s);
    s.xScale = q16;
    ASSERT_EQ((*clock)->SetConfig(*clock, OMX_IndexConfigTimeScale, &s), OMX_ErrorNone);
  }
};

TEST_F(SinkTest, WritesWholeFramesAndReportsItsStatus) {
  run(false);
  // Opening alone leaves the status at 0; it reads 1 after data was played.
  EXPECT_EQ(alsa_status(), 0u);
  // One frame more than is compared, so that the 3 stray bytes lie inside the array: 1025 frames
  // are 4100 bytes.
  std::vector<int16_t> data = frames(1025);
  ASSERT_TRUE(feeder.feed(data.data(), 4099));  // 1024 frames and 3 bytes
  ASSERT_TRUE(feeder.all_back());
  auto segs = sound_record_read(recording);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].format, uint32_t(SND_PCM_FORMAT_S16_LE));
  EXPECT_EQ(segs[0].rate, 44100u);
  EXPECT_EQ(segs[0].channels, 2u);
  ASSERT_EQ(segs[0].data.size(), 4096u);
  EXPECT_EQ(memcmp(segs[0].data.data(), data.data(), 4096), 0);
  EXPECT_EQ(alsa_status(), 1u);
}

TEST_F(SinkTest, UnderrunMidBufferWritesEveryFrameOnce) {
  // Set before run, so that it is in place when the sink opens the card.
  sound_knob(SOUND_XRUN_AT_ENV, "700");
  run(false);
  std::vector<int16_t> data = frames(2048);
  ASSERT_TRUE(feeder.feed(data.data(), data.size() * 2));
  ASSERT_TRUE(feeder.all_back());
  auto segs = sound_record_read(recording);
  // Recovery must carry on in the same segment; a second one would mean the card was set up anew.
  ASSERT_EQ(segs.size(), 1u);
  ASSERT_EQ(segs[0].data.size(), data.size() * 2);
  EXPECT_EQ(memcmp(segs[0].data.data(), data.data(), segs[0].data.size()), 0);
}

TEST_F(SinkTest, FormatChangeReconfiguresBeforeTheNextBuffer) {
  run(false);
  std::vector<int16_t> data = frames(600);
  // The first buffer plays in the sink's default format and makes segment 0, so the cases below
  // start at segment 1.
  ASSERT_TRUE(feeder.feed(data.data(), 1200));
  ASSERT_TRUE(feeder.all_back());
  struct {
    OMX_AUDIO_PARAM_PCMMODETYPE pcm;
    snd_pcm_format_t format;
  } const cases[] = {
      {omx_test_pcm(24, 1, 48000), SND_PCM_FORMAT_S24_3LE},
      {omx_test_pcm(8, 2, 22050, OMX_EndianLittle, OMX_NumericalDataUnsigned), SND_PCM_FORMAT_U8},
      {omx_test_pcm(32, 2, 8000, OMX_EndianBig), SND_PCM_FORMAT_S32_BE},
  };
  for (const auto& c : cases) {
    // SetConfig takes a pointer to non-const data, and the table is const.
    OMX_AUDIO_PARAM_PCMMODETYPE pcm = c.pcm;
    ASSERT_EQ(sink->SetConfig(sink, OMX_INDEXTYPE(OMX_IndexVendorConfigPcmFormat), &pcm), OMX_ErrorNone);
    ASSERT_TRUE(feeder.feed(data.data(), 1200));
    // Waiting here ties each buffer to its own format: the next SetConfig comes when nothing is
    // queued.
    ASSERT_TRUE(feeder.all_back());
  }
  ASSERT_TRUE(feeder.all_back());
  auto segs = sound_record_read(recording);
  ASSERT_EQ(segs.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& want = cases[i].pcm;
    EXPECT_EQ(segs[i + 1].format, uint32_t(cases[i].format)) << i;
    EXPECT_EQ(segs[i + 1].rate, want.nSamplingRate) << i;
    EXPECT_EQ(segs[i + 1].channels, want.nChannels) << i;
    // Frames of 3, 2 and 8 bytes. 1200 is a multiple of all three (400, 600 and 150 frames), so no
    // bytes are cut off.
    size_t frame = want.nBitPerSample * want.nChannels / 8;
    EXPECT_EQ(segs[i + 1].data.size(), 1200 / frame * frame) << i;
  }
}

TEST_F(SinkTest, RecordWithoutWholeFramesIsConsumedWithoutOutput) {
  run(false);
  // Zero channels make a frame of zero bytes, so no whole frame can be formed; the buffer must
  // come back all the same.
  OMX_AUDIO_PARAM_PCMMODETYPE none = omx_test_pcm(16, 0, 44100);
  ASSERT_EQ(sink->SetConfig(sink, OMX_INDEXTYPE(OMX_IndexVendorConfigPcmFormat), &none), OMX_ErrorNone);
  std::vector<int16_t> data = frames(256);
  ASSERT_TRUE(feeder.feed(data.data(), 1024));
  ASSERT_TRUE(feeder.all_back());
  EXPECT_EQ(played(), 0u);
}

TEST_F(SinkTest, WithoutADeviceBuffersAreConsumedSilently) {
  run(false, false);
  std::vector<int16_t> data = frames(256);
  ASSERT_TRUE(feeder.feed(data.data(), 1024));
  ASSERT_TRUE(feeder.all_back());
  EXPECT_EQ(played(), 0u);
  EXPECT_EQ(alsa_status(), 0u);
}

TEST_F(SinkTest, FailedOpenIsRetriedAtTheNextBuffer) {
  // One failure for each step, so two buffers are lost and the third of 1024 bytes is the one that
  // plays.
  sound_knob(SOUND_FAIL_OPEN_ENV, "1");
  sound_knob(SOUND_FAIL_HW_PARAMS_ENV, "1");
  run(false);
  std::vector<int16_t> data = frames(256);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(feeder.feed(data.data(), 1024));
  ASSERT_TRUE(feeder.all_back());
  // The first buffer finds no device, the second one that takes no set-up yet.
  EXPECT_EQ(played(), 1024u);
  EXPECT_EQ(alsa_status(), 1u);
}

TEST_F(SinkTest, WithoutADeviceThePlaySaysSoOnceAndGoesOn) {
  // As many failures as buffers: the open fails for all four, yet the message may appear once
  // only.
  sound_knob(SOUND_FAIL_OPEN_ENV, "4");
  run(false);
  std::vector<int16_t> data = frames(256);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(feeder.feed(data.data(), 1024));
  ASSERT_TRUE(feeder.all_back());
  std::string err = testing::internal::GetCapturedStderr();
  size_t first = err.find("playing without sound\n");
  EXPECT_NE(first, std::string::npos) << err;
  // Searches on from just behind the first hit, so a repeated message would be found.
  EXPECT_EQ(err.find("playing without sound", first + 1), std::string::npos) << err;
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  EXPECT_EQ(played(), 0u);
}

TEST_F(SinkTest, ParametersAnswerTheirErrors) {
  ASSERT_EQ(sink.init_result(), OMX_ErrorNone);
  OMX_OTHER_PARAM_PORTFORMATTYPE other{};
  setHeader(&other, 16);  // wrong size
  other.nPortIndex = 1;
  EXPECT_EQ(sink->SetParameter(sink, OMX_IndexParamOtherPortFormat, &other), OMX_ErrorBadParameter);
  OMX_AUDIO_PARAM_PCMMODETYPE pcm = omx_test_pcm(24, 6, 96000);
  // Port 1 is the clock port, so audio parameters on it are refused for writing and reading alike.
  pcm.nPortIndex = 1;
  EXPECT_EQ(sink->SetParameter(sink, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorBadParameter);
  EXPECT_EQ(sink->GetParameter(sink, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorBadParameter);
  pcm.nPortIndex = 0;
  ASSERT_EQ(sink->SetParameter(sink, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorNone);  // kept for the open
  // Starts from zeros, so the 6 channels and 96000 Hz can only come from the sink.
  OMX_AUDIO_PARAM_PCMMODETYPE back = omx_test_pcm(0, 0, 0);
  ASSERT_EQ(sink->GetParameter(sink, OMX_IndexParamAudioPcm, &back), OMX_ErrorNone);
  EXPECT_EQ(back.nChannels, 6u);
  EXPECT_EQ(back.nSamplingRate, 96000u);
  EXPECT_EQ(sink->GetConfig(sink, OMX_INDEXTYPE(OMX_IndexVendorConfigAlsaStatus), nullptr), OMX_ErrorBadParameter);
}

// Outside the fixture, whose own sink would already hold the single instance.
TEST(SinkAlone, OneInstanceAtATimeAndANewOneAfterIt) {
  omx_test_expect_one_instance(conComponents, "OMX.soc.alsa.alsasink");
}

// 512 frames: 11.6 ms at 44.1 kHz.
constexpr size_t conClockFrames = 512;
// Truncated to 11609 us.
constexpr OMX_TICKS conClockBufferUs = OMX_TICKS(conClockFrames) * 1000000 / 44100;

TEST_F(SinkTest, WithTheClockEveryFifteenthBufferAsksAndALateAnswerDrops) {
  run(true);
  std::vector<int16_t> data = frames(conClockFrames);
  const size_t bytes = data.size() * 2;
  // Sync frame first (restarts the count), then buffers on time; the fifteenth is long due.
  ASSERT_TRUE(feeder.feed(data.data(), bytes, OMX_BUFFERFLAG_STARTTIME, 0));
  // The sync frame at i = 1 restarts the count, so the requests fall on i = 15 and i = 30.
  for (int i = 1; i <= 30; ++i) {
    OMX_TICKS ts = i * conClockBufferUs;
    // Ten seconds before the start, so the clock answers late and the sink drops this buffer.
    if (i == 15) ts = -10000000;
    ASSERT_TRUE(feeder.feed(data.data(), bytes, i == 1 ? OMX_BUFFERFLAG_SYNCFRAME : 0, ts));
  }
  ASSERT_TRUE(feeder.all_back());
  // 31 buffers were fed and one was dropped.
  EXPECT_EQ(played(), 30 * bytes);
  auto* clock_private = static_cast<omx_clocksrc_component_Private*>(omx_base_private(*clock));
  auto* audio = reinterpret_cast<base_clock_port_Record*>(clock_private->ports[CLOCKSRC_AUDIO_PORT]);
  // The clock port keeps its latest request, here 30 x 11609 = 348270 us.
  EXPECT_EQ(audio->request.nMediaTimestamp, 30 * conClockBufferUs);  // the second request, played
  OMX_TIME_CONFIG_CLOCKSTATETYPE state{};
  (*clock)->GetConfig(*clock, OMX_IndexConfigTimeClockState, &state);
  EXPECT_EQ(state.eState, OMX_TIME_ClockStateRunning);
}

TEST_F(SinkTest, ClockThatGivesNoAnswerDoesNotStallTheSink) {
  run(true);
  std::vector<int16_t> data = frames(conClockFrames);
  const size_t bytes = data.size() * 2;
  // The start time lets the clock run before its speed is changed.
  ASSERT_TRUE(feeder.feed(data.data(), bytes, OMX_BUFFERFLAG_STARTTIME, 0));
  set_clock_scale(0x8000);  // below normal speed the clock answers no audio request
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 1; i < 30; ++i) ASSERT_TRUE(feeder.feed(data.data(), bytes, 0, i * conClockBufferUs));
  ASSERT_TRUE(feeder.all_back());
  // The limit below comes to about 0.64 s: 29 x 11609 us is 0.337 s, plus 0.3 s for the waits.
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // No answer must not count as late: all 30 buffers are played.
  EXPECT_EQ(played(), 30 * bytes);
  // 29 buffers of 11.6 ms and two bounded waits for an answer, at most.
  EXPECT_LT(took, 29 * conClockBufferUs / 1e6 + 0.3);
}

}  // namespace
