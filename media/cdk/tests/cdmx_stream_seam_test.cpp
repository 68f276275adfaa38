// The program stream, transport stream, ASF, RealMedia and Ogg fronts against scripted kit
// entries: frame assembly and rewriting with hand-made frames, result mapping, bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cdk/cdk_detect.h"
#include "cdk_test_service.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"
#include "cdk/cdmx_rewrite.h"
#include "cdk/kit/cdk_kit_streams.h"

namespace {

// One piece a scripted kit hands out: type 1 is video, type 2 audio.
struct unit_t {
  int type;
  std::vector<uint8_t> bytes;
  int32_t timestamp;
};

// One scripted kit: units to hand out, results to answer, what it was asked.
struct script_t {
  std::deque<unit_t> units;
  // What the MPG, ASF and RealMedia fakes answer once the units run out. The TS fake answers 0
  // instead and leaves the reason in last_error.
  int end_result = -1;
  // Success differs by kit: a selection succeeds with 0 in the ASF fake but with 1 in the TS fake,
  // so TS tests must set select_result to 1 for a good answer.
  int seek_result = 0, select_result = 0;
  int32_t last_error = 0;
  kit_seek_t seek = {};
  ts_select_t ts_select = {};
  std::vector<int> wanted;
  // next_unit copies here without checking the size, so a scripted unit must not pass 65536 bytes.
  uint8_t frame[1 << 16];
  kit_file_info_t file = {};
  kit_video_info_t video = {};
  kit_audio_info_t audio = {};
  // Points at the members above, so a copied or moved script_t would still refer to the old one.
  // The fixture therefore keeps it in one place on the heap.
  kit_dmx_info_t streams = {&file, &video, &audio, nullptr};
  mpg_dec_info_t mpg = {};
  asf_dmx_info_t asf = {};
  ts_dmx_info_t ts = {};
  rmff_dmx_info_t rm = {};
  // The buffer the RealMedia fake offers for the finished frame. Its 4096 bytes are the limit that
  // the refusal test runs into.
  std::vector<uint8_t> rm_out = std::vector<uint8_t>(4096);
};
// The kit entries are plain functions without a context argument, so the fakes reach the running
// test's script through this pointer, which SetUp sets anew for each test.
script_t* g;
// Only its address is used, as a handle that is not null.
int g_handle;

// Takes the next unit into the script's frame buffer; false when none is left.
bool next_unit(kit_frame_out_t* f) {
  if (g->units.empty()) return false;
  unit_t u = g->units.front();
  g->units.pop_front();
  // Each unit overwrites the one before. A front that joins two units must copy the first away
  // before it asks for the second.
  std::memcpy(g->frame, u.bytes.data(), u.bytes.size());
  *f = {g->frame, static_cast<int32_t>(u.bytes.size()), u.type, u.timestamp, 0, sizeof g->frame};
  return true;
}

int open_common(void** handle) {
  *handle = &g_handle;
  return 0;
}

// Operation numbers differ from kit to kit: here 0 opens, 3 seeks and 4 takes a frame, while the
// ASF fake takes frames with 2 and selects with 4. Any other operation clears the handle, as a
// close does.
int fake_mpg(int op, void** handle, void* in, void* out) {
  switch (op) {
    case 0:
      g->mpg.streams = g->streams;
      *static_cast<mpg_dec_info_t**>(out) = &g->mpg;
      return open_common(handle);
    case 3:
      g->seek = *static_cast<kit_seek_t*>(in);
      return g->seek_result;
    case 4:
      g->wanted.push_back(static_cast<mpg_dec_in_t*>(in)->wanted_type);
      return next_unit(static_cast<kit_frame_out_t*>(out)) ? 0 : g->end_result;
    default:
      *handle = nullptr;
      return 0;
  }
}

int fake_asf(int op, void** handle, void* in, void* out) {
  switch (op) {
    case 0:
      g->asf.streams = g->streams;
      *static_cast<asf_dmx_info_t**>(out) = &g->asf;
      return open_common(handle);
    case 2:
      g->wanted.push_back(static_cast<kit_frame_in_t*>(in)->wanted_type);
      return next_unit(static_cast<kit_frame_out_t*>(out)) ? 0 : g->end_result;
    case 3:
      g->seek = *static_cast<kit_seek_t*>(in);
      return g->seek_result;
    case 4:
      // The stream record is written only on success, so a refused selection gives the front
      // nothing new to take over.
      if (g->select_result == 0) *static_cast<kit_dmx_info_t*>(out) = g->streams;
      return g->select_result;
    default:
      *handle = nullptr;
      return 0;
  }
}

// This kit answers 1 for success when opening, selecting and taking a frame, and 0 for failure;
// the front then asks for the reason with operation 100. A seek succeeds with 0.
int fake_ts(int op, void** handle, void* in, void* out) {
  switch (op) {
    case 1:
      *handle = &g_handle;
      *static_cast<ts_dmx_info_t**>(out) = &g->ts;
      return 1;
    case 3:
      g->ts_select = *static_cast<ts_select_t*>(in);
      return g->select_result;
    case 10: {
      g->wanted.push_back(static_cast<ts_frame_in_t*>(in)->type_code);
      kit_frame_out_t f;
      if (!next_unit(&f)) return 0;
      *static_cast<ts_frame_out_t*>(out) = {f.type, f.length, f.data, f.timestamp, f.capacity};
      return 1;
    }
    case 12:
      g->seek = *static_cast<kit_seek_t*>(in);
      return g->seek_result;
    case 100:
      return g->last_error;
    default:
      *handle = nullptr;
      return 0;
  }
}

// RealMedia: a unit's bytes are the slice data; its type 1 frames have three slices.
int fake_rmff(int op, void** handle, void* in, void* out) {
  switch (op) {
    case 0:
      g->rm.streams = g->streams;
      *static_cast<rmff_dmx_info_t**>(out) = &g->rm;
      return open_common(handle);
    case 3:
      g->seek = *static_cast<kit_seek_t*>(in);
      return g->seek_result;
    case 4: {
      kit_frame_out_t f;
      if (!next_unit(&f)) return g->end_result;
      auto* o = static_cast<rmff_frame_out_t*>(out);
      *o = {};
      o->type = f.type;
      o->out_buffer = g->rm_out.data();
      o->out_buffer_size = static_cast<uint32_t>(g->rm_out.size());
      // The slice data and the table are separate blocks, apart from out_buffer, so the front has
      // to put the frame together there itself.
      o->data = static_cast<uint8_t*>(std::malloc(f.length));
      std::memcpy(o->data, f.data, f.length);
      o->length = f.length;
      o->timestamp = f.timestamp;
      if (f.type == 1) {
        o->sequence = 7;
        o->flags = 2;
        o->slices = 3;
        o->slice_table = static_cast<uint32_t*>(std::malloc(24));
        // Pairs of 1 and an offset, in the machine's own byte order. The front must write them out
        // big-endian, so 300 becomes 00 00 01 2C.
        const uint32_t table[6] = {1, 0, 1, 300, 1, 600};
        std::memcpy(o->slice_table, table, sizeof table);
      }
      return 0;
    }
    default:
      *handle = nullptr;
      return 0;
  }
}

// Scripts only opening and seeking, so a test must not ask this fake for frames. Opening hands out
// the stream record itself rather than a larger record holding it.
int fake_ogg(int op, void** handle, void* in, void* out) {
  switch (op) {
    case 0:
      *static_cast<kit_dmx_info_t**>(out) = &g->streams;
      return open_common(handle);
    case 3:
      g->seek = *static_cast<kit_seek_t*>(in);
      return g->seek_result;
    default:
      *handle = nullptr;
      return 0;
  }
}

// Byte i is first + 7 * i modulo 256, so the default begins 40 47 4E. Neighbours always differ, so
// the start code 00 00 01 cannot occur in it.
std::vector<uint8_t> pattern(size_t n, uint8_t first = 0x40) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i * 7);
  return v;
}

// Runs the real fronts on the fake kits by swapping the global kit entries for the length of each
// test.
class StreamSeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = std::make_unique<script_t>();
    g = script_.get();
    table_ = cdk_test_service_table();
    cdk_test_register(&table_);
    // The order here must match the indexes used in TearDown.
    saved_ = {g_cdmx_mpg_kit, g_cdmx_ts_kit, g_cdmx_asf_kit, g_cdmx_rmff_kit, g_cdmx_ogg_kit};
    g_cdmx_mpg_kit = fake_mpg;
    g_cdmx_ts_kit = fake_ts;
    g_cdmx_asf_kit = fake_asf;
    g_cdmx_rmff_kit = fake_rmff;
    g_cdmx_ogg_kit = fake_ogg;
  }
  void TearDown() override {
    // Closes all five fronts while the fakes are still in place, because open handles came from
    // them, and while the script that they use still exists. Fronts that a test never opened are
    // closed as well.
    for (cdmx_func_t f : {cdmx_mpg, cdmx_ts, cdmx_asf, cdmx_rmff, cdmx_ogg}) f(CDMX_CLOSE, 0, nullptr, nullptr);
    g_cdmx_mpg_kit = saved_[0];
    g_cdmx_ts_kit = saved_[1];
    g_cdmx_asf_kit = saved_[2];
    g_cdmx_rmff_kit = saved_[3];
    g_cdmx_ogg_kit = saved_[4];
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void open(cdmx_func_t front) {
    ASSERT_EQ(front(CDMX_INIT, 0, const_cast<char*>("/nand2/clip"), &table_), 0);
    cdmx_info_t info = {};
    ASSERT_EQ(front(CDMX_GET_INFO, 0, nullptr, &info), 0);
  }
  // A size of 0 stands for the whole buffer. A smaller size only tells the front that it has less
  // room; the array itself keeps its 8192 bytes.
  int next(cdmx_func_t front, int wanted, uint32_t size = 0) {
    cdmx_input_t in = {buffer_, size ? size : static_cast<uint32_t>(sizeof buffer_), wanted, {0, 0}};
    out_ = {};
    return front(CDMX_GETSTREAM, 0, &in, &out_);
  }
  // Copies the frame, since the next call may reuse the memory behind it.
  std::vector<uint8_t> delivered() const { return std::vector<uint8_t>(out_.data, out_.data + out_.length); }
  int seek(cdmx_func_t front, int32_t t, int mode) {
    cdmx_seek_t s = {t, mode};
    return front(CDMX_SEEK, 0, &s, nullptr);
  }

  std::unique_ptr<script_t> script_;
  cdk_service_table_t table_;
  std::vector<kit_dmx_entry_t> saved_;
  uint8_t buffer_[8192];
  cdmx_output_t out_ = {};
};

}  // namespace

TEST_F(StreamSeamTest, ProgramStreamJoinsASequenceHeaderWithItsPicture) {
  std::vector<uint8_t> seq = {0, 0, 1, 0xB3, 0x0B, 0x00, 0x90, 0x13, 0xFF, 0xFF};
  std::vector<uint8_t> pic = {0, 0, 1, 0x00, 1, 2, 3, 4, 5};
  std::vector<uint8_t> audio = {0x0B, 0x77, 0x12, 0xB3, 9, 9};  // 0xB3 fourth, but audio
  g->units = {{1, seq, 40}, {1, pic, 80}, {2, audio, 90}, {2, audio, 120}};
  open(cdmx_mpg);
  // Type 0 asks for whatever comes next. This one request uses up two units, so the following one
  // gets the audio.
  ASSERT_EQ(next(cdmx_mpg, 0), 0);
  std::vector<uint8_t> both = seq;
  both.insert(both.end(), pic.begin(), pic.end());
  EXPECT_EQ(delivered(), both);
  EXPECT_EQ(out_.data, buffer_);
  EXPECT_EQ(out_.type, 1);
  EXPECT_EQ(out_.timestamp, 80);  // the last unit's
  ASSERT_EQ(next(cdmx_mpg, 0), 0);
  EXPECT_EQ(delivered(), audio);

  // A header whose picture does not fit: the header now, the picture with the next request.
  g->units = {{1, seq, 40}, {1, pic, 80}};
  testing::internal::CaptureStdout();
  // Header and picture need 10 + 9 = 19 bytes and only 12 are there. The script has already given
  // up the picture by then, so the front has to hold it until the next call.
  ASSERT_EQ(next(cdmx_mpg, 1, 12), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("passes the buffer"), std::string::npos);
  EXPECT_EQ(delivered(), seq);
  ASSERT_EQ(next(cdmx_mpg, 1, 12), 0);
  EXPECT_EQ(delivered(), pic);
  g->units = {{1, pattern(20), 0}};  // larger than the whole buffer: what fits
  ASSERT_EQ(next(cdmx_mpg, 1, 12), 0);
  // A lone unit of 20 bytes is cut to 12 and still answered as success, unlike the ASF and
  // RealMedia refusals below.
  EXPECT_EQ(out_.length, 12);

  // The kit's plain -1 becomes the end code of the wanted type, and that of video when any type
  // was asked for. Other codes, such as -77 below, come through unchanged.
  const std::pair<int, int> ends[] = {{1, -2}, {2, -3}, {0, -2}};
  for (auto& [wanted, code] : ends) EXPECT_EQ(next(cdmx_mpg, wanted), code) << wanted;
  g->end_result = -77;
  EXPECT_EQ(next(cdmx_mpg, 1), -77);
}

TEST_F(StreamSeamTest, ProgramStreamSeekKindsAndFailures) {
  open(cdmx_mpg);
  const struct {
    int32_t time;
    int mode;
    kit_seek_t sent;
  } cases[] = {{5000, 1, {5000, 0x1001}}, {3000, 0, {3000, 1}}, {-3000, 0, {3000, 2}}};
  for (const auto& c : cases) {
    EXPECT_EQ(seek(cdmx_mpg, c.time, c.mode), 0);
    EXPECT_EQ(g->seek.time_ms, c.sent.time_ms);
    EXPECT_EQ(g->seek.flags, c.sent.flags);
  }
  g->seek_result = -55;
  EXPECT_EQ(seek(cdmx_mpg, 1000, 1), -55);  // a failed seek is not answered as success
  cdmx_sel_stream_t sel = {};
  EXPECT_EQ(cdmx_mpg(CDMX_SEL_STREAM, 0, &sel, nullptr), 0);  // no selection: nothing happens
}

TEST_F(StreamSeamTest, TransportStreamFramesEndsAndSeeks) {
  // The WVC1 code matters here: bare VC-1 frames are given a frame start code by the front.
  g->ts.default_program = {1, 0x1000, 0x100, 176, 144, 25000, static_cast<int32_t>(cdk_fourcc("WVC1")), 2000,
                           0x101, 0x0050, 44100, 16, 128, 2, 2000};
  std::vector<uint8_t> bare = pattern(100), coded = {0, 0, 1, 0x0F, 5, 6};
  g->units = {{1, bare, 0}, {1, coded, 40}, {2, pattern(50), 20}};
  open(cdmx_ts);
  std::memset(buffer_, 0xEE, sizeof buffer_);
  ASSERT_EQ(next(cdmx_ts, 1), 0);
  // The OR is 0 only if both bytes are. They are still clear after the call, so the frame was not
  // put in this buffer; its eighth byte would be 0x55.
  EXPECT_EQ(buffer_[0] | buffer_[7], 0);  // wanted type 1 clears the caller's first 8 bytes
  std::vector<uint8_t> expect = {0, 0, 1, 0x0D};
  expect.insert(expect.end(), bare.begin(), bare.end());
  EXPECT_EQ(delivered(), expect);
  ASSERT_EQ(next(cdmx_ts, 1), 0);
  EXPECT_EQ(delivered(), coded);  // already begins with 00 00 01
  std::memset(buffer_, 0xEE, sizeof buffer_);
  auto audio_left = g->units;
  // With the units set aside and last_error still 0, the fake reports a failure without a reason.
  g->units.clear();
  ASSERT_EQ(next(cdmx_ts, 1, 4), -1);  // no frame and no last error: a failure all the same  // a buffer under 8 bytes is not cleared
  EXPECT_EQ(buffer_[0], 0xEE);
  g->units = audio_left;
  ASSERT_EQ(next(cdmx_ts, 0), 0);
  EXPECT_EQ(g->wanted.back(), 1);  // wanted type 0 keeps the previous code

  // The kit's end code is turned into -2 for video and -3 for audio, while any other last error is
  // handed on as it is.
  g->last_error = KIT_TS_END;
  const std::pair<int, int> ends[] = {{1, -2}, {2, -3}};
  for (auto& [wanted, code] : ends) EXPECT_EQ(next(cdmx_ts, wanted), code) << wanted;
  g->last_error = -31;
  EXPECT_EQ(next(cdmx_ts, 1), -31);

  EXPECT_EQ(seek(cdmx_ts, 1500, 1), 0);
  EXPECT_EQ(g->seek.time_ms, 1500);
  g->seek_result = -1;
  g->last_error = KIT_TS_END;
  // A seek past the end answers -1 rather than an end-of-stream code; other reasons, such as -40,
  // come through.
  EXPECT_EQ(seek(cdmx_ts, 99000, 1), -1);
  g->last_error = -40;
  EXPECT_EQ(seek(cdmx_ts, 99000, 1), -40);
}

TEST_F(StreamSeamTest, TransportStreamSelectionRecordAndRefusal) {
  // HEVC has no codec number, so program 1 offers only its audio and the video must come from
  // program 2.
  ts_stream_entry_t p1[2] = {{1, 0, 0x100, {176, 144, 25000, static_cast<int32_t>(cdk_fourcc("HEVC")), 2000, 0}, {}},
                             {2, 0, 0x101, {0x0050, 44100, 16, 128, 1, 2000}, {'e', 'n', 'g', 'l', 'i', 's', 'h', '!'}}};
  ts_stream_entry_t p2[1] = {{1, 0, 0x200, {176, 144, 25000, static_cast<int32_t>(cdk_fourcc("MPG2")), 2000, 0}, {}}};
  ts_program_entry_t programs[2] = {{1, 0x1000, 2, p1}, {2, 0x1001, 1, p2}};
  g->ts = {&g_handle, TS_TYPE_188, 2, programs, {}};
  g->ts.default_program.number = 1;
  open(cdmx_ts);
  g->select_result = 1;
  cdmx_sel_stream_t sel = {3, 0, 0, 0x44, 0x55};
  testing::internal::CaptureStdout();
  ASSERT_EQ(cdmx_ts(CDMX_SEL_STREAM, 0, &sel, nullptr), 0);
  testing::internal::GetCapturedStdout();
  // Word 1 is the video PID, from program 2, and word 2 the audio PID, from program 1. The
  // caller's last two values arrive swapped: 0x44, 0x55 go out as 0x55, 0x44.
  const uint32_t want[9] = {1, 0x200, 0x101, 0x55, 0x44, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(g->ts_select.word, want, sizeof want), 0);

  cdmx_sel_stream_t chosen = {3, 0x100, 0x101, 0, 0};
  // 0 is a refusal for this kit, and the code returned is then the one from operation 100.
  g->select_result = 0;
  g->last_error = -12;
  testing::internal::CaptureStdout();
  EXPECT_EQ(cdmx_ts(CDMX_SEL_STREAM, 0, &chosen, nullptr), -12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[FAILED] ERROR CODE: -12 \r\n");
  EXPECT_EQ(g->ts_select.word[1], 0x100u);  // the caller's id is sent as given

  testing::internal::CaptureStdout();
  ts_report_stream_info(&g->ts);
  std::string report = testing::internal::GetCapturedStdout();
  // The eight letters fill the field and leave no room for a closing null, so the report must stop
  // by length.
  EXPECT_NE(report.find(" / 1ch / 2000ms / \"english!\" \r\n"), std::string::npos);  // a full field, cut
}

TEST_F(StreamSeamTest, AsfVc1FramesAreRewrittenIntoTheCallersBuffer) {
  uint8_t seq_header[4] = {0x4E, 0x29, 0x1A, 0x01};
  g->video = {2, 176, 144, 25000, cdk_fourcc("WMV3"), seq_header, 4, 0};
  g->units = {{1, pattern(1000), 0}, {1, pattern(1000), 40}, {2, pattern(30), 10}};
  open(cdmx_asf);
  testing::internal::CaptureStdout();
  // One byte too few for the 1044 that the first rewritten frame needs.
  EXPECT_EQ(next(cdmx_asf, 1, 1043), CDMX_ERR_NO_ROOM);  // refused, not written past the buffer
  EXPECT_NE(testing::internal::GetCapturedStdout().find("passes the buffer"), std::string::npos);
  // The refused call has used up its unit, so a fresh one goes in front to keep the order of the
  // rest.
  g->units.push_front({1, pattern(1000), 0});
  ASSERT_EQ(next(cdmx_asf, 1), 0);
  // 36 bytes of sequence layer, 8 of frame header and 1000 of data. The refused try must not count
  // as the first frame, or the sequence layer would be lost.
  EXPECT_EQ(out_.length, 1044);  // the first frame still gets its sequence layer
  EXPECT_EQ(out_.data, buffer_);
  EXPECT_EQ(std::memcmp(buffer_ + 8, seq_header, 4), 0);
  ASSERT_EQ(next(cdmx_asf, 1), 0);
  // From the second frame on only the 8-byte frame header is added.
  EXPECT_EQ(out_.length, 1008);
  ASSERT_EQ(next(cdmx_asf, 2), 0);
  EXPECT_EQ(out_.data, g->frame);  // audio stays in the kit's buffer
  EXPECT_EQ(out_.length, 30);

  g->end_result = -3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(next(cdmx_asf, 2), -3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[CDMX:Err -3] SOC_ASF_DMX DMXOP_GET_STREAM failed \n[Err:  -3] end of audio file\n");
  EXPECT_EQ(seek(cdmx_asf, 700, 0), 0);
  // A relative seek goes to this kit as flag 16.
  EXPECT_EQ(g->seek.flags, 16u);
  g->seek_result = -9;
  EXPECT_EQ(seek(cdmx_asf, 700, 1), -9);
  g->select_result = -5;
  cdmx_sel_stream_t sel = {CDMX_SEL_AUDIO, 0, 3, 0, 0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(cdmx_asf(CDMX_SEL_STREAM, 0, &sel, nullptr), -5);
  testing::internal::GetCapturedStdout();
}

TEST_F(StreamSeamTest, RealVideoFramesInTheDecodersLayout) {
  uint8_t codec_data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // 26 fixed bytes plus the 8 bytes of codec data set below.
  g->rm.rv_header_size = 34;
  g->rm.rv_tag = 0x5649444F;
  g->rm.rv_sub_fourcc = 0x52563430;
  g->rm.rv_width = 176;
  g->rm.rv_height = 144;
  g->rm.rv_bit_count = 12;
  g->rm.rv_frame_rate = 25 << 16;
  g->rm.rv_codec_data = codec_data;
  g->rm.rv_codec_len = 8;
  std::vector<uint8_t> data = pattern(1000);
  g->units = {{1, data, 40}, {1, data, 80}, {2, pattern(200), 50}};
  open(cdmx_rmff);
  ASSERT_EQ(next(cdmx_rmff, 1), 0);
  // Stream header 26 + 8, frame header 20, three slice entries of 8 bytes and the data make 1078.
  ASSERT_EQ(out_.length, 26 + 8 + 20 + 24 + 1000);
  // All numbers are big-endian. After the stream header come the data length 1000 (03 E8), the
  // stamp 40, sequence 7, flags 2, a zero word and the slice count 3, then the pairs with offsets
  // 0, 300 and 600.
  std::vector<uint8_t> head = {0, 0, 0, 34, 'V', 'I', 'D', 'O', 'R', 'V', '4', '0', 0, 176, 0, 144, 0, 12, 0, 0, 0, 0,
                               0, 25, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                               0, 0, 0x03, 0xE8, 0, 0, 0, 40, 0, 7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3,
                               0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x01, 0x2C, 0, 0, 0, 1, 0, 0, 0x02, 0x58};
  std::vector<uint8_t> got = delivered();
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + head.size()), head);
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + head.size(), got.end()), data);
  ASSERT_EQ(next(cdmx_rmff, 1), 0);
  // Without the stream header the frame is 20 + 24 + 1000 bytes.
  EXPECT_EQ(out_.length, 1044);  // 3 slices of 1000 bytes after the first frame
  ASSERT_EQ(next(cdmx_rmff, 2), 0);
  EXPECT_EQ(out_.length, 200);
  EXPECT_EQ(out_.data, g->rm_out.data());

  // A first frame whose parts pass the kit's buffer is refused, the buffer untouched.
  SOC_CDK_ADD_SeqHDR();
  // The call above makes the next frame count as a first one again. Its data alone fills the 4096
  // bytes of rm_out, so no header can fit.
  g->units = {{1, pattern(4096), 120}};
  std::vector<uint8_t> before = g->rm_out;
  testing::internal::CaptureStdout();
  EXPECT_EQ(next(cdmx_rmff, 1), CDMX_ERR_NO_ROOM);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("passes the output buffer"), std::string::npos);
  // Compares all 4096 bytes, so a header written before the size check would show up here.
  EXPECT_EQ(g->rm_out, before);

  testing::internal::CaptureStdout();
  EXPECT_EQ(seek(cdmx_rmff, 1000, 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CDK_DMX] Relative time not supported in TS Demuxer ");
  EXPECT_EQ(seek(cdmx_rmff, 1000, 1), 0);
  EXPECT_EQ(g->seek.flags, 1u);
  g->end_result = -2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(next(cdmx_rmff, 1), -2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Err:  -2] end of video file\n");
}

TEST_F(StreamSeamTest, OggSeekFlagsAndFailures) {
  open(cdmx_ogg);
  EXPECT_EQ(seek(cdmx_ogg, 500, 1), 0);
  // Absolute seeks carry flag 1 and relative ones 0; unlike the TS and RealMedia fronts, this one
  // accepts both.
  EXPECT_EQ(g->seek.flags, 1u);
  EXPECT_EQ(seek(cdmx_ogg, 500, 0), 0);
  EXPECT_EQ(g->seek.flags, 0u);
  g->seek_result = -21;
  testing::internal::CaptureStdout();
  // The kit's code is both printed and returned unchanged.
  EXPECT_EQ(seek(cdmx_ogg, 900, 1), -21);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CDMX] Seek error  in OGG Demuxer  : -21\n");
}
