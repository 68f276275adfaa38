// The audio demuxer over generated media: frames with rising time stamps, position requests
// from another thread, and the end of the stream.
#include "omx_cdkadmx_component.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "components/omx_cdkadec_component.h"
#include "media_fixture.h"
#include "omx/omx_core.h"
#include "soc_log.h"
#include "omx/omx_vendor.h"
#include "omx_source_run.h"

namespace {

// The row with -1 and no init function closes the list, so a further component goes above it.
const ComponentListEntry conComponents[] = {
    {1, "OMX.soc.demuxer.cdk_audio", omx_cdkadmx_component_Init},
    {-1, "", nullptr},
};

// The process clock adds up the CPU time of every thread, so work done on the component's own
// threads counts as well as the test's. Seconds are widened to 64 bits before the multiplication,
// since a 32-bit product would overflow after two seconds; 2 s and 5 ns give 2000000005.
int64_t cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Ties the shared source harness to this file's component table, so a test supplies nothing but a
// path. The suites below may carry the same name, because gtest builds its class names from suite
// and test together.
class Demux : public SourceRun {
 public:
  explicit Demux(const std::string& path) : SourceRun(conComponents, path) {}
};

// What the demuxer must report for one media file before any decoding. The values are the
// announced ones and can differ from the decoded sound: tone_22050.aac is announced at 44100 here,
// while the decoder graph further down expects 22050 of its PCM.
struct Row {
  const char* file;
  OMX_U32 coding;
  OMX_U32 rate;  // as announced
  OMX_U32 channels;
};

// Test names stay the same from build to build.
void PrintTo(const Row& r, std::ostream* os) { *os << r.file; }

class DemuxFixture : public ::testing::TestWithParam<Row> {};

// Checks the announced format first, then the frames up to the first end, then the pace of ten
// more ends. The later parts go on from the same running component, so their order matters.
TEST_P(DemuxFixture, FramesRiseThenTheEndRepeatsWithoutSpinning) {
  const Row& row = GetParam();
  std::string path = soc_test_media(row.file);
  ASSERT_FALSE(path.empty());
  Demux d(path);
  ASSERT_TRUE(d.idle());
  // The recorder keeps the events, so the format is awaited by its event before the port
  // definition is read; the encoding in that definition is then the detected one, not a default.
  EXPECT_TRUE(d.rec.wait_for(d.c, OMX_EventPortFormatDetected, OMX_IndexParamAudioPortFormat, kOmxAny));
  OMX_PARAM_PORTDEFINITIONTYPE def = omx_test_port_definition(d.c, 0);
  EXPECT_EQ(OMX_U32(def.format.audio.eEncoding), row.coding);
  auto info = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
  ASSERT_EQ(d.c->GetParameter(d.c, OMX_IndexVendorParamParserMediaInfo, &info), OMX_ErrorNone);
  EXPECT_EQ(info.nSamplingRate, row.rate);
  EXPECT_EQ(info.nChannels, row.channels);
  // Durations are in milliseconds: a two-second file may report from 1900 to 2100.
  EXPECT_NEAR(double(info.nDuration), 2000, 100);
  d.start();
  std::vector<omx_test_done> got = d.run_to_eos(1);
  ASSERT_FALSE(got.empty());
  size_t frames = 0;
  OMX_TICKS last = INT64_MIN;  // MP4 and Ogg start with the encoder's delay, before 0
  for (const omx_test_done& b : got) {
    // A buffer without data, such as a bare end marker, is neither a frame nor a step in the time
    // order.
    if (b.bytes.empty()) continue;
    ++frames;
    // Equal stamps are allowed, so two buffers may share a time, but a step backwards fails.
    EXPECT_GE(b.timeStamp, last);
    last = b.timeStamp;
  }
  // Together these two checks rule out an early end: several frames arrived, and the last one
  // starts beyond 1.5 s of the two seconds.
  EXPECT_GT(frames, 5u);
  EXPECT_GT(last, 1500);
  // Further ends follow, 10 ms or more apart, with the CPU mostly idle.
  int64_t cpu0 = cpu_ns();
  // The CPU clock is read just before the wall clock here and just after it below, so the CPU span
  // encloses the measured wall time and cannot miss work done in it.
  auto t0 = std::chrono::steady_clock::now();
  std::vector<omx_test_done> ends = d.run_to_eos(10);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // Once the end has been reached, a buffer without the end flag would mean that data started
  // again.
  for (const omx_test_done& b : ends) EXPECT_TRUE(b.flags & OMX_BUFFERFLAG_EOS);
  // Ten ends at 10 ms apart take about 100 ms; asking for 90 leaves room for timer rounding.
  EXPECT_GE(ms, 10 * 9.0);
  // Nanoseconds become milliseconds here. With 100 ms of wall time the whole process may use less
  // than 50 ms of CPU, which a busy loop on one thread would exceed.
  EXPECT_LT(double(cpu_ns() - cpu0) / 1e6, ms / 2) << "the demuxer spins after the end";
}

// A new file needs a row here, and its name must stay distinct once its punctuation has been
// replaced, because gtest refuses duplicate test names.
INSTANTIATE_TEST_SUITE_P(
    Files, DemuxFixture,
    ::testing::Values(Row{"tone.mp3", 22, 44100, 1}, Row{"tone.mp2", 27, 44100, 1}, Row{"tone.aac", 21, 44100, 1},
                      Row{"tone_22050.aac", 21, 44100, 1}, Row{"tone.m4a", 21, 44100, 1},
                      Row{"tone.flac", 28, 44100, 1}, Row{"tone_48000.flac", 28, 48000, 1},
                      Row{"tone.wav", 2, 44100, 1}, Row{"tone_8000_mono.wav", 2, 8000, 1},
                      Row{"tone_mono.mp3", 22, 44100, 1}, Row{"tone.ogg", 25, 44100, 1},
                      Row{"tone.wma", 26, 44100, 1}, Row{"wmv2_wma.asf", 26, 44100, 1}),
    [](const auto& info) {
      std::string n = info.param.file;
      // gtest accepts only letters, digits and underscores in a name, so tone_22050.aac becomes
      // tone_22050_aac. The cast is needed because isalnum is undefined for negative char values.
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Moves the position to 1.5 s while playing and looks for the buffer that marks the new start. A
// request on a port that does not take one must be refused.
TEST(Demux, APositionRequestFromAnotherThreadRestartsThere) {
  Demux d(soc_test_media("tone.mp3"));
  ASSERT_TRUE(d.idle());
  d.start();
  // The engine's thread sets the request while buffers are still out (joined at once, so that
  // the request is in before the file could end).
  std::vector<omx_test_done> got = d.run_to_eos(1, [&](size_t n) {
    // Acting at one count only keeps the request from being repeated for later buffers, which
    // would restart the stream again and again.
    if (n != 3) return;
    std::thread engine([&] {
      auto t = omx_test_with_header<OMX_TIME_CONFIG_TIMESTAMPTYPE>();
      t.nPortIndex = 0;
      t.nTimestamp = 1500;
      EXPECT_EQ(d.c->SetConfig(d.c, OMX_IndexConfigTimePosition, &t), OMX_ErrorNone);
    });
    engine.join();
  });
  // The first buffer with the start-time flag must be the one after the request. A flag on the
  // opening buffer of the file would be found first and fail the check near 1500.
  auto start = std::find_if(got.begin(), got.end(), [](const omx_test_done& b) { return b.flags & OMX_BUFFERFLAG_STARTTIME; });
  ASSERT_NE(start, got.end());
  // The restart falls on a frame boundary, not on the exact millisecond. An MP3 frame of 1152
  // samples at 44100 Hz lasts about 26 ms, so 60 ms allows roughly two frames either way.
  EXPECT_NEAR(double(start->timeStamp), 1500, 60);
  auto t = omx_test_with_header<OMX_TIME_CONFIG_TIMESTAMPTYPE>();
  t.nPortIndex = 1;
  EXPECT_EQ(d.c->SetConfig(d.c, OMX_IndexConfigTimePosition, &t), OMX_ErrorBadPortIndex);
}

// The failure shows as a state change that never completes, so the test has to give up waiting by
// itself.
TEST(Demux, FilesItCannotPlayLeaveIdleUncompleted) {
  for (const char* file : {"tone.ac3", "no_such_file.mp3"}) {
    // The missing file gets an absolute path of its own, so that the media helper is not asked for
    // a file it does not have.
    std::string path = file[0] == 'n' ? std::string("/no/such/file.mp3") : soc_test_media(file);
    Demux d(path);
    EXPECT_FALSE(d.idle(300)) << file;
    // Idle was not reached and the run never started, so the test hands back the buffers of port 0
    // itself.
    omx_test_free(d.c, 0, d.out);
  }
}

// The 704 characters of the name are 700 times x plus the four of the extension. They must be
// stored whole, although no such file is ever opened.
TEST(Demux, ParametersAndALongFileName) {
  Demux d(std::string(700, 'x') + ".mp3");
  // GetParameter is given no buffer size, so the answer has to fit these 64 bytes. The fixed text
  // takes 18 with its terminator; the stored name of 704 would not fit.
  char name[64] = {};
  ASSERT_EQ(d.c->GetParameter(d.c, OMX_IndexVendorParamInputFileName, name), OMX_ErrorNone);
  EXPECT_STREQ(name, "still no filename");
  OMX_INDEXTYPE index{};
  EXPECT_EQ(d.c->GetExtensionIndex(d.c, const_cast<char*>("OMX.soc.index.param.dec.inputfilename"), &index),
            OMX_ErrorNone);
  // OpenMAX IL starts its vendor indexes at 0x7F000000. Clients look this number up by name, so
  // the pair has to stay together.
  EXPECT_EQ(OMX_U32(index), 0x7F000001u);
  EXPECT_EQ(d.c->GetExtensionIndex(d.c, const_cast<char*>("OMX.soc.index.other"), &index), OMX_ErrorBadParameter);
  auto* p = static_cast<omx_cdkadmx_component_Private*>(d.c->pComponentPrivate);
  EXPECT_EQ(std::strlen(p->fileName), 704u);
  OmxEventRecorder r2;
  // The first instance is still alive in this scope, which is what makes the second init fail.
  OmxTestComponent second{conComponents, "OMX.soc.demuxer.cdk_audio", &r2};
  EXPECT_EQ(second.init_result(), OMX_ErrorInsufficientResources);
}

}  // namespace

namespace {

// Both unnamed namespaces of this file are one and the same, so this table needs a name different
// from conComponents.
const ComponentListEntry conGraph[] = {
    {1, "OMX.soc.demuxer.cdk_audio", omx_cdkadmx_component_Init},
    {2, "OMX.soc.audio_decoder.cdk", omx_cdkadec_component_Init},
    {-1, "", nullptr},
};

struct GraphRow {
  const char* file;
  OMX_U32 rate;  // of the decoded PCM
};

// The music player's demuxer graph: the demuxer tunnelled into the audio decoder, the engine's
// part (the stream information and the container number handed to the decoder) done here.
TEST(DemuxGraph, FixturesComeOutOfTheDecoderAsPcmOfTheirRateAndLength) {
  const GraphRow rows[] = {{"tone.mp3", 44100},        {"tone.mp2", 44100},       {"tone.aac", 44100},
                           {"tone_22050.aac", 22050},  {"tone.m4a", 44100},       {"tone.flac", 44100},
                           {"tone_48000.flac", 48000}, {"tone_8000_mono.wav", 8000}, {"tone.ogg", 44100},
                           {"tone.wma", 44100},        {"wmv2_wma.asf", 44100}};
  for (const GraphRow& row : rows) {
    SCOPED_TRACE(row.file);
    // Declared before the recorder and the components, the table outlives them, as locals are
    // destroyed in reverse order.
    cdk_service_table_t table = cdk_test_service_table();
    cdk_test_register(&table);
    // Both components report to this one recorder, so each wait for a state names the component it
    // means.
    OmxEventRecorder rec;
    OmxTestComponent dmx(conGraph, "OMX.soc.demuxer.cdk_audio", &rec);
    OmxTestComponent dec(conGraph, "OMX.soc.audio_decoder.cdk", &rec);
    std::string path = soc_test_media(row.file);
    ASSERT_EQ(dmx->SetParameter(dmx, OMX_IndexVendorParamDecInputFileName, path.data()), OMX_ErrorNone);
    // The tunnel is made while both components are still Loaded, from the demuxer's output port 0
    // to the decoder's input port 0.
    ASSERT_EQ(OMX_SetupTunnel(dmx, 0, dec, 0), OMX_ErrorNone);
    // Both get the command before either is waited for: a tunnelled port fills only with its
    // partner's help, so waiting for the first alone could block for good.
    for (OMX_HANDLETYPE c : {dmx.get(), dec.get()})
      ASSERT_EQ(static_cast<OMX_COMPONENTTYPE*>(c)->SendCommand(c, OMX_CommandStateSet, OMX_StateIdle, nullptr),
                OMX_ErrorNone);
    // The decoder's output is not tunnelled. It cannot complete the change to Idle until the
    // client has given port 1 its buffers, so this stands between the command and the wait.
    std::vector<OMX_BUFFERHEADERTYPE*> out = omx_test_allocate(dec, 1);
    for (OMX_HANDLETYPE c : {dmx.get(), dec.get()}) ASSERT_TRUE(rec.wait_state(c, OMX_StateIdle));
    // The information is fetched once the demuxer is Idle and handed on before either component
    // starts executing, so the decoder has it ahead of the first data.
    cdmx_info_t info{};
    ASSERT_EQ(dmx->GetParameter(dmx, OMX_IndexVendorParamCDKDMXInfo, &info), OMX_ErrorNone);
    ASSERT_EQ(dec->SetParameter(dec, OMX_IndexVendorParamCDKDMXInfo, &info), OMX_ErrorNone);
    auto a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    ASSERT_EQ(dmx->GetParameter(dmx, OMX_IndexVendorParamContainerType, &a), OMX_ErrorNone);
    ASSERT_EQ(dec->SetParameter(dec, OMX_IndexVendorParamContainerType, &a), OMX_ErrorNone);
    ASSERT_TRUE(omx_test_graph_state(rec, {dec, dmx}, OMX_StateExecuting));
    for (OMX_BUFFERHEADERTYPE* h : out) dec->FillThisBuffer(dec, h);
    // `sent` counts every hand-over to the decoder, first ones included. Four buffers and ten
    // refills would make 14 returns to wait for at the end.
    size_t seen = 0, bytes = 0, sent = out.size();
    bool eos = false;
    OMX_TICKS last = INT64_MIN;
    // The recorder's list only grows, so `seen` marks how far it has been read. A wait that fails
    // ends the loop, and the check of `eos` then reports it.
    while (!eos && rec.wait_done(false, seen + 1)) {
      std::vector<omx_test_done> all = rec.done(false);
      for (; seen < all.size(); ++seen) {
        const omx_test_done& b = all[seen];
        eos = eos || (b.flags & OMX_BUFFERFLAG_EOS);
        if (!b.bytes.empty()) {
          EXPECT_GE(b.timeStamp, last);
          last = b.timeStamp;
        }
        bytes += b.bytes.size();
        // After the end, the remaining buffers are still counted but no longer refilled.
        if (eos) continue;
        // Length and flags of the last use are cleared, so that an old end flag cannot travel with
        // the buffer.
        b.header->nFilledLen = 0;
        b.header->nFlags = 0;
        dec->FillThisBuffer(dec, b.header);
        ++sent;
      }
    }
    EXPECT_TRUE(eos);
    auto pcm = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
    pcm.nPortIndex = 1;
    ASSERT_EQ(dec->GetParameter(dec, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorNone);
    EXPECT_EQ(pcm.nSamplingRate, row.rate);
    EXPECT_EQ(pcm.nChannels, 2u);
    // Two seconds of stereo, give or take the encoders' padding.
    EXPECT_NEAR(double(bytes) / 4, 2.0 * row.rate, 3072);
    ASSERT_TRUE(omx_test_graph_state(rec, {dec, dmx}, OMX_StateIdle));
    EXPECT_TRUE(rec.wait_done(false, sent));  // every output back before it is freed
    // Both commands go out first, then the output buffers are freed, then the states are awaited:
    // Loaded completes only when the ports hold no buffers.
    for (OMX_HANDLETYPE c : {dmx.get(), dec.get()})
      static_cast<OMX_COMPONENTTYPE*>(c)->SendCommand(c, OMX_CommandStateSet, OMX_StateLoaded, nullptr);
    omx_test_free(dec, 1, out);
    for (OMX_HANDLETYPE c : {dmx.get(), dec.get()}) EXPECT_TRUE(rec.wait_state(c, OMX_StateLoaded));
  }
}

// A measurement started by the engine prints the read times when the demuxer leaves Idle.
TEST(Demux, MeasurementPrintsTheReadTimesAtDebugLevel) {
  soc_log_scope debug(soc_log_level::debug);
  testing::internal::CaptureStdout();
  {
    // The inner block destroys the demuxer before the captured text is read, because the figures
    // are printed on its way out of Idle.
    Demux d(soc_test_media("tone.mp3"));
    auto a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    ASSERT_EQ(d.c->SetConfig(d.c, OMX_IndexVendorMeasureStart, &a), OMX_ErrorNone);
    ASSERT_TRUE(d.idle());
    d.start();
    d.run_to_eos(1);
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  const size_t at = printed.find("admx_performance.total_decoding_time_cnt ");
  ASSERT_NE(at, std::string::npos) << printed;
  // The searched text is 41 characters long, so the number starts right behind it and atoi stops
  // at its end. Two seconds of 1152-sample frames at 44100 Hz are about 76, well over 50.
  EXPECT_GT(std::atoi(printed.c_str() + at + 41), 50);
  EXPECT_NE(printed.find("admx_performance.average_time "), std::string::npos);
  EXPECT_NE(printed.find("io measure write done 1!"), std::string::npos);
}

}  // namespace
