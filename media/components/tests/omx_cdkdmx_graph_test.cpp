// The audio graph of one play, tunnelled as the video engine tunnels it: demuxer, audio
// decoder, ALSA sink on the recording test card, the media clock on the sink and the demuxer,
// and a sink that empties the video buffers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <cstring>
#include <string>

#include "board/board.h"
#include "cdk_audio_media.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk_test_service.h"
#include "media_fixture.h"
#include "components/omx_cdkdmx_component.h"
#include "components/omx_clocksrc_component.h"
#include "omx/omx_component_util.h"
#include "omx_cdkdmx_graph.h"
#include "sound_fixture.h"

namespace {

// One track to play. With exact set the recording must equal the reference sample for sample,
// which a lossless codec allows; the other rows are judged by signal-to-noise ratio.
struct graph_row {
  const char* file;
  bool exact;
  const char* encode;  // made here with a tiny video track (null: the shared fixture)
};

// The trailing space matters: the row's encode options and the output path are appended directly
// to this text.
constexpr const char* kMadeInput =
    "-f lavfi -i testsrc=size=64x48:rate=10:duration=2 "
    "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 -c:v mpeg4 ";

class AudioGraph : public ::testing::TestWithParam<graph_row> {
 protected:
  void SetUp() override {
    table_ = cdk_test_service_table();
    cdk_test_register(&table_);
  }
  // Runs after the test body's locals are gone, so the front is closed only once the graph that
  // reads through it has been destroyed. A container without a front leaves the pointer null.
  void TearDown() override {
    if (front) front(CDMX_CLOSE, 0, nullptr, nullptr);
  }
  // Returns an empty string when ffmpeg fails, which the test checks before it opens the file.
  std::string media(const graph_row& row) {
    if (!row.encode) return soc_test_media(row.file);
    std::string path = std::string(board_root()) + "/" + row.file;
    return audio_test_ffmpeg(std::string(kMadeInput) + row.encode + " " + path) ? path : "";
  }
  // The engine's open of the file.
  bool open(const std::string& path) {
    // The container type picks the front, and info is filled only after CDMX_INIT has succeeded. A
    // negative result from either call counts as failure.
    container = get_input_container_type(path.c_str());
    front = SOC_CDK_GetDMXFunc(container);
    if (!front || front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table_) < 0) return false;
    return front(CDMX_GET_INFO, 0, nullptr, &info) >= 0;
  }

  cdmx_func_t front = nullptr;
  cdmx_info_t info{};
  int container = 0;

 private:
  cdk_service_table_t table_{};
};

TEST_P(AudioGraph, TrackPlaysInRealTimeWithTheReferenceSamplesAndEnds) {
  const graph_row& row = GetParam();
  const std::string path = media(row);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(open(path));
  std::string recording = sound_record_begin();

  dmx_audio_graph g;
  // Taken before the start, so the measured time includes the graph's set-up; the upper bound
  // below leaves 1500 ms for it.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(g.start(info, container));
  ASSERT_TRUE(g.wait_end(20000));
  double took_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // The sink's end implies that the audio port has ended, but the video port may still be running,
  // so its end is waited for before it is counted.
  EXPECT_EQ(g.rec.count(g.dmx, OMX_EventBufferFlag, 1), 1u);
  EXPECT_TRUE(g.rec.wait_for(g.dmx, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, 5000));
  EXPECT_EQ(g.rec.count(g.dmx, OMX_EventBufferFlag, 0), 1u);
  ASSERT_TRUE(g.stop());

  auto segs = sound_record_read(recording);
  ASSERT_EQ(segs.size(), 1u);
  // Mono stays mono here; every other channel count is compared as stereo.
  const int channels = info.channels == 1 ? 1 : 2;
  const std::vector<int16_t> src = audio_test_reference(path, channels);
  std::vector<int16_t> want;
  // The recording is compared as two channels, so a mono sample is doubled: a, b becomes a, a, b,
  // b.
  for (int16_t v : src) {
    want.push_back(v);
    if (channels == 1) want.push_back(v);
  }
  const std::vector<int16_t> got(reinterpret_cast<const int16_t*>(segs[0].data.data()),
                                 reinterpret_cast<const int16_t*>(segs[0].data.data() + segs[0].data.size()));
  if (row.exact)
    EXPECT_TRUE(got == want) << got.size() << " vs " << want.size();
  else
    EXPECT_GT(audio_test_snr(got, want, 2, 3000), 25);
  // Paced by the card: the play takes the track's length (a late start only adds).
  const double duration_ms = 1000.0 * double(got.size() / 2) / segs[0].rate;
  // For example, 176400 samples are 88200 stereo frames, at 44100 Hz 2000 ms, so the play must
  // take more than 1600 and less than 3500 ms.
  EXPECT_GT(took_ms, duration_ms * 0.8);
  EXPECT_LT(took_ms, duration_ms + 1500);
}

// Paced by the card, the clock's media time runs at one second per second: over 10 s of play
// it moves on 10 s of the wall clock, within 1 %.
TEST_F(AudioGraph, MediaTimeRunsAtOneSecondPerSecond) {
  const std::string path = soc_test_media("seek_h264.mkv");
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(open(path));
  sound_record_begin();
  dmx_audio_graph g;
  ASSERT_TRUE(g.start(info, container));
  auto* clock = omx_component_private<omx_clocksrc_component_Private>(g.clock.get());
  // Media time is the media base plus the wall time since the wall base. With bases 2000000 and
  // 5000000, a wall clock of 5500000 gives 2500000. While the bases stand still this advances
  // exactly with the wall clock, so the ratio below can leave 1 only when they are moved between
  // the two samples.
  auto media_now = [&] { return clock->mediaBase + (clocksrc_now_us() - clock->wallBase); };
  // Start-up is kept out of the measurement.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const int64_t wall0 = clocksrc_now_us(), media0 = media_now();
  std::this_thread::sleep_for(std::chrono::milliseconds(10000));
  const int64_t wall1 = clocksrc_now_us(), media1 = media_now();
  EXPECT_NEAR(double(media1 - media0) / double(wall1 - wall0), 1.0, 0.01)
      << (media1 - media0) << " us of media in " << (wall1 - wall0) << " us";
  ASSERT_TRUE(g.wait_end(5000));
  ASSERT_TRUE(g.stop());
}

INSTANTIATE_TEST_SUITE_P(Tracks, AudioGraph,
                         ::testing::Values(graph_row{"h264_aac.mkv", false, nullptr},
                                           graph_row{"mpeg4_mp3.mp4", false, nullptr},
                                           graph_row{"h263_mp2.avi", false, nullptr},
                                           graph_row{"h264_ac3.avi", false, nullptr},
                                           graph_row{"h263_flac.mkv", true, nullptr},
                                           graph_row{"dx50_pcm.avi", true, nullptr},
                                           graph_row{"vorbis_video.mkv", false, "-c:a libvorbis -f matroska"}),
                         [](const ::testing::TestParamInfo<graph_row>& i) {
                           // Test names may hold only letters, digits and underscores, so
                           // h264_aac.mkv becomes h264_aac_mkv.
                           std::string n = i.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
