// The program stream, transport stream, ASF, RealMedia and Ogg fronts over generated files,
// against libavformat reading them directly.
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
#include "cdk/cdmx_front_util.h"
#include "cdmx_reference.h"
#include "cdk/kit/cdk_kit_streams.h"
#include "media_fixture.h"

namespace {

// One generated file and what its front must report. fourcc has three states: null for a file with
// audio only, an empty string for video whose code is not compared, and otherwise four characters
// that the reported code must equal.
struct stream_file_t {
  const char* file;
  int container;
  const char* fourcc;  // null: no video
  // Whether cdk_video_codec_number knows the code. Rows with video and false here are still
  // demuxed and compared frame by frame; only the codec lookup must come out negative.
  bool video_supported;
  int32_t audio_tag;
  int32_t sample_rate;
  int video_growth;    // bytes a later video frame gains (RealMedia's frame header)
  // When set, the tests subtract the reference's start_ms from its stamps before comparing;
  // otherwise the reference stamps are compared as they are.
  bool zero_start;     // stamps count from the file's first one
};

// Each row goes through all three TEST_P bodies below, and its file name also becomes the name of
// the test case.
const stream_file_t conStreamFiles[] = {
    {"mpeg2_mp2.mpg", CONTAINER_TYPE_MPG, "MPG2", true, 0x0050, 44100, 0, true},
    {"mpeg2_ac3.mpg", CONTAINER_TYPE_MPG, "MPG2", true, 0x2000, 44100, 0, true},
    {"mpeg2_mp2.vob", CONTAINER_TYPE_MPG, "MPG2", true, 0x0050, 44100, 0, true},
    {"mpeg2_mp2.ts", CONTAINER_TYPE_TS, "MPG2", true, 0x0050, 44100, 0, true},
    {"mpeg2_mp2.m2ts", CONTAINER_TYPE_TS, "MPG2", true, 0x0050, 44100, 0, true},
    {"wmv2_wma.asf", CONTAINER_TYPE_ASF, "WMV2", true, 0x0161, 44100, 0, false},
    {"tone.wma", CONTAINER_TYPE_ASF, nullptr, false, 0x0161, 44100, 0, false},
    {"tone.ogg", CONTAINER_TYPE_OGG, nullptr, false, 0x674F, 44100, 0, false},
    {"theora_vorbis.ogg", CONTAINER_TYPE_OGG, "", false, 0x674F, 44100, 0, false},
    {"rv20_ac3.rm", CONTAINER_TYPE_RMFF, "RV20", false, 0x2000, 44100, 19, false},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// stream_file_t. Failure messages then show the file name instead of a dump of the struct's bytes.
void PrintTo(const stream_file_t& c, std::ostream* os) { *os << c.file; }

// The plain values of one output, without its data pointer, so that a whole file's frames can be
// kept while reading goes on.
struct frame_t {
  int type, length, timestamp, key;
};

class StreamContainerTest : public CdmxFrontTest<stream_file_t> {
 protected:
  StreamContainerTest() : CdmxFrontTest(1 << 20) {}
  // Returns the front's own code. On a nonzero result *f is left as it was, so callers must look
  // at the result before using it.
  int read(int wanted, frame_t* f) {
    cdmx_output_t out;
    int r = read_output(wanted, &out);
    if (r == 0) *f = {out.type, out.length, out.timestamp, out.key_frame};
    return r;
  }
  // Reads until the front answers nonzero and leaves that code in *end. The cap stops a front that
  // never ends: after 100000 frames one more is read and dropped, *end stays 0, and the caller's
  // comparison with an end code fails instead of hanging.
  std::vector<frame_t> read_all(int wanted, int* end) {
    std::vector<frame_t> frames;
    frame_t f;
    while ((*end = read(wanted, &f)) == 0 && frames.size() < 100000) frames.push_back(f);
    return frames;
  }
  // An empty fourcc still counts as video; only null means there is none.
  bool has_video() const { return GetParam().fourcc != nullptr; }
};

// The reference's stamps from the file's start; a frame without one follows the one before
// it by a frame (25 fps).
std::vector<int64_t> shifted(const std::vector<int64_t>& v, int64_t by) {
  std::vector<int64_t> out;
  // out.back() is already shifted, so the filled-in stamp adds only the 40 ms of a frame. With by
  // = 500, the stamps 500, none, 580 become 0, 40, 80.
  for (int64_t t : v) out.push_back(t == INT64_MIN && !out.empty() ? out.back() + 40 : t - by);
  return out;
}

}  // namespace

// Detection works from the path alone and is checked before the front is opened; the rest compares
// the info record with the row.
TEST_P(StreamContainerTest, DetectsOpensAndDescribes) {
  const stream_file_t& c = GetParam();
  EXPECT_EQ(get_input_container_type(path_.c_str()), c.container);
  cdmx_info_t info;
  open(&info);
  // Durations from 1880 to 2120 ms pass, as the containers need not agree to the millisecond on
  // two seconds of material.
  EXPECT_NEAR(info.duration_ms, 2000, 120);
  if (has_video()) {
    EXPECT_EQ(info.width, 176);
    EXPECT_EQ(info.height, 144);
    // The rate is in thousandths of a frame per second, so 25000 is 25 fps.
    EXPECT_EQ(info.frame_rate, 25000);
    if (*c.fourcc) {
      EXPECT_EQ(info.video_fourcc, cdk_fourcc(c.fourcc));
    }
    // Compares two truth values: a supported codec must have a number of 0 or more, an unsupported
    // one a negative number.
    EXPECT_EQ(cdk_video_codec_number(info.video_fourcc) >= 0, c.video_supported);
  } else {
    // Without video the fields must read zero, which callers can use to tell that there is no
    // picture.
    EXPECT_EQ(info.video_fourcc, 0u);
    EXPECT_EQ(info.width, 0);
  }
  EXPECT_EQ(info.audio_tag, c.audio_tag);
  EXPECT_EQ(info.sample_rate, c.sample_rate);
  EXPECT_EQ(info.channels, 1);
  EXPECT_GE(get_audio_codec_type(static_cast<uint32_t>(info.audio_tag)), 0);
  if (c.container == CONTAINER_TYPE_ASF) {
    EXPECT_EQ(info.asf_seekable, 1u);
    EXPECT_GT(info.block_align, 0);
    // The bit rate is the byte rate times eight, so the two fields must agree exactly.
    EXPECT_EQ(info.audio_bitrate, info.avg_bytes_per_sec * 8);
    EXPECT_GT(info.audio_bitrate, 0);
  }
  if (c.container == CONTAINER_TYPE_OGG || c.container == CONTAINER_TYPE_ASF) {  // decoder configuration
    EXPECT_NE(info.audio_extra, nullptr);
    EXPECT_GT(info.audio_extra_len, 0);
  }
  if (c.container == CONTAINER_TYPE_RMFF) {
    EXPECT_EQ(info.rv_sub_fourcc, 0x52563230u);  // "RV20", first character on top
    EXPECT_EQ(info.rv_sub_fourcc2, info.rv_sub_fourcc);
    // The header is 26 fixed bytes followed by the codec data. The first-frame test further down
    // finds the codec data at offset 26 for the same reason.
    EXPECT_EQ(info.rv_header_size, 26 + info.rv_codec_data_len);
    EXPECT_GT(info.rv_codec_data_len, 0u);
  }
}

// Drains all video first and then all audio from the same open front, with no seek between.
// Reading one type to its end must therefore not lose frames of the other.
TEST_P(StreamContainerTest, ReadsEveryFrameInOrderToTheEnd) {
  const stream_file_t& c = GetParam();
  cdmx_ref_t ref = cdmx_reference_read(path_);
  ASSERT_TRUE(ref.ok);
  int64_t start = c.zero_start ? ref.start_ms : 0;
  cdmx_info_t info;
  open(&info);
  int end = 0;
  if (has_video()) {
    std::vector<frame_t> v = read_all(CDMX_TYPE_VIDEO, &end);
    EXPECT_EQ(end, CDMX_END_VIDEO);
    // Has to be an ASSERT: the loop below indexes the reference's sizes with our frame numbers and
    // would run past them if the counts differed.
    ASSERT_EQ(v.size(), ref.video.sizes.size());
    // Starts at 1 because the first RealMedia frame also carries the stream header and is longer
    // by more than video_growth.
    for (size_t i = 1; i < v.size(); ++i) EXPECT_EQ(v[i].length, ref.video.sizes[i] + c.video_growth) << i;
    if (c.video_growth) {  // and the stream header in front
      EXPECT_GT(v[0].length, ref.video.sizes[0] + c.video_growth);
    } else {
      EXPECT_EQ(v[0].length, ref.video.sizes[0]);
    }
    std::vector<int64_t> ours;
    for (const frame_t& f : v) ours.push_back(f.timestamp);
    // Video stamps must match the reference one by one in reading order, while audio stamps below
    // only have to never go backwards.
    EXPECT_EQ(ours, shifted(ref.video.pts_ms, start));
    EXPECT_EQ(v[0].type, CDMX_TYPE_VIDEO);
  }
  std::vector<frame_t> a = read_all(CDMX_TYPE_AUDIO, &end);
  EXPECT_EQ(end, CDMX_END_AUDIO);
  ASSERT_EQ(a.size(), ref.audio.sizes.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].length, ref.audio.sizes[i]) << i;
    EXPECT_EQ(a[i].type, CDMX_TYPE_AUDIO) << i;
    if (i) {
      EXPECT_GE(a[i].timestamp, a[i - 1].timestamp) << i;
    }
  }
  if (!a.empty()) {
    EXPECT_LT(a.front().timestamp, 100);  // counted from the file's start
  }
}

// All targets run on one open front, first backwards from 1500 to 0 and then forwards to 1700, so
// a seek must work from wherever the last one left the file.
TEST_P(StreamContainerTest, SeeksToTheKeyFrameAtOrBefore) {
  const stream_file_t& c = GetParam();
  cdmx_ref_t ref = cdmx_reference_read(path_);
  // For a file with audio only this list is empty; it is used only in the video branch, where
  // min_element needs at least one stamp.
  std::vector<int64_t> stamps = shifted(ref.video.pts_ms, c.zero_start ? ref.start_ms : 0);
  cdmx_info_t info;
  open(&info);
  int wanted = has_video() ? CDMX_TYPE_VIDEO : CDMX_TYPE_AUDIO;
  // Finds the stamp's position in the reference and looks up the key flag there. A stamp the
  // reference does not have counts as no key frame.
  auto is_key = [&](int64_t t) {
    auto it = std::find(stamps.begin(), stamps.end(), t);
    return it != stamps.end() && ref.video.keys[it - stamps.begin()];
  };
  for (int32_t target : {1500, 1000, 200, 0, 1700}) {
    // The second value is the mode: 1 is an absolute time, 0 a relative one.
    cdmx_seek_t s = {target, 1};
    ASSERT_EQ(front_(CDMX_SEEK, 0, &s, nullptr), 0) << target;
    frame_t f;
    ASSERT_EQ(read(wanted, &f), 0) << target;
    if (has_video()) {  // the GOP of the generated files is one second
      EXPECT_TRUE(is_key(f.timestamp)) << target;
      // A target before the first picture cannot be met from before. If the lowest stamp were 80,
      // a seek to 0 may return 80, but nothing later.
      EXPECT_LE(f.timestamp, std::max<int64_t>(target, *std::min_element(stamps.begin(), stamps.end()))) << target;
      // One GOP plus 80 ms of slack: a seek to 1500 must land after 420, which rules out a front
      // that simply goes back to the start.
      EXPECT_GT(f.timestamp, target - 1000 - 80) << target;
      EXPECT_NE(std::find(stamps.begin(), stamps.end(), f.timestamp), stamps.end()) << target;
    } else {
      // Audio has no key frames to hold to, so the frame may lie up to 150 ms on either side of
      // the target.
      EXPECT_NEAR(f.timestamp, target, 150) << target;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, StreamContainerTest, ::testing::ValuesIn(conStreamFiles),
                         [](const ::testing::TestParamInfo<stream_file_t>& i) { return cdk_test_case_name(i.param.file); });

namespace {
// Calls the fronts directly through their function pointers, so that one test can use several.
// table_ is passed by address at CDMX_INIT and is a member so that it lives as long as the test.
class StreamFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = cdk_test_service_table();
    cdk_test_register(&table_);
    buffer_.resize(1 << 20);
  }
  int open(cdmx_func_t front, const std::string& path) {
    return front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table_);
  }
  // Clears *out first, so that no field of an earlier frame can be taken for a result of this
  // call.
  int read(cdmx_func_t front, int wanted, cdmx_output_t* out) {
    cdmx_input_t in = {buffer_.data(), static_cast<uint32_t>(buffer_.size()), wanted, {0, 0}};
    *out = {};
    return front(CDMX_GETSTREAM, 0, &in, out);
  }
  cdk_service_table_t table_;
  std::vector<uint8_t> buffer_;
};

// Gives an empty vector if the file cannot be opened. Reads at most 4 MiB (1 << 22) and then
// shrinks the vector to the bytes really read; a longer file would be cut.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  bytes.resize(1 << 22);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}
}  // namespace

TEST_F(StreamFileTest, TransportStreamProgramsAndTheSelectionOfAPlayableVideo) {
  std::string path = soc_test_media("two_programs.ts");
  ASSERT_EQ(open(cdmx_ts, path), 0);
  cdmx_info_t info = {};
  ASSERT_EQ(cdmx_ts(CDMX_GET_INFO, 0, nullptr, &info), 0);
  // The front hands back a pointer to its table, not a copy, hence the pointer to a pointer in the
  // call.
  ts_dmx_info_t* ts = nullptr;
  ASSERT_EQ(cdmx_ts(CDMX_GET_TS_INFO, 0, nullptr, &ts), 0);
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->stream_type, TS_TYPE_188);
  ASSERT_EQ(ts->program_count, 2);
  const int32_t pids[2][2] = {{0x100, 0x101}, {0x102, 0x103}};
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(ts->programs[p].number, p + 1);
    ASSERT_EQ(ts->programs[p].stream_count, 2);
    EXPECT_EQ(ts->programs[p].streams[0].kind, KIT_STREAM_VIDEO);
    EXPECT_EQ(ts->programs[p].streams[1].kind, KIT_STREAM_AUDIO);
    EXPECT_EQ(ts->programs[p].streams[0].pid, pids[p][0]);
    EXPECT_EQ(ts->programs[p].streams[1].pid, pids[p][1]);
  }
  // The meaning of value[] depends on the kind: entry 1 is the sample rate of an audio stream,
  // entry 3 the codec code of a video stream.
  EXPECT_EQ(ts->programs[1].streams[1].value[1], 48000);
  // The negative number makes program 1's video unplayable, and the selection below depends on
  // that to move on to program 2.
  EXPECT_LT(cdk_video_codec_number(static_cast<uint32_t>(ts->programs[0].streams[0].value[3])), 0);  // HEVC

  testing::internal::CaptureStdout();
  ts_report_stream_info(ts);
  std::string report = testing::internal::GetCapturedStdout();
  EXPECT_NE(report.find(" TS Type: MPEG2 TS (normal) \r"), std::string::npos);
  EXPECT_NE(report.find(" Number of Programs: 2 \r\n"), std::string::npos);
  // The report prints PIDs in decimal with four digits: 0x102 appears as 0258 and 0x103 as 0259.
  EXPECT_NE(report.find("     - ES[PID: 0258]: Video  - FCC: 'MPG2' / 176x144 / 25.000fps / "), std::string::npos);
  EXPECT_NE(report.find("     - ES[PID: 0259]: Audio  - Tag: 0x0050 / 48000Hz / "), std::string::npos);

  // No ids given: the first playable video is program 2's, the first playable audio program 1's.
  cdmx_sel_stream_t sel = {CDMX_SEL_VIDEO | CDMX_SEL_AUDIO, 0, 0, 0, 0};
  testing::internal::CaptureStdout();
  ASSERT_EQ(cdmx_ts(CDMX_SEL_STREAM, 0, &sel, nullptr), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("   Element Stream PID : 258 \n"), std::string::npos);
  EXPECT_NE(printed.find("   FOURCC: \t\t'MPG2' \n"), std::string::npos);
  // Asked again because the selection changes which video the info describes.
  ASSERT_EQ(cdmx_ts(CDMX_GET_INFO, 0, nullptr, &info), 0);
  EXPECT_EQ(info.video_fourcc, cdk_fourcc("MPG2"));
  EXPECT_EQ(info.frame_rate, 25000);
  cdmx_output_t out;
  ASSERT_EQ(read(cdmx_ts, CDMX_TYPE_VIDEO, &out), 0);
  EXPECT_EQ(std::memcmp(out.data, "\x00\x00\x01\xB3", 4), 0);  // MPEG-2, not HEVC

  cdmx_sel_stream_t bad = {CDMX_SEL_VIDEO, 0x1FF0, 0, 0, 0};  // no such PID
  testing::internal::CaptureStdout();
  EXPECT_LT(cdmx_ts(CDMX_SEL_STREAM, 0, &bad, nullptr), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[FAILED] ERROR CODE: "), std::string::npos);
  cdmx_ts(CDMX_CLOSE, 0, nullptr, nullptr);

  ASSERT_EQ(open(cdmx_ts, soc_test_media("mpeg2_mp2.m2ts")), 0);
  ASSERT_EQ(cdmx_ts(CDMX_GET_TS_INFO, 0, nullptr, &ts), 0);
  EXPECT_EQ(ts->stream_type, TS_TYPE_M2TS);
  cdmx_seek_t relative = {1000, 0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(cdmx_ts(CDMX_SEEK, 0, &relative, nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CDK_DMX] Relative time not supported in TS Demuxer ");
  cdmx_ts(CDMX_CLOSE, 0, nullptr, nullptr);
}

namespace {
kit_dmx_entry_t g_real_mpg_kit;
std::vector<int> g_mpg_units;  // lengths of the units the kit handed out
// Stands between the front and the real kit entry. It forwards first and records the length
// afterwards, since the output is only filled once operation 4 has answered 0.
int counting_mpg_kit(int op, void** handle, void* in, void* out) {
  int r = g_real_mpg_kit(op, handle, in, out);
  if (op == 4 && r == 0) g_mpg_units.push_back(static_cast<kit_frame_out_t*>(out)->length);
  return r;
}
}  // namespace

TEST_F(StreamFileTest, ProgramStreamFirstFrameIsTheSequenceHeaderUnitAndItsPicture) {
  std::string path = soc_test_media("mpeg2_mp2.mpg");
  cdmx_ref_t ref = cdmx_reference_read(path);
  g_real_mpg_kit = g_cdmx_mpg_kit;
  // Put in place before the open, so that every kit call of this file passes through the counter.
  g_cdmx_mpg_kit = counting_mpg_kit;
  g_mpg_units.clear();
  ASSERT_EQ(open(cdmx_mpg, path), 0);
  cdmx_output_t out;
  ASSERT_EQ(read(cdmx_mpg, CDMX_TYPE_VIDEO, &out), 0);
  // Put back before the ASSERT below, which would leave the test at once on a failure; the close
  // then goes to the real entry.
  g_cdmx_mpg_kit = g_real_mpg_kit;
  ASSERT_EQ(g_mpg_units.size(), 2u);  // the header's unit, then the picture's
  EXPECT_EQ(out.length, g_mpg_units[0] + g_mpg_units[1]);
  EXPECT_EQ(out.length, ref.video.sizes[0]);
  EXPECT_EQ(std::memcmp(out.data, "\x00\x00\x01\xB3", 4), 0);
  // The joined frame has to be in the caller's buffer, as the two units come from the kit
  // separately.
  EXPECT_EQ(out.data, buffer_.data());
  cdmx_mpg(CDMX_CLOSE, 0, nullptr, nullptr);
}

TEST_F(StreamFileTest, ProgramStreamInsideRiffCdxa) {
  std::vector<uint8_t> ps = file_bytes(soc_test_media("mpeg2_mp2.mpg"));
  ASSERT_FALSE(ps.empty());
  // Builds 44 bytes in front of the program stream: 12 for RIFF and CDXA, 8 for the fmt chunk's
  // head, its 16 bytes of zeros and 8 for the data chunk's head. The RIFF and data sizes stay 0,
  // so the front has to open the file without them.
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'C', 'D', 'X', 'A', 'f', 'm', 't', ' ', 16, 0, 0, 0};
  bytes.resize(bytes.size() + 16, 0);
  const uint8_t data_head[] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
  bytes.insert(bytes.end(), data_head, data_head + sizeof data_head);
  bytes.insert(bytes.end(), ps.begin(), ps.end());
  std::string path = cdk_test_write_file("AVSEQ01.DAT", bytes.data(), bytes.size());
  EXPECT_EQ(get_input_container_type(path.c_str()), CONTAINER_TYPE_MPG);
  ASSERT_EQ(open(cdmx_mpg, path), 0);
  cdmx_info_t info = {};
  ASSERT_EQ(cdmx_mpg(CDMX_GET_INFO, 0, nullptr, &info), 0);
  EXPECT_EQ(info.video_fourcc, cdk_fourcc("MPG2"));
  cdmx_output_t out;
  int frames = 0;
  while (read(cdmx_mpg, CDMX_TYPE_VIDEO, &out) == 0) ++frames;
  // Two seconds at 25 fps; a smaller count would mean pictures lost behind the RIFF header.
  EXPECT_EQ(frames, 50);
  cdmx_mpg(CDMX_CLOSE, 0, nullptr, nullptr);
}

TEST_F(StreamFileTest, AsfSelectionAndRealMediaFirstFrame) {
  ASSERT_EQ(open(cdmx_asf, soc_test_media("wmv2_wma.asf")), 0);
  cdmx_info_t info = {};
  ASSERT_EQ(cdmx_asf(CDMX_GET_INFO, 0, nullptr, &info), 0);
  cdmx_sel_stream_t keep = {CDMX_SEL_VIDEO | CDMX_SEL_AUDIO, 0, 0, 0, 0};  // id 0 keeps each stream
  testing::internal::CaptureStdout();
  EXPECT_EQ(cdmx_asf(CDMX_SEL_STREAM, 0, &keep, nullptr), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("  5. FormatTag       : 0x0161      \n"), std::string::npos);
  cdmx_sel_stream_t bad = {CDMX_SEL_AUDIO, 0, static_cast<uint32_t>(info.video_id), 0, 0};  // a video as audio
  EXPECT_LT(cdmx_asf(CDMX_SEL_STREAM, 0, &bad, nullptr), 0);
  cdmx_output_t out;
  // A refused selection must leave the earlier one working.
  EXPECT_EQ(read(cdmx_asf, CDMX_TYPE_VIDEO, &out), 0);  // still usable
  EXPECT_EQ(out.data, buffer_.data());
  cdmx_asf(CDMX_CLOSE, 0, nullptr, nullptr);

  ASSERT_EQ(open(cdmx_rmff, soc_test_media("rv20_ac3.rm")), 0);
  ASSERT_EQ(cdmx_rmff(CDMX_GET_INFO, 0, nullptr, &info), 0);
  ASSERT_EQ(read(cdmx_rmff, CDMX_TYPE_VIDEO, &out), 0);
  const uint8_t* p = out.data;
  // Reads n bytes, at most 4, as a big-endian number: 00 B0 gives 176.
  auto be = [](const uint8_t* q, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | q[i];
    return v;
  };
  EXPECT_EQ(be(p, 4), info.rv_header_size);
  EXPECT_EQ(std::memcmp(p + 4, "VIDORV20", 8), 0);
  EXPECT_EQ(be(p + 12, 2), 176u);
  EXPECT_EQ(be(p + 14, 2), 144u);
  // The frame rate is 16.16 fixed point, with the whole frames in the upper half.
  EXPECT_EQ(be(p + 22, 4), 25u << 16);
  EXPECT_EQ(std::memcmp(p + 26, info.rv_codec_data, info.rv_codec_data_len), 0);
  const uint8_t* frame = p + 26 + info.rv_codec_data_len;
  uint32_t slices = be(frame + 16, 4);
  EXPECT_GE(slices, 1u);
  // Stream header, 20 bytes of frame header, 8 bytes for each slice, then the data whose length is
  // the frame header's first word. With 8 bytes of codec data, one slice and 1000 bytes of data
  // that is 26 + 8 + 20 + 8 + 1000 = 1062.
  EXPECT_EQ(static_cast<uint32_t>(out.length), 26 + info.rv_codec_data_len + 20 + 8 * slices + be(frame, 4));
  EXPECT_EQ(be(frame + 20, 4), 1u);  // first slice entry: 1, offset 0 (byte-reversed words)
  EXPECT_EQ(be(frame + 24, 4), 0u);
  cdmx_rmff(CDMX_CLOSE, 0, nullptr, nullptr);
}

TEST_F(StreamFileTest, ServiceTableFailuresAndBadFiles) {
  for (const char* file : {"mpeg2_mp2.mpg", "mpeg2_mp2.ts", "wmv2_wma.asf", "rv20_ac3.rm", "theora_vorbis.ogg"}) {
    std::string path = soc_test_media(file);
    cdmx_func_t front = SOC_CDK_GetDMXFunc(get_input_container_type(path.c_str()));
    ASSERT_NE(front, nullptr) << file;
    ASSERT_EQ(open(front, path), 0) << file;
    cdmx_info_t info = {};
    ASSERT_EQ(front(CDMX_GET_INFO, 0, nullptr, &info), 0) << file;
    // Sets the limit to the reads made so far, so opening and the info succeed and reading fails
    // from here on. Frames already in memory may still come out, so only the final code is
    // checked.
    g_cdk_test_service.fail_reads_after = g_cdk_test_service.fread_calls;  // the file stops here
    cdmx_output_t out;
    int r = 0, frames = 0;
    while ((r = read(front, CDMX_TYPE_VIDEO, &out)) == 0 && frames < 10000) ++frames;
    EXPECT_LT(r, 0) << file;  // an end code, never a crash or a frame from nowhere
    g_cdk_test_service.fail_seeks = 1;
    cdmx_seek_t s = {500, 1};
    // The result is ignored on purpose: after a failed seek only the close and the file counts
    // matter.
    front(CDMX_SEEK, 0, &s, nullptr);
    EXPECT_EQ(front(CDMX_CLOSE, 0, nullptr, nullptr), 0);
    // The service state is global, so both failures are switched off again before the next file is
    // opened.
    g_cdk_test_service.fail_reads_after = -1;
    g_cdk_test_service.fail_seeks = 0;
    EXPECT_EQ(g_cdk_test_service.fopen_calls, g_cdk_test_service.fclose_calls) << file;
  }
  // 39 is the length of the text without its closing null.
  std::string junk = cdk_test_write_file("junk.ts", "not a media file at all, only some text", 39);
  for (cdmx_func_t front : {cdmx_mpg, cdmx_ts, cdmx_asf, cdmx_rmff, cdmx_ogg}) {
    EXPECT_LT(open(front, junk), 0);
    // Closing must answer 0 even though the open failed, so callers can close without keeping
    // track.
    EXPECT_EQ(front(CDMX_CLOSE, 0, nullptr, nullptr), 0);
    EXPECT_LT(open(front, "/no/such/file.ts"), 0);
    EXPECT_EQ(front(CDMX_CLOSE, 0, nullptr, nullptr), 0);
    cdmx_output_t out;
    EXPECT_LT(read(front, CDMX_TYPE_VIDEO, &out), 0);  // nothing open
  }
}
