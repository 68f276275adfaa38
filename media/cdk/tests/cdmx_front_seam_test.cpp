// The fronts' translation of operations, flags and results, against a recording kit entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdk_test_service.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"

namespace {

// A kit entry that records what it is asked and answers what the test chooses.
struct fake_kit_t {
  // Operations in the order the front asked for them; the FLV test counts the seeks in it.
  std::vector<int> ops;
  kit_seek_t seek = {};
  int wanted = -1;
  int open_result = 0, next_result = 0, seek_result = 0;
  // What the fake answers to operation 5. The AVI front takes its real error code from there.
  int32_t last_error = 0;
  kit_file_info_t file = {};
  kit_video_info_t video = {};
  kit_audio_info_t audio = {};
  kit_dmx_info_t info = {&file, &video, &audio, nullptr};
  flv_dmx_info_t flv = {{&file, &video, &audio, nullptr}, 0, 2, 0, 0};
  uint8_t frame[64] = {};
};
fake_kit_t g_fake;
int g_fake_handle;

// Open and close, shared by all fakes. The flag matters because out is untyped: the FLV front
// expects an flv_dmx_info_t there and the others a kit_dmx_info_t. The record is handed out even
// when open_result is a failure.
int fake_common(int op, void** handle, void* in, void* out, bool flv) {
  g_fake.ops.push_back(op);
  switch (op) {
    case 0:
      *handle = &g_fake_handle;
      if (flv)
        *static_cast<flv_dmx_info_t**>(out) = &g_fake.flv;
      else
        *static_cast<kit_dmx_info_t**>(out) = &g_fake.info;
      return g_fake.open_result;
    case 1:
      *handle = nullptr;
      return 0;
    default:
      return 0;
  }
}

// Records the wanted type before failing, so a test can check what reached the kit even when no
// frame comes back.
int fake_next(void* in, kit_frame_out_t* f) {
  g_fake.wanted = static_cast<kit_frame_in_t*>(in)->wanted_type;
  if (g_fake.next_result < 0) return g_fake.next_result;
  *f = {g_fake.frame, 4, 2, 100, 1, sizeof g_fake.frame};
  return 0;
}

// Next frame (next_op) and seek (3), recorded; false for any other operation.
bool fake_frame_ops(int op, int next_op, void* in, void* out, int* result) {
  // Seek is operation 3 in every kit, but the next frame is 2 in MKV and AVI and 4 in MP4, so the
  // caller passes that number. The kit's answer goes through result, because 0 is a valid answer
  // and cannot also mean not handled.
  if (op != next_op && op != 3) return false;
  g_fake.ops.push_back(op);
  if (op == next_op) {
    *result = fake_next(in, static_cast<kit_frame_out_t*>(out));
  } else {
    g_fake.seek = *static_cast<kit_seek_t*>(in);
    *result = g_fake.seek_result;
  }
  return true;
}

// MKV and AVI: 2 next, 3 seek, 5 last error.
int fake_mkv_avi(int op, void** handle, void* in, void* out) {
  int r = 0;
  if (fake_frame_ops(op, 2, in, out, &r)) return r;
  if (op == 5) {
    *static_cast<kit_error_t*>(out) = {g_fake.last_error, "fake", 0};
    return 0;
  }
  return fake_common(op, handle, in, out, false);
}

// MP4: 3 seek, 4 next.
int fake_mp4(int op, void** handle, void* in, void* out) {
  int r = 0;
  if (fake_frame_ops(op, 4, in, out, &r)) return r;
  return fake_common(op, handle, in, out, false);
}

// FLV: 2 next, 3 seek.
int fake_flv(int op, void** handle, void* in, void* out) {
  // FLV fills a different output record, flv_dmx_out_t, so it cannot share fake_frame_ops.
  if (op == 2) {
    g_fake.ops.push_back(op);
    g_fake.wanted = static_cast<kit_frame_in_t*>(in)->wanted_type;
    if (g_fake.next_result < 0) return g_fake.next_result;
    auto* f = static_cast<flv_dmx_out_t*>(out);
    *f = {};
    // Tag type 8 is audio in FLV.
    f->tag_type = 8;
    f->timestamp = 100;
    f->data = g_fake.frame;
    f->length = 4;
    f->capacity = sizeof g_fake.frame;
    return 0;
  }
  if (op == 3) {
    g_fake.ops.push_back(op);
    g_fake.seek = *static_cast<kit_seek_t*>(in);
    return g_fake.seek_result;
  }
  return fake_common(op, handle, in, out, true);
}

// Swaps the global kit entries of four fronts for the fakes, so that only the fronts' own
// translation is tested.
class FrontSeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = fake_kit_t{};
    table_ = cdk_test_service_table();
    cdk_test_register(&table_);
    // TearDown puts these back by position, so the order must stay MKV, MP4, AVI, FLV. Leaving one
    // out would let a fake reach later tests in the same process.
    saved_ = {g_cdmx_mkv_kit, g_cdmx_mp4_kit, g_cdmx_avi_kit, g_cdmx_flv_kit};
    g_cdmx_mkv_kit = g_cdmx_avi_kit = fake_mkv_avi;
    g_cdmx_mp4_kit = fake_mp4;
    g_cdmx_flv_kit = fake_flv;
  }
  void TearDown() override {
    g_cdmx_mkv_kit = saved_[0];
    g_cdmx_mp4_kit = saved_[1];
    g_cdmx_avi_kit = saved_[2];
    g_cdmx_flv_kit = saved_[3];
  }
  // The fakes ignore the name, so no such file has to exist.
  int init(cdmx_func_t front) { return front(CDMX_INIT, 0, const_cast<char*>("/nand2/clip"), &table_); }
  int next(cdmx_func_t front, int wanted) {
    cdmx_input_t in = {nullptr, 0, wanted, {0, 0}};
    cdmx_output_t out = {};
    return front(CDMX_GETSTREAM, 0, &in, &out);
  }
  int seek(cdmx_func_t front, int32_t t, int mode) {
    cdmx_seek_t s = {t, mode};
    return front(CDMX_SEEK, 0, &s, nullptr);
  }
  cdk_service_table_t table_;
  std::vector<kit_dmx_entry_t> saved_;
};

}  // namespace

TEST_F(FrontSeamTest, Mp4SeekFlagsAndFailures) {
  ASSERT_EQ(init(cdmx_mp4), 0);
  EXPECT_EQ(seek(cdmx_mp4, -5000, 0), 0);
  // A backward jump is sent as a positive time with the direction in the flags. -5000 with mode 0
  // gives 0x12, and with mode 1 0x212. 3000 with mode 1 gives 0x211, so the lowest two bits hold 2
  // for backward and 1 for forward.
  EXPECT_EQ(g_fake.seek.flags, 18u);
  EXPECT_EQ(g_fake.seek.time_ms, 5000);
  EXPECT_EQ(seek(cdmx_mp4, -5000, 1), 0);
  EXPECT_EQ(g_fake.seek.flags, 0x212u);
  EXPECT_EQ(seek(cdmx_mp4, 3000, 1), 0);
  EXPECT_EQ(g_fake.seek.flags, 0x211u);
  g_fake.seek_result = -7;
  EXPECT_EQ(seek(cdmx_mp4, 3000, 1), -7);  // a failed seek is a failure, not 1
  // MP4 codes pass through unchanged, whatever type was wanted.
  for (int code : {-1, -2, -3, -9}) {
    g_fake.next_result = code;
    EXPECT_EQ(next(cdmx_mp4, 1), code);
  }
  cdmx_mp4(CDMX_CLOSE, 0, nullptr, nullptr);
  g_fake.open_result = -12;
  EXPECT_EQ(init(cdmx_mp4), -12);
  cdmx_mp4(CDMX_CLOSE, 0, nullptr, nullptr);
}

TEST_F(FrontSeamTest, MkvEndCodesByWantedTypeAndSeekKinds) {
  ASSERT_EQ(init(cdmx_mkv), 0);
  g_fake.next_result = KIT_END;
  // The kit has a single end code, and the front turns it into one per wanted type. Type 0 must
  // stay last, after 4, because the check below relies on 4 being the previous type.
  const std::pair<int, int> ends[] = {{1, -2}, {2, -3}, {4, -4}, {0, -1}};
  for (auto& [wanted, code] : ends) EXPECT_EQ(next(cdmx_mkv, wanted), code) << wanted;
  EXPECT_EQ(g_fake.wanted, 4);  // wanted type 0 keeps the previous one for the kit
  g_fake.next_result = -30;
  // Codes other than KIT_END pass through. This call also makes 1 the last wanted type, which the
  // seek at the end depends on.
  EXPECT_EQ(next(cdmx_mkv, 1), -30);
  EXPECT_EQ(seek(cdmx_mkv, 500, 0), 0);
  EXPECT_EQ(g_fake.seek.flags, 16u);
  EXPECT_EQ(seek(cdmx_mkv, 500, 1), 0);
  EXPECT_EQ(g_fake.seek.flags, 0u);
  g_fake.seek_result = KIT_END;
  EXPECT_EQ(seek(cdmx_mkv, 99999, 1), -2);  // mapped by the last wanted type (video)
  cdmx_mkv(CDMX_CLOSE, 0, nullptr, nullptr);
}

// The AVI kit says only -1 on failure, so the front must ask for the last error. The end code is
// then mapped by wanted type, and other codes such as -33 are returned as they are.
TEST_F(FrontSeamTest, AviAnswersTheLastError) {
  ASSERT_EQ(init(cdmx_avi), 0);
  g_fake.next_result = -1;
  g_fake.last_error = KIT_AVI_END;
  EXPECT_EQ(next(cdmx_avi, 1), -2);
  EXPECT_EQ(next(cdmx_avi, 2), -3);
  EXPECT_EQ(next(cdmx_avi, 0), -1);
  g_fake.last_error = -33;
  EXPECT_EQ(next(cdmx_avi, 1), -33);
  g_fake.seek_result = -1;
  g_fake.last_error = KIT_AVI_SEEK_END;
  // The end reported by a seek gives -1 regardless of the type last wanted, unlike in the MKV
  // front.
  EXPECT_EQ(seek(cdmx_avi, 9000, 1), -1);
  g_fake.last_error = -44;
  EXPECT_EQ(seek(cdmx_avi, 9000, 0), -44);
  EXPECT_EQ(g_fake.seek.flags, 16u);
  cdmx_avi(CDMX_CLOSE, 0, nullptr, nullptr);
}

TEST_F(FrontSeamTest, FlvShiftsErrorsAndRefusesSeeksWithoutIndex) {
  g_fake.open_result = -5;
  // Kit errors are moved down by 263000, so -5 becomes -263005 and, further on, -8 becomes
  // -263008.
  EXPECT_EQ(init(cdmx_flv), -263005);
  cdmx_flv(CDMX_CLOSE, 0, nullptr, nullptr);
  g_fake.open_result = 0;
  ASSERT_EQ(init(cdmx_flv), 0);
  cdmx_info_t info = {};
  ASSERT_EQ(cdmx_flv(CDMX_GET_INFO, 0, nullptr, &info), 0);
  EXPECT_EQ(info.audio_tag, 0x0055);  // sound format 2
  testing::internal::CaptureStdout();
  EXPECT_EQ(seek(cdmx_flv, 1000, 1), -263101);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[CDMX] This stream does not Seek operation :0 \n");
  // The refusal has to come from the front itself: no seek may have reached the kit.
  EXPECT_EQ(std::count(g_fake.ops.begin(), g_fake.ops.end(), 3), 0);

  // Changed without reopening. The seek now works, so the front looks at the kit's own record at
  // each seek and not at a copy made on opening.
  g_fake.flv.key_count = 5;
  EXPECT_EQ(seek(cdmx_flv, 1000, 1), 0);
  EXPECT_EQ(g_fake.seek.flags, 1u);
  EXPECT_EQ(seek(cdmx_flv, -200, 0), 0);
  EXPECT_EQ(g_fake.seek.flags, 0u);
  g_fake.seek_result = -8;
  EXPECT_EQ(seek(cdmx_flv, 1000, 1), -263008);
  // -2 is this kit's end code, so it is mapped by wanted type and not shifted, whereas -9 below is
  // shifted.
  g_fake.next_result = -2;
  EXPECT_EQ(next(cdmx_flv, 2), -3);
  EXPECT_EQ(next(cdmx_flv, 0), -1);
  g_fake.next_result = -9;
  EXPECT_EQ(next(cdmx_flv, 1), -263009);
  cdmx_flv(CDMX_CLOSE, 0, nullptr, nullptr);

  g_fake.flv.sound_format = 11;  // neither MP3 nor AAC
  ASSERT_EQ(init(cdmx_flv), 0);
  ASSERT_EQ(cdmx_flv(CDMX_GET_INFO, 0, nullptr, &info), 0);
  EXPECT_EQ(info.audio_tag, -4);
  cdmx_flv(CDMX_CLOSE, 0, nullptr, nullptr);
}

// Operations a front does not know answer 0, even with null pointers and nothing open. A result of
// 0 therefore does not tell a caller that the operation was carried out.
TEST_F(FrontSeamTest, UnimplementedOperationsAnswerZero) {
  for (cdmx_func_t front : {cdmx_mkv, cdmx_mp4, cdmx_avi, cdmx_flv, cdmx_audio}) {
    EXPECT_EQ(front(CDMX_GET_TS_INFO, 0, nullptr, nullptr), 0);
    EXPECT_EQ(front(77, 0, nullptr, nullptr), 0);
  }
  cdmx_sel_stream_t sel = {};
  EXPECT_EQ(cdmx_mp4(CDMX_SEL_STREAM, 0, &sel, nullptr), 0);
  EXPECT_EQ(cdmx_flv(CDMX_SEL_STREAM, 0, &sel, nullptr), 0);
}
