// A sine through the volume filter and the ALSA sink, timed by the media clock, onto the test
// card: what is recorded, how long it takes, and the end of stream.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "components/omx_alsasink_component.h"
#include "omx_audio_test_support.h"
#include "components/omx_clocksrc_component.h"
#include "components/omx_volume_component.h"
#include "sound_fixture.h"

namespace {

const ComponentListEntry conComponents[] = {
    {3, "OMX.soc.volume.component", omx_volume_component_Init},
    {5, "OMX.soc.alsa.alsasink", omx_alsasink_component_Init},
    {6, "OMX.soc.clocksrc", omx_clocksrc_component_Init},
    {-1, "", nullptr},
};

constexpr unsigned conRate = 44100;
constexpr size_t conFrames = conRate;  // one second
constexpr size_t conBlockFrames = 1024;

// The feeder fills the volume filter, whose output is tunnelled to the sink, which in turn is
// tunnelled to the clock. One second of sound must take about one second and arrive halved, sample
// for sample.
TEST(AudioPath, SineThroughVolumeAndSinkPlaysInRealTime) {
  std::string recording = sound_record_begin();
  OmxEventRecorder rec;
  OmxTestComponent vol(conComponents, "OMX.soc.volume.component", &rec);
  OmxTestComponent sink(conComponents, "OMX.soc.alsa.alsasink", &rec);
  OmxTestComponent clock(conComponents, "OMX.soc.clocksrc", &rec);
  ASSERT_EQ(vol.init_result(), OMX_ErrorNone);
  ASSERT_EQ(sink.init_result(), OMX_ErrorNone);
  ASSERT_EQ(clock.init_result(), OMX_ErrorNone);

  // The clock's ports 0 and 2 have no peer and would hold up its move to Idle.
  ASSERT_TRUE(omx_test_disable_port(rec, clock, 0));
  ASSERT_TRUE(omx_test_disable_port(rec, clock, 2));
  ASSERT_EQ(OMX_SetupTunnel(vol, 1, sink, 0), OMX_ErrorNone);
  ASSERT_EQ(OMX_SetupTunnel(clock, 1, sink, 1), OMX_ErrorNone);
  OMX_TIME_CONFIG_CLOCKSTATETYPE wait{};
  setHeader(&wait, sizeof wait);
  wait.eState = OMX_TIME_ClockStateWaitingForStartTime;
  // Bit 1 is clock port 1, so the start time coming through the sink sets the clock running.
  wait.nWaitMask = 0x2;
  ASSERT_EQ(clock->SetConfig(clock, OMX_IndexConfigTimeClockState, &wait), OMX_ErrorNone);
  OMX_AUDIO_CONFIG_VOLUMETYPE half{};
  setHeader(&half, sizeof half);
  half.sVolume.nValue = 50;
  // The number the volume component compares with, since the header's enumerator for the volume
  // has another value.
  ASSERT_EQ(vol->SetConfig(vol, OMX_INDEXTYPE(0x04000028), &half), OMX_ErrorNone);

  PortFeeder feeder(rec, vol, 0);
  // All three get the command before any wait, because tunnelled ports need their peer to take
  // part in setting up the buffers.
  for (OMX_HANDLETYPE c : {sink.get(), vol.get(), clock.get()})
    ASSERT_EQ(static_cast<OMX_COMPONENTTYPE*>(c)->SendCommand(c, OMX_CommandStateSet, OMX_StateIdle, nullptr),
              OMX_ErrorNone);
  feeder.allocate();
  for (OMX_HANDLETYPE c : {sink.get(), vol.get(), clock.get()}) ASSERT_TRUE(rec.wait_state(c, OMX_StateIdle));
  // Done while idle, so the request to open is in place before the first buffer can arrive.
  ASSERT_EQ(omx_test_alsa_open(sink), OMX_ErrorNone);
  ASSERT_TRUE(omx_test_graph_state(rec, {sink, vol, clock}, OMX_StateExecuting));

  std::vector<int16_t> sine = omx_test_sine(1000, conRate, conFrames, 16000);
  auto t0 = std::chrono::steady_clock::now();
  for (size_t f = 0; f < conFrames; f += conBlockFrames) {
    // 44100 frames are 43 blocks of 1024 and a last one of 68.
    size_t n = std::min(conBlockFrames, conFrames - f);
    // Derived from the frame index, so rounding does not add up from block to block; the second
    // block gets 23219 us.
    OMX_TICKS ts = OMX_TICKS(f) * 1000000 / conRate;
    ASSERT_TRUE(feeder.feed(sine.data() + 2 * f, n * 4, f == 0 ? OMX_BUFFERFLAG_STARTTIME : 0, ts));
  }
  // An empty buffer that carries the end flag alone, stamped with the time just after the last
  // frame.
  ASSERT_TRUE(feeder.feed(nullptr, 0, OMX_BUFFERFLAG_EOS, OMX_TICKS(conFrames) * 1000000 / conRate));
  // Awaited at the sink, so the flag has to pass through the volume filter first.
  ASSERT_TRUE(rec.wait_for(sink, OMX_EventBufferFlag, 0, 1));
  // Too short a time would mean that nothing paces the writer, too long a time that the graph
  // stalled.
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The card's buffer lets the writer end up to 100 ms before the last frame sounds.
  EXPECT_GT(took, 0.85);
  EXPECT_LT(took, 1.3);

  OMX_VENDOR_AUDIOINFOTYPE info{};
  setHeader(&info, sizeof info);
  ASSERT_EQ(sink->GetConfig(sink, OMX_INDEXTYPE(OMX_IndexVendorConfigAlsaStatus), &info), OMX_ErrorNone);
  EXPECT_EQ(info.nAlsaStatus, 1u);
  OMX_TIME_CONFIG_CLOCKSTATETYPE state{};
  clock->GetConfig(clock, OMX_IndexConfigTimeClockState, &state);
  EXPECT_EQ(state.eState, OMX_TIME_ClockStateRunning);

  auto segs = sound_record_read(recording);
  ASSERT_EQ(segs.size(), 1u);
  const sound_segment& s = segs[0];
  EXPECT_EQ(s.format, uint32_t(SND_PCM_FORMAT_S16_LE));
  EXPECT_EQ(s.rate, conRate);
  EXPECT_EQ(s.channels, 2u);
  ASSERT_EQ(s.data.size(), conFrames * 4);
  std::vector<int16_t> got(conFrames * 2);
  memcpy(got.data(), s.data.data(), s.data.size());
  // Integer division truncates toward zero, as the filter's cast from float does, so the match is
  // exact for negative samples too: -5 gives -2 in both.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], int16_t(sine[i] / 2)) << i;
  // 1 kHz: two rising and falling zero crossings per millisecond on the left channel.
  int crossings = 0;
  // Left samples lie at the even indices; the sign of each is compared with the one before it.
  for (size_t i = 1; i < conFrames; ++i)
    if ((got[2 * i - 2] < 0) != (got[2 * i] < 0)) ++crossings;
  EXPECT_NEAR(crossings, 2000, 4);
  // The span between the ends of the first and last write leaves out the first block, so its 1024
  // / 44100 = 0.023 s are added back.
  EXPECT_NEAR((s.last_end_ns - s.first_end_ns) / 1e9 + double(conBlockFrames) / conRate, 1.0, 0.1);

  ASSERT_TRUE(omx_test_graph_state(rec, {sink, vol, clock}, OMX_StateIdle));
  for (OMX_HANDLETYPE c : {sink.get(), vol.get(), clock.get()})
    ASSERT_EQ(static_cast<OMX_COMPONENTTYPE*>(c)->SendCommand(c, OMX_CommandStateSet, OMX_StateLoaded, nullptr),
              OMX_ErrorNone);
  // Freed between the command and the wait, as Loaded is not reached while buffers remain.
  feeder.release();
  for (OMX_HANDLETYPE c : {sink.get(), vol.get(), clock.get()}) EXPECT_TRUE(rec.wait_state(c, OMX_StateLoaded));
}

}  // namespace
