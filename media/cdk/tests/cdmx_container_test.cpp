// The container fronts over generated files, against libavformat reading them directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk_test_service.h"
#include "cdk/cdmx_front.h"
#include "cdmx_front_fixture.h"
#include "cdmx_reference.h"
#include "media_fixture.h"

namespace {

// One sample file with what the front must report for it. The same row drives all three
// parameterised tests, so a new file needs its flags right for opening, reading and seeking alike.
struct file_case_t {
  const char* file;
  // The number get_input_container_type must return, which also picks the front. In the table 1 is
  // Matroska, 2 MP4 and 3GP, 3 AVI, 8 plain audio and 11 FLV.
  int container;
  const char* fourcc;  // null: no video
  int32_t audio_tag;   // 0: no audio
  int32_t sample_rate, channels;
  bool decode_order;   // stamps monotonic in decode order (MP4, AVI, FLV)
  bool h264;
  bool key_index;      // the record gives 2 or more key-frame index entries
};

const file_case_t conFiles[] = {
    {"h264_aac.mkv", 1, "H264", 0xAAC0, 44100, 1, false, true, false},
    {"mpeg4_two_audio.mkv", 1, "FMP4", 0x0055, 44100, 1, false, false, false},
    {"h264_ac3_nocues.mkv", 1, "H264", 0x2000, 44100, 1, false, true, false},
    {"h263_flac.mkv", 1, "H263", 0xF1AC, 44100, 1, false, false, false},
    {"h264_aac.mp4", 2, "avc1", 0xAAC0, 44100, 1, true, true, true},
    {"mpeg4_mp3.mp4", 2, "mp4v", 0x0055, 44100, 1, true, false, true},
    {"xvid_mp3.avi", 3, "XVID", 0x0055, 44100, 1, true, false, false},
    {"dx50_pcm.avi", 3, "DX50", 0x0001, 44100, 1, true, false, false},
    {"h264_ac3.avi", 3, "H264", 0x2000, 44100, 1, true, true, false},
    {"h263_mp2.avi", 3, "H263", 0x0050, 44100, 1, true, false, false},
    {"h263_aac.3gp", 2, "s263", 0xAAC0, 44100, 1, true, false, true},
    {"mpeg4_ac3.mp4", 2, "mp4v", 0x2000, 44100, 1, true, false, true},
    {"h264_aac_index.flv", 11, "H264", 0xAAC0, 44100, 1, true, true, true},
    {"flv1_mp3.flv", 11, "FLV1", 0x0055, 44100, 1, true, false, false},
    {"tone.aac", 8, nullptr, 0xAAC0, 44100, 1, false, false, false},
    {"tone.mp3", 8, nullptr, 0x0055, 44100, 1, false, false, false},
    {"tagged.mp3", 8, nullptr, 0x0055, 44100, 1, false, false, false},
    {"tone.mp2", 8, nullptr, 0x0050, 44100, 1, false, false, false},
    {"tone.flac", 8, nullptr, 0xF1AC, 44100, 1, false, false, false},
    {"tone.wav", 8, nullptr, 0x0001, 44100, 1, false, false, false},
};

// GoogleTest finds this by argument-dependent lookup and prints the file name in failures instead
// of the raw bytes of the struct.
void PrintTo(const file_case_t& c, std::ostream* os) { *os << c.file; }

// A frame kept after its read. The start of the data is copied because the next read goes through
// the same buffer.
struct frame_t {
  int type, length, timestamp, key;
  std::vector<uint8_t> head;
};

class ContainerTest : public CdmxFrontTest<file_case_t> {
 protected:
  ContainerTest() : CdmxFrontTest(4096) {}
  // On any nonzero result f is left as it was, so callers must check the result before looking at
  // it. At most 64 bytes of the frame are copied, enough for the parameter sets looked for at its
  // start.
  int read(int wanted, frame_t* f) {
    cdmx_output_t out;
    int r = read_output(wanted, &out);
    if (r == 0) {
      *f = {out.type, out.length, out.timestamp, out.key_frame,
            std::vector<uint8_t>(out.data, out.data + std::min(out.length, 64))};
    }
    return r;
  }
  // Stops at the first nonzero result, whether an end code or an error, and hands it back in end;
  // the caller has to compare it with the code it expects.
  std::vector<frame_t> read_all(int wanted, int* end) {
    std::vector<frame_t> frames;
    frame_t f;
    while ((*end = read(wanted, &f)) == 0) frames.push_back(f);
    return frames;
  }
};

// The stamps the front is to give, from libavformat's own reading.
std::vector<int64_t> expected_stamps(const cdmx_ref_stream_t& s, bool decode_order) {
  // Fronts without decode order stamps must give the presentation stamps, which may go back and
  // forth where frames are reordered.
  if (!decode_order) return s.pts_ms;
  std::vector<int64_t> out;
  // Decode stamps are shifted so that the first equals the first presentation stamp. With pts 80
  // and dts 0 at the start, dts 0, 40, 80 become 80, 120, 160. INT64_MIN marks a missing stamp and
  // must stay out of the subtraction, so it gives offset 0.
  int64_t offset = s.pts_ms.empty() || s.pts_ms[0] == INT64_MIN ? 0 : s.pts_ms[0] - s.dts_ms[0];
  for (int64_t d : s.dts_ms) out.push_back(d + offset);
  return out;
}

// True when the bytes begin with a start code and SPS (0x67) and a start code and PPS (0x68)
// follows anywhere after. The size check comes first because std::equal would otherwise read past
// a short vector.
bool has_annexb_sps_pps(const std::vector<uint8_t>& h) {
  static const uint8_t sps[] = {0, 0, 0, 1, 0x67}, pps[] = {0, 0, 0, 1, 0x68};
  if (h.size() < 5 || !std::equal(sps, sps + 5, h.begin())) return false;
  return std::search(h.begin(), h.end(), pps, pps + 5) != h.end();
}

}  // namespace

TEST_P(ContainerTest, DetectsOpensAndDescribes) {
  const file_case_t& c = GetParam();
  EXPECT_EQ(get_input_container_type(path_.c_str()), c.container);
  cdmx_info_t info;
  open(&info);
  // The samples last two seconds; 80 ms is two frames at 25 frames a second.
  EXPECT_NEAR(info.duration_ms, 2000, 80);
  if (c.fourcc) {
    EXPECT_EQ(info.width, 176);
    EXPECT_EQ(info.height, 144);
    // Frame rates are in thousandths, so 25000 means 25 frames a second.
    EXPECT_EQ(info.frame_rate, 25000);
    EXPECT_EQ(info.video_fourcc, cdk_fourcc(c.fourcc));
    // A negative type would mean the front reports a code that the lookup does not know. The audio
    // tag is checked the same way below.
    EXPECT_GE(get_video_codec_type(info.video_fourcc), 0);
    if (c.key_index) {
      EXPECT_GE(info.key_index_count, 2);
    }
  } else {
    EXPECT_EQ(info.video_fourcc, 0u);
  }
  if (c.h264 && (c.container == 1 || c.container == 2)) {  // avcC: Annex B at the address, avcC length
    cdmx_ref_t ref = cdmx_reference_read(path_);
    // The length reported is that of the avcC record in the file, as libavformat gives it,
    // although the bytes at the address have been rewritten.
    EXPECT_EQ(info.video_extra_len, ref.video_extra_len);
    ASSERT_NE(info.video_extra, nullptr);
    EXPECT_TRUE(has_annexb_sps_pps(std::vector<uint8_t>(info.video_extra, info.video_extra + info.video_extra_len)));
  }
  EXPECT_EQ(info.audio_tag, c.audio_tag);
  EXPECT_EQ(info.sample_rate, c.sample_rate);
  EXPECT_EQ(info.channels, c.channels);
  EXPECT_GE(get_audio_codec_type(static_cast<uint32_t>(info.audio_tag)), 0);
  // The record stays the same size whatever a front fills.
  static_assert(sizeof info == 400);
}

TEST_P(ContainerTest, ReadsEveryFrameInOrderToTheEnd) {
  const file_case_t& c = GetParam();
  cdmx_ref_t ref = cdmx_reference_read(path_);
  ASSERT_TRUE(ref.ok);
  cdmx_info_t info;
  open(&info);
  int end = 0;
  if (c.fourcc) {
    std::vector<frame_t> v = read_all(CDMX_TYPE_VIDEO, &end);
    EXPECT_EQ(end, CDMX_END_VIDEO);
    ASSERT_EQ(v.size(), ref.video.sizes.size());
    // Frame 0 is left out because the front may put the sequence header before it, making it
    // longer than the packet in the file. It only has to be at least as long.
    for (size_t i = 1; i < v.size(); ++i) EXPECT_EQ(v[i].length, ref.video.sizes[i]) << i;
    EXPECT_GE(v[0].length, ref.video.sizes[0]);
    if (c.h264) {
      EXPECT_TRUE(has_annexb_sps_pps(v[0].head));
    }
    EXPECT_TRUE(v[0].key);
    std::vector<int64_t> ours, want = expected_stamps(ref.video, c.decode_order);
    for (const frame_t& f : v) ours.push_back(f.timestamp);
    // Comparing whole vectors also catches a stamp that is right but in the wrong place.
    EXPECT_EQ(ours, want);
    if (c.decode_order) {
      EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end()));
    }
  }
  std::vector<frame_t> a = read_all(CDMX_TYPE_AUDIO, &end);
  // Plain audio has an end code of its own, since no other stream can still have data.
  EXPECT_EQ(end, c.container == 8 ? CDMX_END_AUDIO_FILE : CDMX_END_AUDIO);
  ASSERT_EQ(a.size(), ref.audio.sizes.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].length, ref.audio.sizes[i]) << i;
    if (i) {
      EXPECT_GE(a[i].timestamp, a[i - 1].timestamp) << i;
    }
  }
  frame_t f;
  // Both streams have been read to their ends by now, so asking for any type must report the end
  // of the file and not of one stream.
  if (c.container != 8) {
    EXPECT_EQ(read(CDMX_TYPE_ANY, &f), CDMX_END_FILE);
  }
}

TEST_P(ContainerTest, SeeksToTheKeyFrameAtOrBefore) {
  const file_case_t& c = GetParam();
  if (!c.fourcc && c.container != 8) GTEST_SKIP();
  cdmx_info_t info;
  open(&info);
  // Without key-frame entries this front refuses to seek at all, so the refusal is the whole test
  // for such a file.
  if (c.container == 11 && !c.key_index) {
    cdmx_seek_t s = {1000, 1};
    EXPECT_EQ(front_(CDMX_SEEK, 0, &s, nullptr), -263101);
    return;
  }
  cdmx_ref_t ref = cdmx_reference_read(path_);
  std::vector<int64_t> stamps = expected_stamps(ref.video, c.decode_order);
  int wanted = c.fourcc ? CDMX_TYPE_VIDEO : CDMX_TYPE_AUDIO;
  // The targets go down and then up again, so seeks run both backward and forward from the place
  // the previous read left.
  for (int32_t target : {1500, 1000, 200, 0, 1700}) {
    cdmx_seek_t s = {target, 1};
    ASSERT_EQ(front_(CDMX_SEEK, 0, &s, nullptr), 0) << target;
    frame_t f;
    ASSERT_EQ(read(wanted, &f), 0) << target;
    if (c.fourcc) {  // a key frame at or before the target, within the generation's GOP of 1 s
      // The earliest stamp can be above 0. For target 0 the front can then only land on that first
      // frame, so the upper bound is the larger of the two.
      int64_t first = *std::min_element(stamps.begin(), stamps.end());
      EXPECT_TRUE(f.key) << target;
      EXPECT_LE(f.timestamp, std::max<int64_t>(target, first)) << target;
      // For target 1500 the frame must be later than 420: one GOP of 1000 ms back, and 80 ms of
      // slack.
      EXPECT_GT(f.timestamp, target - 1000 - 80) << target;
      EXPECT_NE(std::find(stamps.begin(), stamps.end(), f.timestamp), stamps.end()) << target;
      // The first frame has nothing before it to land on, so the second seek is tried only from
      // later ones. A frame at 1000 is followed by a seek to 999, which must give an earlier key
      // frame; a front that rounds to the nearest key frame would return the same one.
      if (f.timestamp > stamps.front()) {  // seeking again just before a frame lands before it
        cdmx_seek_t again = {f.timestamp - 1, 1};
        frame_t g;
        ASSERT_EQ(front_(CDMX_SEEK, 0, &again, nullptr), 0);
        ASSERT_EQ(read(wanted, &g), 0);
        EXPECT_LT(g.timestamp, f.timestamp) << target;
        EXPECT_TRUE(g.key) << target;
      }
    } else {  // within one audio frame (FLAC's are 4096 samples)
      // 4096 samples at 44100 Hz last about 93 ms, just under the tolerance.
      EXPECT_NEAR(f.timestamp, target, 100) << target;
    }
  }
  if (c.container == 8) {  // the other seek kind: a jump back from the current place
    // The second field selects the kind of seek: 1 takes the time as a position, 0 as a signed
    // distance. From 1500, going back 1000 gives about 500.
    cdmx_seek_t to = {1500, 1}, back = {-1000, 0};
    frame_t f;
    ASSERT_EQ(front_(CDMX_SEEK, 0, &to, nullptr), 0);
    ASSERT_EQ(read(CDMX_TYPE_AUDIO, &f), 0);
    ASSERT_EQ(front_(CDMX_SEEK, 0, &back, nullptr), 0);
    ASSERT_EQ(read(CDMX_TYPE_AUDIO, &f), 0);
    EXPECT_NEAR(f.timestamp, 500, 130);
  }
  // AVI is left out here. For the others, the read after the call must again begin with SPS and
  // PPS, though it is no longer the first frame since opening.
  if (c.h264 && c.container != 3) {  // the sequence header goes in front of the next frame again
    SOC_CDK_ADD_SeqHDR();
    frame_t f;
    ASSERT_EQ(read(CDMX_TYPE_VIDEO, &f), 0);
    EXPECT_TRUE(has_annexb_sps_pps(f.head));
  }
}

// GoogleTest allows only letters, digits and underscores in test names, so a file name with its
// dot has to go through cdk_test_case_name.
INSTANTIATE_TEST_SUITE_P(Files, ContainerTest, ::testing::ValuesIn(conFiles),
                         [](const ::testing::TestParamInfo<file_case_t>& i) { return cdk_test_case_name(i.param.file); });

namespace {
// For tests that pick their own fronts and files. Nothing is opened or closed here, so each test
// pairs CDMX_INIT with CDMX_CLOSE itself.
class ContainerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = cdk_test_service_table();
    cdk_test_register(&table_);
  }
  cdk_service_table_t table_;
  uint8_t buffer_[16];
};

// Offers no buffer of its own, and clears out first so that a failed read cannot leave the
// previous frame's values in it.
int read_frame(cdmx_func_t front, int wanted, cdmx_output_t* out) {
  cdmx_input_t in = {nullptr, 0, wanted, {0, 0}};
  *out = {};
  return front(CDMX_GETSTREAM, 0, &in, out);
}
}  // namespace

TEST_F(ContainerFileTest, MatroskaStreamSelectionSwitchesTracks) {
  std::string path = soc_test_media("mpeg4_two_audio.mkv");
  // Stream 0 is the video and 1 the first audio track, so index 2 makes the reference follow the
  // second audio track.
  cdmx_ref_t second = cdmx_reference_read(path, 2);
  ASSERT_TRUE(second.ok);
  ASSERT_EQ(cdmx_mkv(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table_), 0);
  cdmx_info_t info = {};
  ASSERT_EQ(cdmx_mkv(CDMX_GET_INFO, 0, nullptr, &info), 0);
  EXPECT_EQ(info.sample_rate, 44100);
  EXPECT_EQ(info.audio_id, 1);
  cdmx_sel_stream_t sel = {CDMX_SEL_AUDIO, 0, 2, 0, 0};
  // Selecting a track prints its description. The rate of 48000 Hz, against 44100 before, shows
  // that the text describes the new track.
  testing::internal::CaptureStdout();
  ASSERT_EQ(cdmx_mkv(CDMX_SEL_STREAM, 0, &sel, nullptr), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("  2. Sampling Rate   : 48000 Hz       \n"), std::string::npos);
  EXPECT_NE(printed.find("  5. FormatTag       : 0x674F      \n"), std::string::npos);
  std::vector<int> sizes;
  cdmx_output_t out;
  while (read_frame(cdmx_mkv, CDMX_TYPE_AUDIO, &out) == 0) sizes.push_back(out.length);
  // The packet sizes act as the track's fingerprint: they match the reference only if every packet
  // from the start came from track 2.
  EXPECT_EQ(sizes, second.audio.sizes);
  cdmx_sel_stream_t bad = {CDMX_SEL_AUDIO, 0, 0, 0, 0};  // stream 0 is the video
  EXPECT_LT(cdmx_mkv(CDMX_SEL_STREAM, 0, &bad, nullptr), 0);
  cdmx_mkv(CDMX_CLOSE, 0, nullptr, nullptr);
}

TEST_F(ContainerFileTest, TheNameIsAFileNeverAProtocol) {
  std::string sample = soc_test_media("h264_aac.mkv");
  FILE* in = std::fopen(sample.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<uint8_t> bytes(1 << 20);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  for (const char* name : {"concat:nothing|h264_aac.mkv", "http:clip.mkv", "file:clip.mp4"}) {
    std::string path = cdk_test_write_file(name, bytes.data(), bytes.size());
    // Clears the counters, so the checks below count only this name's calls.
    g_cdk_test_service = {};
    ASSERT_EQ(cdmx_mkv(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table_), 0) << name;
    cdmx_info_t info = {};
    EXPECT_EQ(cdmx_mkv(CDMX_GET_INFO, 0, nullptr, &info), 0);
    cdmx_output_t out;
    EXPECT_EQ(read_frame(cdmx_mkv, CDMX_TYPE_VIDEO, &out), 0);
    EXPECT_GE(g_cdk_test_service.fopen_calls, 1);  // every byte came through the service table
    EXPECT_GT(g_cdk_test_service.fread_calls, 0);
    cdmx_mkv(CDMX_CLOSE, 0, nullptr, nullptr);
    // Every file opened through the table must be closed through it too, or a handle leaks.
    EXPECT_EQ(g_cdk_test_service.fopen_calls, g_cdk_test_service.fclose_calls);
  }
}

// Lets each front open normally, then makes reads and later seeks fail beneath it. The fronts may
// still serve what they have buffered, but must reach a negative result and close properly.
TEST_F(ContainerFileTest, ReadAndSeekFailuresOfTheServiceTable) {
  for (const char* file : {"h264_aac.mp4", "xvid_mp3.avi", "h264_aac.mkv", "h264_aac_index.flv", "tone.mp3"}) {
    std::string path = soc_test_media(file);
    int container = get_input_container_type(path.c_str());
    cdmx_func_t front = SOC_CDK_GetDMXFunc(container);
    ASSERT_NE(front, nullptr) << file;
    ASSERT_EQ(front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table_), 0) << file;
    cdmx_info_t info = {};
    ASSERT_EQ(front(CDMX_GET_INFO, 0, nullptr, &info), 0) << file;
    // Counting from the reads already made leaves the headers parsed and fails only what comes
    // after.
    g_cdk_test_service.fail_reads_after = g_cdk_test_service.fread_calls;  // the file stops here
    cdmx_output_t out;
    int wanted = container == 8 ? CDMX_TYPE_AUDIO : CDMX_TYPE_VIDEO;
    // The limit keeps a front that never reports the failure from looping forever: r is then still
    // 0 and the check below fails.
    int r = 0, frames = 0;
    while ((r = read_frame(front, wanted, &out)) == 0 && frames < 10000) ++frames;
    EXPECT_LT(r, 0) << file;  // an end code, never a crash or a frame from nowhere
    g_cdk_test_service.fail_seeks = 1;
    cdmx_seek_t s = {500, 1};
    // Either outcome is accepted, since a front may seek within data it already holds. Only a
    // frame that is actually delivered has to have a length.
    int seek = front(CDMX_SEEK, 0, &s, nullptr);
    if (seek == 0 && read_frame(front, wanted, &out) == 0) {  // served from what was already read
      EXPECT_GT(out.length, 0) << file;
    }
    EXPECT_EQ(front(CDMX_CLOSE, 0, nullptr, nullptr), 0);
    // The service state is global, so the next file could not even be opened if the failures
    // stayed switched on.
    g_cdk_test_service.fail_reads_after = -1;
    g_cdk_test_service.fail_seeks = 0;
  }
}

// Every front must refuse junk and a missing file, accept a close after the failed open, and then
// refuse reads because nothing is open.
TEST_F(ContainerFileTest, OpenFailures) {
  std::string junk = cdk_test_write_file("junk.mkv", "not a matroska file at all", 26);
  for (cdmx_func_t front : {cdmx_mkv, cdmx_mp4, cdmx_avi, cdmx_flv, cdmx_audio}) {
    EXPECT_LT(front(CDMX_INIT, 0, const_cast<char*>(junk.c_str()), &table_), 0);
    EXPECT_EQ(front(CDMX_CLOSE, 0, nullptr, nullptr), 0);
    EXPECT_LT(front(CDMX_INIT, 0, const_cast<char*>("/no/such/file.mkv"), &table_), 0);
    EXPECT_EQ(front(CDMX_CLOSE, 0, nullptr, nullptr), 0);
    cdmx_output_t out;
    EXPECT_LT(read_frame(front, CDMX_TYPE_VIDEO, &out), 0);  // nothing open
  }
}
