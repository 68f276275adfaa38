// The demuxer in a graph: generated video files through the container front into test sinks
// on both ports, the engine's records and the refusal of plain audio files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "board/board.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk_test_service.h"
#include "media_fixture.h"
#include "omx_audio_test_support.h"
#include "components/omx_cdkdmx_component.h"
#include "omx/omx_component_util.h"

namespace {

const ComponentListEntry conComponents[] = {
    {0, "OMX.soc.demuxer.cdk", omx_cdkdmx_component_Init},
    {-1, "", nullptr},
};

const ComponentListEntry* test_sinks() { return g_omx_test_components; }

// The engine's part: the file opened through its front, the records sent to the demuxer.
class DemuxGraph {
 public:
  // Only looks up the file and its front; open() does the rest, so a test can assert on its
  // result.
  explicit DemuxGraph(const char* file) {
    table_ = cdk_test_service_table();
    cdk_test_register(&table_);
    path_ = soc_test_media(file);
    container_ = get_input_container_type(path_.c_str());
    front_ = SOC_CDK_GetDMXFunc(container_);
  }
  ~DemuxGraph() {
    if (front_) front_(CDMX_CLOSE, 0, nullptr, nullptr);
  }
  // May be called again after CDMX_CLOSE, as the frame comparison does. The info record is cleared
  // first so that nothing of an earlier open remains in it.
  bool open() {
    if (!front_ || front_(CDMX_INIT, 0, const_cast<char*>(path_.c_str()), &table_) < 0) return false;
    std::memset(&info_, 0, sizeof info_);
    return front_(CDMX_GET_INFO, 0, nullptr, &info_) >= 0;
  }
  // Call it after open(), which fills the info record. A failed assertion returns from this helper
  // only; the calling test carries on with the failure recorded.
  void configure(OMX_HANDLETYPE dmx) {
    auto* c = static_cast<OMX_COMPONENTTYPE*>(dmx);
    OMX_U32 container = OMX_U32(container_);  // the demuxer reads the first word
    ASSERT_EQ(c->SetParameter(c, OMX_INDEXTYPE(OMX_IndexVendorParamContainerType), &container), OMX_ErrorNone);
    ASSERT_EQ(c->SetParameter(c, OMX_INDEXTYPE(OMX_IndexVendorParamCDKDMXInfo), &info_), OMX_ErrorNone);
  }
  cdmx_func_t front_ = nullptr;
  cdmx_info_t info_{};
  int container_ = 0;

 private:
  cdk_service_table_t table_{};
  std::string path_;
};

// Copies the list under the sink's mutex, since the sink may still be adding buffers on its own
// thread. The caller can then walk the copy without the lock.
std::vector<omx_test_received> received(OMX_HANDLETYPE sink) {
  omx_test_state* s = omx_test_state_of(sink);
  std::lock_guard<std::mutex> g(s->mutex);
  return s->received;
}

struct graph_case {
  const char* file;
};

class DemuxPlay : public ::testing::TestWithParam<graph_case> {};

// Plays a file through the demuxer and then reads the same file through the front alone. The audio
// must match frame by frame in bytes and time; for the video, the first buffer's flag, the number
// of buffers and the single end are checked.
TEST_P(DemuxPlay, EveryFrameOfBothStreamsOutOnceThenOneEndEach) {
  DemuxGraph engine(GetParam().file);
  ASSERT_TRUE(engine.open());
  OmxEventRecorder rec;
  OmxTestComponent dmx(conComponents, "OMX.soc.demuxer.cdk", &rec);
  OmxTestComponent vsink(test_sinks(), "OMX.test.sink.video", &rec);
  OmxTestComponent asink(test_sinks(), "OMX.test.sink", &rec);
  ASSERT_EQ(dmx.init_result(), OMX_ErrorNone);
  engine.configure(dmx);
  // No clock is tunnelled here. An enabled port without buffers would keep the component from
  // completing its change to Idle.
  ASSERT_TRUE(omx_test_disable_port(rec, dmx, CDKDMX_CLOCK_PORT));
  ASSERT_EQ(OMX_SetupTunnel(dmx, 0, vsink, 0), OMX_ErrorNone);
  ASSERT_EQ(OMX_SetupTunnel(dmx, 1, asink, 0), OMX_ErrorNone);
  // On the way up the sinks are listed before the demuxer that feeds them; on the way down the
  // demuxer comes first.
  ASSERT_TRUE(omx_test_graph_state(rec, {vsink, asink, dmx}, OMX_StateIdle));
  ASSERT_TRUE(omx_test_graph_state(rec, {vsink, asink, dmx}, OMX_StateExecuting));
  ASSERT_TRUE(rec.wait_for(vsink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, 20000));
  ASSERT_TRUE(rec.wait_for(asink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, 20000));
  // Leaves time for a surplus end of stream to arrive, which the counts of one further down would
  // then catch.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(omx_test_graph_state(rec, {dmx, vsink, asink}, OMX_StateIdle));
  // Read in Idle, after the streams have ended and before the components go back to Loaded.
  int32_t eof = 0;
  ASSERT_EQ(dmx->GetConfig(dmx, OMX_INDEXTYPE(OMX_IndexVendorGetDemuxerEOFState), &eof), OMX_ErrorNone);
  EXPECT_EQ(eof, CDKDMX_EOS_ALL);
  ASSERT_TRUE(omx_test_graph_state(rec, {dmx, vsink, asink}, OMX_StateLoaded));

  auto audio = received(asink);
  auto video = received(vsink);
  // The front alone, opened again: the same audio frames in the same order.
  engine.front_(CDMX_CLOSE, 0, nullptr, nullptr);
  // The demuxer is back in Loaded by now, so the front can be closed and opened again to read from
  // the beginning without two readers sharing it.
  ASSERT_TRUE(engine.open());
  // Static, to keep a read buffer of this size off the stack.
  static uint8_t buffer[CDKDMX_READ_BUFFER_SIZE];
  std::vector<std::vector<uint8_t>> expected;
  std::vector<int32_t> stamps;
  // Asks for audio alone until the front returns a negative value, which marks the end here.
  for (;;) {
    cdmx_input_t in = {buffer, sizeof buffer, CDMX_TYPE_AUDIO, {0, 0}};
    cdmx_output_t out = {};
    if (engine.front_(CDMX_GETSTREAM, 0, &in, &out) < 0) break;
    // The bytes are copied out because the next read uses the same buffer.
    expected.emplace_back(out.data, out.data + out.length);
    stamps.push_back(out.timestamp);
  }
  // Buffers without bytes, such as one that only carries the end flag, have no counterpart in the
  // front's output. Dropping them keeps both lists aligned by index.
  std::vector<omx_test_received> frames;
  for (const auto& b : audio)
    if (!b.bytes.empty()) frames.push_back(b);
  ASSERT_EQ(frames.size(), expected.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].bytes, expected[i]) << i;
    // The front stamps in milliseconds and OMX ticks are microseconds, so 1500 must arrive as
    // 1500000.
    EXPECT_EQ(frames[i].timeStamp, OMX_TICKS(stamps[i]) * 1000) << i;
  }
  // Two empty lists would pass the comparisons above, and the next line needs a first element.
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(frames[0].flags & OMX_BUFFERFLAG_STARTTIME);
  EXPECT_EQ(rec.count(dmx, OMX_EventBufferFlag, 0), 1u);
  EXPECT_EQ(rec.count(dmx, OMX_EventBufferFlag, 1), 1u);
  EXPECT_GT(video.size(), 1u);
  EXPECT_TRUE(video[0].flags & OMX_BUFFERFLAG_STARTTIME);
}

INSTANTIATE_TEST_SUITE_P(Files, DemuxPlay,
                         ::testing::Values(graph_case{"h264_aac.mkv"}, graph_case{"mpeg4_mp3.mp4"},
                                           graph_case{"h263_mp2.avi"}, graph_case{"h264_ac3.avi"},
                                           graph_case{"mpeg2_mp2.ts"}),
                         [](const ::testing::TestParamInfo<graph_case>& i) {
                           // Test names may hold only letters, digits and underscores, so the dot
                           // in mpeg2_mp2.ts becomes an underscore.
                           std::string n = i.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The demuxer into test sinks, the engine's records set before or while it runs.
class DemuxControl : public ::testing::Test {
 protected:
  // Brings the graph up to Executing. The callback runs in Idle, after the tunnels are made and
  // before any component is told to execute, so records set there are in place when the demuxer
  // starts. A failed assertion leaves only this function, with running still false.
  void start(const char* file, const std::function<void()>& before = {}) {
    engine = std::make_unique<DemuxGraph>(file);
    ASSERT_TRUE(engine->open());
    ASSERT_EQ(dmx.init_result(), OMX_ErrorNone);
    engine->configure(dmx);
    ASSERT_TRUE(omx_test_disable_port(rec, dmx, CDKDMX_CLOCK_PORT));
    ASSERT_EQ(OMX_SetupTunnel(dmx, 0, vsink, 0), OMX_ErrorNone);
    ASSERT_EQ(OMX_SetupTunnel(dmx, 1, asink, 0), OMX_ErrorNone);
    ASSERT_TRUE(omx_test_graph_state(rec, {vsink, asink, dmx}, OMX_StateIdle));
    if (before) before();
    ASSERT_TRUE(omx_test_graph_state(rec, {vsink, asink, dmx}, OMX_StateExecuting));
    running = true;
  }
  // Does nothing unless start() reached its end. The timing log test calls it by hand and then
  // clears running, so the framework's own call returns at once.
  void TearDown() override {
    if (!running) return;
    set(OMX_IndexVendorConfigPlaySpeed, 1.0f);  // a paused buffer thread leaves its wait
    EXPECT_TRUE(omx_test_graph_state(rec, {dmx, vsink, asink}, OMX_StateIdle));
    EXPECT_TRUE(omx_test_graph_state(rec, {dmx, vsink, asink}, OMX_StateLoaded));
  }
  // Copies the value's bits into the front of a zeroed 16-byte record. The type of the argument
  // therefore matters: 1.0f is stored as 0x3F800000 and int32_t(1) as 1, so pass a float for the
  // speed and an int32_t for counts and switches.
  template <typename T>
  void set(OMX_U32 index, T value) {
    uint32_t rec_[4] = {};
    std::memcpy(rec_, &value, sizeof value);
    ASSERT_EQ(dmx->SetConfig(dmx, OMX_INDEXTYPE(index), rec_), OMX_ErrorNone);
  }
  // Takes microseconds. The port index stays 0, the video port; a seek addressed to port 1 is
  // refused with OMX_ErrorBadPortIndex.
  void seek_to_us(OMX_TICKS t) {
    OMX_TIME_CONFIG_TIMESTAMPTYPE ts{};
    setHeader(&ts, sizeof ts);
    ts.nTimestamp = t;
    ASSERT_EQ(dmx->SetConfig(dmx, OMX_IndexConfigTimePosition, &ts), OMX_ErrorNone);
  }
  // Waits up to 20 seconds for each sink in turn; if the video never ends, the audio is not waited
  // for.
  bool ended() {
    return rec.wait_for(vsink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, 20000) &&
           rec.wait_for(asink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, 20000);
  }
  // The sink's buffers that carry data, in order of arrival. Empty ones are left out so that the
  // first element is a real frame.
  static std::vector<omx_test_received> filled(OMX_HANDLETYPE sink) {
    std::vector<omx_test_received> out;
    for (auto& b : received(sink))
      if (!b.bytes.empty()) out.push_back(b);
    return out;
  }

  // Declared first and so destroyed last: the front is closed after the components that use it are
  // gone.
  std::unique_ptr<DemuxGraph> engine;
  OmxEventRecorder rec;
  OmxTestComponent dmx{conComponents, "OMX.soc.demuxer.cdk", &rec};
  OmxTestComponent vsink{test_sinks(), "OMX.test.sink.video", &rec};
  OmxTestComponent asink{test_sinks(), "OMX.test.sink", &rec};
  bool running = false;
};

// An ordinary seek to 1.5 s, asked for before the demuxer runs, so even the first frames delivered
// must come from the new position.
TEST_F(DemuxControl, SeekLandsOnTheKeyFrameAndTheAudioFollows) {
  constexpr OMX_TICKS target = 1500000;
  start("h264_aac.mkv", [&] { seek_to_us(target); });
  ASSERT_TRUE(ended());
  auto video = filled(vsink);
  auto audio = filled(asink);
  ASSERT_FALSE(video.empty());
  ASSERT_FALSE(audio.empty());
  // The container lands on the key frame at or before the target; the audio follows it.
  EXPECT_LE(video[0].timeStamp, target);
  // Together with the line above this accepts a first frame later than 400000 and no later than
  // 1500000, which rules out a play from the start of the file.
  EXPECT_GT(video[0].timeStamp, target - 1100000);
  // The audio is measured against where the video landed, not against the target: with video at
  // 1000000, audio must start between 900000 and 1100000.
  EXPECT_NEAR(double(audio[0].timeStamp), double(video[0].timeStamp), 100000);
  // Frames between the key frame and the target are shown after an ordinary seek; hiding them
  // belongs to the accurate mode alone.
  for (auto& v : video) EXPECT_FALSE(v.flags & OMX_BUFFERFLAG_DECODEONLY);
}

// Frames before the target are still delivered, because the decoder needs them as references, but
// they must carry the decode-only flag.
TEST_F(DemuxControl, AccurateSeekShowsAndPlaysNothingBeforeTheTarget) {
  constexpr OMX_TICKS target = 1500000;
  start("h264_aac.mkv", [&] {
    set(OMX_IndexVendorConfigAccurateSeek, int32_t(1));
    seek_to_us(target);
  });
  ASSERT_TRUE(ended());
  auto video = filled(vsink);
  auto audio = filled(asink);
  ASSERT_FALSE(video.empty());
  EXPECT_LT(video[0].timeStamp, target);  // decoding starts at the key frame before it
  bool shown = false;
  // The first frame without the flag turns shown on, and it stays on. A frame at 1400000 must
  // therefore arrive while shown is false and one at 1500000 when it is true; a frame stamped
  // before the target after that point fails.
  for (auto& v : video) {
    if (!(v.flags & OMX_BUFFERFLAG_DECODEONLY)) shown = true;
    EXPECT_EQ(shown, v.timeStamp >= target) << v.timeStamp;
  }
  EXPECT_TRUE(shown);
  size_t played = 0;
  for (auto& a : audio) {
    if (a.flags & OMX_BUFFERFLAG_DECODEONLY) continue;
    ++played;
    EXPECT_GE(a.timeStamp, target);
  }
  // Without this, audio flagged decode-only from start to end would pass the loop unnoticed.
  EXPECT_GT(played, 0u);
}

// A front whose seeks land past the target and whose second seek fails with -5.
cdmx_func_t g_real_front;
// A front is a plain function pointer and cannot carry state, so the real front and the number of
// seeks live in globals.
int g_seeks;
// Stands in front of the real front. The first seek is moved to 1100 ms, beyond the 500 ms asked
// for, so that an accurate seek has to try again; the second returns -5 without reaching the real
// front, whose position stays as it was. Other operations pass through unchanged.
int failing_reseek_front(int op, int unused, void* in, void* out) {
  if (op == CDMX_SEEK && ++g_seeks == 2) return -5;
  if (op == CDMX_SEEK) static_cast<cdmx_seek_t*>(in)->time_ms = 1100;  // the key frame after 500 ms
  return g_real_front(op, unused, in, out);
}

// Checks that when the second attempt of an accurate seek fails, the demuxer keeps the position
// the first one reached and makes no third attempt.
TEST_F(DemuxControl, FailedAccurateReseekReadsOnWithoutASecondDivision) {
  start("h264_aac.mkv", [&] {
    OMX_VENDOR_AUDIOINFOTYPE skip{};
    skip.nSkipAudio = 1;  // no audio reads while the front is swapped
    ASSERT_EQ(dmx->SetParameter(dmx, OMX_INDEXTYPE(OMX_IndexVendorParamSkipAudio), &skip), OMX_ErrorNone);
    set(OMX_IndexVendorConfigPlaySpeed, 0.0f);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the buffer thread waits paused
  // The function pointer in the component's private record is exchanged while the buffer thread is
  // paused; swapping it during a read could mix the two fronts. The real one is saved first
  // because the replacement calls it.
  auto* p = static_cast<omx_cdkdmx_component_Private*>(omx_base_private(dmx.get()));
  g_real_front = p->front;
  p->front = failing_reseek_front;
  set(OMX_IndexVendorConfigAccurateSeek, int32_t(1));
  seek_to_us(500000);
  set(OMX_IndexVendorConfigPlaySpeed, 1.0f);  // published with the speed
  // Only the video end is awaited, since audio is skipped in this test.
  ASSERT_TRUE(rec.wait_for(vsink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, 20000));
  EXPECT_EQ(g_seeks, 2);
  auto video = filled(vsink);
  ASSERT_FALSE(video.empty());
  // Read on from where the first seek landed, shown, not from the start of the file.
  for (auto& v : video) {
    // The first seek went to 1100 ms, so 1000000 leaves 100 ms of room for where it really landed,
    // while a restart from the beginning would give stamps near 0.
    EXPECT_GE(v.timeStamp, 1000000) << v.timeStamp;
    EXPECT_FALSE(v.flags & OMX_BUFFERFLAG_DECODEONLY);
  }
}

// Pauses before the start, so the first count also shows that entering Executing delivers nothing
// by itself.
TEST_F(DemuxControl, StepFromPauseGivesExactlyOneVideoFrame) {
  start("h264_aac.mkv", [&] { set(OMX_IndexVendorConfigPlaySpeed, 0.0f); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(filled(vsink).size(), 0u);
  set(OMX_IndexVendorConfigStepCount, int32_t(1));
  // Long enough for a second frame to show up if the step did not stop after one.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(filled(vsink).size(), 1u);
}

// Nothing lies before the first frame, so scanning backwards from there must end the stream
// instead of waiting. The state read afterwards must report both streams as ended, although only
// the video sink's end is awaited.
TEST_F(DemuxControl, BackScanFromTheStartEndsTheStream) {
  start("h264_aac.mkv", [&] { set(OMX_IndexVendorConfigPlaySpeed, -4.0f); set(OMX_IndexVendorConfigScanFrameDone, int32_t(1)); });
  EXPECT_TRUE(rec.wait_for(vsink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, 5000));
  int32_t eof = 0;
  dmx->GetConfig(dmx, OMX_INDEXTYPE(OMX_IndexVendorGetDemuxerEOFState), &eof);
  EXPECT_EQ(eof, CDKDMX_EOS_ALL);
}

// The speed goes to 4 and back to 1 before the demuxer runs, so the change itself, not any scanned
// frame, has to cause the mark.
TEST_F(DemuxControl, BackToNormalSpeedAfterAScanMarksTheNextAudioSync) {
  start("h264_aac.mkv", [&] {
    set(OMX_IndexVendorConfigPlaySpeed, 4.0f);
    set(OMX_IndexVendorConfigPlaySpeed, 1.0f);
  });
  ASSERT_TRUE(ended());
  auto audio = filled(asink);
  // With a single frame, a count of one could not tell one marked frame from a track where each is
  // marked.
  ASSERT_GE(audio.size(), 2u);
  size_t sync = 0;
  for (auto& a : audio) sync += (a.flags & OMX_BUFFERFLAG_SYNCFRAME) != 0;
  EXPECT_EQ(sync, 1u);
}

TEST_F(DemuxControl, TransportStreamStartsAtTheSequenceHeader) {
  start("mpeg2_mp2.ts");
  ASSERT_TRUE(ended());
  auto video = filled(vsink);
  ASSERT_FALSE(video.empty());
  // The MPEG-2 sequence header start code. It is searched for throughout the first buffer, so
  // other bytes may precede it.
  const std::vector<uint8_t> seq = {0, 0, 1, 0xB3};
  EXPECT_NE(std::search(video[0].bytes.begin(), video[0].bytes.end(), seq.begin(), seq.end()), video[0].bytes.end());
}

TEST_F(DemuxControl, TimingLogIsWrittenNextToTheMediaAtStop) {
  // The 7 characters of /nand1/ and 1016 more make 1023. This prefix only has to be accepted; the
  // shorter one sent next replaces it and names the log.
  std::string longPrefix = "/nand1/" + std::string(1016, 'p');  // the engine's 1023-byte path
  // Sent once playing (the start resets the log), while the demuxer waits paused.
  start("h264_aac.mkv", [&] { set(OMX_IndexVendorConfigPlaySpeed, 0.0f); });
  ASSERT_EQ(dmx->SetConfig(dmx, OMX_INDEXTYPE(OMX_IndexVendorMeasureStart), longPrefix.data()), OMX_ErrorNone);
  char prefix[] = "/nand1/clip";
  ASSERT_EQ(dmx->SetConfig(dmx, OMX_INDEXTYPE(OMX_IndexVendorMeasureStart), prefix), OMX_ErrorNone);
  set(OMX_IndexVendorConfigPlaySpeed, 1.0f);
  ASSERT_TRUE(ended());
  // The log is written when the demuxer stops, so the graph is taken down here, before the file is
  // opened, instead of after the test body.
  TearDown();
  running = false;
  FILE* f = std::fopen((std::string(board_root()) + "/nand1/clip_dmx.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[64];
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "microsec\n");
  // After the heading the log has 1000 lines however few entries were measured, so the test asks
  // for the full number of lines and at least one value other than zero.
  int lines = 0, nonzero = 0;
  while (std::fgets(line, sizeof line, f)) {
    ++lines;
    nonzero += std::atoll(line) != 0;
  }
  std::fclose(f);
  EXPECT_EQ(lines, 1000);
  EXPECT_GT(nonzero, 0);
}

TEST(DemuxStart, PlainAudioFileIsRefusedAndTheDemuxerStaysIdle) {
  DemuxGraph engine("tone.mp3");
  ASSERT_TRUE(engine.open());
  OmxEventRecorder rec;
  OmxTestComponent dmx(conComponents, "OMX.soc.demuxer.cdk", &rec);
  engine.configure(dmx);
  // With its three ports disabled the demuxer can reach Idle without tunnels or buffers.
  for (OMX_U32 port = 0; port < 3; ++port) ASSERT_TRUE(omx_test_disable_port(rec, dmx, port));
  ASSERT_TRUE(omx_test_set_state(rec, dmx, OMX_StateIdle));
  // The command itself is accepted, because state changes complete asynchronously; the refusal
  // arrives as an error event.
  ASSERT_EQ(dmx->SendCommand(dmx, OMX_CommandStateSet, OMX_StateExecuting, nullptr), OMX_ErrorNone);
  EXPECT_TRUE(rec.wait_error(dmx, OMX_ErrorFormatNotDetected));
  // Time for a late state change or a second error event to appear before both are checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(omx_test_get_state(dmx), OMX_StateIdle);
  EXPECT_EQ(rec.count(dmx, OMX_EventError), 1u);
}

TEST(DemuxStart, FailedStreamSelectionIsReportedAndTheDemuxerStaysIdle) {
  DemuxGraph engine("mpeg2_mp2.ts");
  ASSERT_TRUE(engine.open());
  OmxEventRecorder rec;
  OmxTestComponent dmx(conComponents, "OMX.soc.demuxer.cdk", &rec);
  engine.configure(dmx);
  cdmx_sel_stream_t sel{CDMX_SEL_VIDEO | CDMX_SEL_AUDIO, 0x1FFE, 0x1FFD, 0, 0};  // no such streams
  // Setting the selection succeeds even though no such streams exist. The failure comes with the
  // change to Executing, as an error event whose code the test leaves open.
  ASSERT_EQ(dmx->SetParameter(dmx, OMX_INDEXTYPE(OMX_IndexVendorConfigSelectStream), &sel), OMX_ErrorNone);
  for (OMX_U32 port = 0; port < 3; ++port) ASSERT_TRUE(omx_test_disable_port(rec, dmx, port));
  ASSERT_TRUE(omx_test_set_state(rec, dmx, OMX_StateIdle));
  ASSERT_EQ(dmx->SendCommand(dmx, OMX_CommandStateSet, OMX_StateExecuting, nullptr), OMX_ErrorNone);
  EXPECT_TRUE(rec.wait_for(dmx, OMX_EventError, kOmxAny, 0, 3000));
  EXPECT_EQ(omx_test_get_state(dmx), OMX_StateIdle);
  // The engine closes the front again at the end (the holder does): a repeated close is safe.
}

TEST(DemuxRecords, AnswersOfTheEngineRecords) {
  OmxEventRecorder rec;
  OmxTestComponent dmx(conComponents, "OMX.soc.demuxer.cdk", &rec);
  char name[64] = {};
  ASSERT_EQ(dmx->GetParameter(dmx, OMX_INDEXTYPE(OMX_IndexVendorParamInputFileName), name), OMX_ErrorNone);
  EXPECT_STREQ(name, "still no filename");
  std::string longPath(3000, 'a');
  EXPECT_EQ(dmx->SetParameter(dmx, OMX_INDEXTYPE(OMX_IndexVendorParamInputFileName), longPath.data()), OMX_ErrorNone);
  OMX_TIME_CONFIG_TIMESTAMPTYPE t{};
  setHeader(&t, sizeof t);
  // The ports are 0 to 2, so 3 is out of range. Port 1 exists but is refused as well, since a seek
  // is not taken on the audio port.
  t.nPortIndex = 3;
  EXPECT_EQ(dmx->SetConfig(dmx, OMX_IndexConfigTimePosition, &t), OMX_ErrorBadPortIndex);
  t.nPortIndex = 1;
  EXPECT_EQ(dmx->SetConfig(dmx, OMX_IndexConfigTimePosition, &t), OMX_ErrorBadPortIndex);
  OMX_INDEXTYPE index;
  EXPECT_EQ(dmx->GetExtensionIndex(dmx, const_cast<char*>("OMX.soc.index.param.parser.mediainfo"), &index),
            OMX_ErrorNone);
  EXPECT_EQ(OMX_U32(index), 0x7F000002u);
  EXPECT_EQ(dmx->GetExtensionIndex(dmx, const_cast<char*>("OMX.soc.index.nothing"), &index), OMX_ErrorBadParameter);
}

// Each port-format record is answered for its own port only: the audio record for port 0 (the
// video port) is refused, not answered with the audio port's.
TEST(DemuxRecords, PortFormatsAnswerOnlyTheirOwnPort) {
  OmxEventRecorder rec;
  OmxTestComponent dmx(conComponents, "OMX.soc.demuxer.cdk", &rec);
  struct {
    OMX_INDEXTYPE index;
    OMX_U32 port;
    OMX_ERRORTYPE result;
  } const cases[] = {
      {OMX_IndexParamVideoPortFormat, CDKDMX_VIDEO_PORT, OMX_ErrorNone},
      {OMX_IndexParamVideoPortFormat, CDKDMX_AUDIO_PORT, OMX_ErrorBadPortIndex},
      {OMX_IndexParamAudioPortFormat, CDKDMX_AUDIO_PORT, OMX_ErrorNone},
      {OMX_IndexParamAudioPortFormat, CDKDMX_VIDEO_PORT, OMX_ErrorBadPortIndex},
      {OMX_IndexParamAudioPortFormat, CDKDMX_CLOCK_PORT, OMX_ErrorBadPortIndex},
  };
  // The answer names the port asked for, or the record is left as it was.
  auto get = [&](auto record, OMX_INDEXTYPE index, OMX_U32 port) {
    // The record arrives by value, so each call starts from a fresh one, and the generic parameter
    // lets one lambda serve both the video and the audio type.
    setHeader(&record, sizeof record);
    record.nPortIndex = port;
    OMX_ERRORTYPE err = dmx->GetParameter(dmx, index, &record);
    EXPECT_EQ(record.nPortIndex, port);
    return err;
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "index " << std::hex << k.index << " port " << k.port);
    if (k.index == OMX_IndexParamVideoPortFormat)
      EXPECT_EQ(get(OMX_VIDEO_PARAM_PORTFORMATTYPE{}, k.index, k.port), k.result);
    else
      EXPECT_EQ(get(OMX_AUDIO_PARAM_PORTFORMATTYPE{}, k.index, k.port), k.result);
  }
}

// Seeks asked for in quick succession while the buffer thread takes them: the last one asked
// for is always taken, none falls between the take's read and its clear.
TEST(DemuxRecords, LastSeekAskedForIsAlwaysTaken) {
  OmxEventRecorder rec;
  OmxTestComponent dmx(conComponents, "OMX.soc.demuxer.cdk", &rec);
  auto* p = omx_component_private<omx_cdkdmx_component_Private>(dmx.get());
  // Starts at -1 because the first round asks for position 0, which would otherwise look taken
  // already.
  std::atomic<OMX_TICKS> taken{-1};
  std::atomic<bool> stop{false};
  // Plays the part of the buffer thread: it polls without pause, so that its take often coincides
  // with a new request, and ignores the answer that means no seek is waiting.
  std::thread taker([&] {
    while (!stop) {
      OMX_TICKS t = omx_cdkdmx_seek_take(p);
      if (t != CDKDMX_NO_SEEK) taken = t;
    }
  });
  OMX_TIME_CONFIG_TIMESTAMPTYPE ts{};
  setHeader(&ts, sizeof ts);
  int lost = 0;
  // Each round stores its own number as the position and waits up to a second for the taker to
  // report it. The loop ends at the first loss, so a failure costs about one second, not one for
  // each of the 20000 rounds.
  for (OMX_TICKS round = 0; round < 20000 && lost == 0; ++round) {
    ts.nTimestamp = round;
    ASSERT_EQ(dmx->SetConfig(dmx, OMX_IndexConfigTimePosition, &ts), OMX_ErrorNone);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (taken != round && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (taken != round) ++lost;
  }
  stop = true;
  taker.join();
  EXPECT_EQ(lost, 0);
}

TEST(DemuxRecords, OneInstanceAtATime) { omx_test_expect_one_instance(conComponents, "OMX.soc.demuxer.cdk"); }

}  // namespace
