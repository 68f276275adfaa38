// The decode fronts over the kit's video entries, driven as the video decoder drives them:
// pictures against libavcodec's own, frame-buffer life, size limits, the completion device.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <thread>

#include "board/board_mem.h"
#include "board/board_vpu.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "media_fixture.h"
#include "sys/sys_physical.h"
#include "vdec_test_util.h"

namespace {

int align16(int v) { return (v + 15) & ~15; }
void* as_arg(intptr_t v) { return reinterpret_cast<void*>(v); }

struct shown_t {
  vpu_frame_addr_t addr;
  int index;
};

struct front_run_t {
  std::vector<std::string> md5;
  int errors = 0;
  int full = 0;  // decodes answered with status 4
};

class VdecFront : public ::testing::Test {
 protected:
  void SetUp() override { vdec_test_kit_setup(&kit_); }

  bool load(const char* name) {
    std::string path = soc_test_media(name);
    return !path.empty() && vdec_test_read(path, &s_);
  }
  bool hardware() const { return s_.codec <= 7; }
  cdk_vdec_func_t front() const { return SOC_CDK_GetDECFunc(s_.codec); }

  std::string md5_of(const vpu_frame_addr_t& a) const {
    if (hardware())
      return vdec_test_md5_phys(a.phys[0], a.phys[1], a.phys[2], true, align16(s_.width), 0, s_.width, s_.height);
    int ys = s_.codec == 8 ? align16(s_.width) : s_.width;
    return vdec_test_md5_phys(a.phys[0], a.phys[1], a.phys[2], false, ys, ys / 2, s_.width, s_.height);
  }

  int open() {
    init_ = vdec_test_init_record(s_);
    return front()(VDEC_INIT, nullptr, &init_, &kit_.table);
  }

  // Decodes every unit; a renderer holds `hold` frames and reads each back when it lets it go.
  front_run_t run(size_t hold) {
    front_run_t r;
    EXPECT_EQ(open(), 0);
    std::deque<shown_t> shown;
    auto show = [&](const vdec_output_t& out) {
      shown.push_back({out.out.disp, out.out.disp_index});
      if (shown.size() <= hold) return;
      r.md5.push_back(md5_of(shown.front().addr));
      front()(VDEC_BUF_FLAG_CLEAR, nullptr, as_arg(shown.front().index), nullptr);
      shown.pop_front();
    };
    bool first = true;
    for (size_t i = 0; i < s_.units.size(); ++i) {
      vdec_input_t in = vdec_test_input(s_.units[i]);
      if (first) {
        EXPECT_EQ(front()(VDEC_DEC_SEQ_HEADER, nullptr, as_arg(in.size), &info_), 0);
        first = false;
      }
      vdec_output_t out{};
      if (front()(VDEC_DECODE, nullptr, &in, &out) < 0) {
        ++r.errors;
        continue;
      }
      if (out.out.output_status == 1) show(out);
      if (out.out.decoding_status == 4) {
        ++r.full;
        if (r.full < 1000) --i;  // the same unit again with the next output buffer
      }
    }
    vdec_input_t end = vdec_test_input({});
    vdec_output_t out{};
    while (hardware() && front()(VDEC_DECODE, nullptr, &end, &out) == 0 && out.out.output_status == 1) show(out);
    for (const shown_t& f : shown) r.md5.push_back(md5_of(f.addr));
    EXPECT_EQ(front()(VDEC_CLOSE, nullptr, nullptr, nullptr), 0);
    return r;
  }

  vdec_test_kit_t kit_{};
  vdec_test_stream_t s_;
  vdec_init_t init_{};
  vdec_initial_info_t info_{};
};

// Every picture, read back by physical address once the renderer lets it go (four held
// meanwhile), equals libavcodec's own picture of the same stream, in display order.
TEST_F(VdecFront, PicturesMatchLibavcodecInDisplayOrder) {
  for (const char* name : {"h264_bf.h264", "mpeg2_bf.m2v", "mpeg4_bf.m4v", "h263.h263", "div3.avi", "wmv1.avi",
                           "wmv2.avi", "flv1_mp3.flv"}) {
    SCOPED_TRACE(name);
    s_ = {};
    ASSERT_TRUE(load(name));
    std::vector<std::string> ref = vdec_test_reference(s_);
    ASSERT_GT(ref.size(), 20u);
    front_run_t r = run(4);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.md5, ref);
  }
}

// H.264 decodes into the frame buffers themselves: a buffer shown and cleared at once still
// serves the decoder as a reference and must not take a new picture while it does.
TEST_F(VdecFront, ClearedBuffersTheDecoderStillReferencesAreNotReused) {
  for (const char* name : {"h264_320x240.h264", "bars_640x360.h264"}) {
    SCOPED_TRACE(name);
    s_ = {};
    ASSERT_TRUE(load(name));
    std::vector<std::string> ref = vdec_test_reference(s_);
    front_run_t r = run(0);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.md5, ref);
  }
}

TEST_F(VdecFront, HeldBuffersStopTheDecoderUntilOneIsCleared) {
  ASSERT_TRUE(load("h264_bf.h264"));
  ASSERT_EQ(open(), 0);
  vdec_input_t in = vdec_test_input(s_.units[0]);
  ASSERT_EQ(vdec_vpu(VDEC_DEC_SEQ_HEADER, nullptr, as_arg(in.size), &info_), 0);
  int count = info_.min_frame_count + 6;
  std::vector<shown_t> held;
  std::vector<std::string> held_md5;
  size_t unit = 0;
  vdec_output_t out{};
  for (; unit < s_.units.size(); ++unit) {
    in = vdec_test_input(s_.units[unit]);
    ASSERT_EQ(vdec_vpu(VDEC_DECODE, nullptr, &in, &out), 0);
    if (out.out.output_status == 1) {
      held.push_back({out.out.disp, out.out.disp_index});
      held_md5.push_back(md5_of(out.out.disp));
    }
    if (out.out.decoding_status == 4) break;
  }
  ASSERT_LT(unit, s_.units.size()) << "the decoder never ran out of buffers";
  EXPECT_LE(static_cast<int>(held.size()), count);
  // Nothing was freed: the same unit is refused again, and no held picture changed.
  ASSERT_EQ(vdec_vpu(VDEC_DECODE, nullptr, &in, &out), 0);
  EXPECT_EQ(out.out.decoding_status, 4);
  // A stray index and one that is not shown are refused and free nothing.
  EXPECT_LT(vdec_vpu(VDEC_BUF_FLAG_CLEAR, nullptr, as_arg(count), nullptr), 0);
  EXPECT_LT(vdec_vpu(VDEC_BUF_FLAG_CLEAR, nullptr, as_arg(-1), nullptr), 0);
  for (size_t k = 0; k < held.size(); ++k) EXPECT_EQ(md5_of(held[k].addr), held_md5[k]);
  // One release: the same unit now decodes; a second release of that index is refused.
  ASSERT_EQ(vdec_vpu(VDEC_BUF_FLAG_CLEAR, nullptr, as_arg(held[0].index), nullptr), 0);
  EXPECT_LT(vdec_vpu(VDEC_BUF_FLAG_CLEAR, nullptr, as_arg(held[0].index), nullptr), 0);
  ASSERT_EQ(vdec_vpu(VDEC_DECODE, nullptr, &in, &out), 0);
  EXPECT_EQ(out.out.decoding_status, 1);
  for (size_t k = 1; k < held.size(); ++k) EXPECT_EQ(md5_of(held[k].addr), held_md5[k]);
  EXPECT_EQ(vdec_vpu(VDEC_CLOSE, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(vdec_vpu(VDEC_CLOSE, nullptr, nullptr, nullptr), 0);
}

// The renderer asks for the field layout from its own thread while the decoder runs.
TEST_F(VdecFront, FieldLayoutIsReadSafelyWhileDecoding) {
  ASSERT_TRUE(load("h264_bf.h264"));
  std::atomic<bool> done{false};
  std::atomic<int> asked{0};
  std::thread renderer([&] {
    while (!done) {
      EXPECT_EQ(GetCodecInfoInterlaced(), 0);  // a progressive stream
      GetCodecInfoOddFirst();
      ++asked;
    }
  });
  front_run_t r = run(4);
  done = true;
  renderer.join();
  EXPECT_EQ(r.errors, 0);
  EXPECT_GT(asked, 0);
}

TEST_F(VdecFront, SizeLimitsAreCheckedBeforeAnythingIsAllocated) {
  struct {
    const char* name;
    int result;
  } cases[] = {{"mpeg4_1922x64.m4v", VDEC_ERR_RESOLUTION}, {"mpeg4_64x48.m4v", VDEC_ERR_RESOLUTION},
               {"h264_1916x1076.h264", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s_ = {};
    ASSERT_TRUE(load(c.name));
    ASSERT_EQ(open(), 0);
    unsigned before = sys_physical_left();
    vdec_input_t in = vdec_test_input(s_.units[0]);
    EXPECT_EQ(vdec_vpu(VDEC_DEC_SEQ_HEADER, nullptr, as_arg(in.size), &info_), c.result);
    if (c.result) {
      EXPECT_EQ(sys_physical_left(), before);
    } else {
      EXPECT_EQ(info_.min_frame_size, 1920 * 1088 * 3 / 2);
    }
    EXPECT_EQ(vdec_vpu(VDEC_CLOSE, nullptr, nullptr, nullptr), 0);
  }
}

// Frame buffers the pool cannot hold are refused and the process goes on.
TEST_F(VdecFront, FrameBuffersBeyondThePoolAreRefused) {
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", "16"), 0);
  vdec_test_kit_setup(&kit_);
  ASSERT_TRUE(load("h264_1916x1076.h264"));
  ASSERT_EQ(open(), 0);
  vdec_input_t in = vdec_test_input(s_.units[0]);
  EXPECT_EQ(vdec_vpu(VDEC_DEC_SEQ_HEADER, nullptr, as_arg(in.size), &info_), -1);
  EXPECT_EQ(vdec_vpu(VDEC_CLOSE, nullptr, nullptr, nullptr), 0);
}

TEST_F(VdecFront, Wmv321x241UsesA336x256FrameRing) {
  s_.codec = STD_WMV78;
  s_.fourcc = cdk_fourcc("WMV1");
  s_.width = 321;
  s_.height = 241;
  unsigned before = sys_physical_left();
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(before - sys_physical_left(), static_cast<unsigned>(VDEC_SW_FRAMES * 131072));
  EXPECT_EQ(vdec_WMV78(VDEC_BUF_FLAG_CLEAR, nullptr, as_arg(3), nullptr), 0);
  EXPECT_EQ(vdec_WMV78(VDEC_CLOSE, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(sys_physical_left(), before);
}

TEST_F(VdecFront, CompletionDeviceMissingStalledOrFailing) {
  ASSERT_TRUE(load("mpeg4_bf.m4v"));
  board_vpu_set_knob(BoardVpuKnob::absent);
  testing::internal::CaptureStdout();
  EXPECT_EQ(open(), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("vpu fd open error"), std::string::npos);
  for (BoardVpuKnob knob : {BoardVpuKnob::stall, BoardVpuKnob::pollerr}) {
    board_vpu_set_knob(knob);
    ASSERT_EQ(open(), 0);
    testing::internal::CaptureStdout();
    vdec_input_t in = vdec_test_input(s_.units[0]);
    EXPECT_EQ(vdec_vpu(VDEC_DEC_SEQ_HEADER, nullptr, as_arg(in.size), &info_), 0);
    vdec_output_t out{};
    EXPECT_EQ(vdec_vpu(VDEC_DECODE, nullptr, &in, &out), 0);
    EXPECT_EQ(out.out.decoding_status, 1);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(knob == BoardVpuKnob::stall ? "vpu poll timeout" : "vpu poll POLLERR"), std::string::npos);
    EXPECT_EQ(vdec_vpu(VDEC_CLOSE, nullptr, nullptr, nullptr), 0);
  }
  // The normal device completes at the first poll: no message.
  board_vpu_set_knob(BoardVpuKnob::normal);
  ASSERT_EQ(open(), 0);
  testing::internal::CaptureStdout();
  vdec_input_t in = vdec_test_input(s_.units[0]);
  EXPECT_EQ(vdec_vpu(VDEC_DEC_SEQ_HEADER, nullptr, as_arg(in.size), &info_), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("vpu poll"), std::string::npos);
  EXPECT_EQ(vdec_vpu(VDEC_CLOSE, nullptr, nullptr, nullptr), 0);
}

// Truncated and damaged streams run to their end: errors are answered, nothing crashes.
TEST_F(VdecFront, BrokenStreamsRunToTheirEnd) {
  for (const char* name : {"h264_bf.h264", "mpeg4_bf.m4v", "wmv2.avi", "flv1_mp3.flv"}) {
    SCOPED_TRACE(name);
    s_ = {};
    ASSERT_TRUE(load(name));
    uint32_t seed = 12345;
    for (size_t i = 1; i < s_.units.size(); ++i) {
      auto& u = s_.units[i];
      if (i % 3 == 0) u.resize(u.size() / 2);
      for (size_t k = 8; k < u.size(); k += 7) {  // headers kept, payload damaged
        seed = seed * 1103515245 + 12345;
        u[k] ^= static_cast<uint8_t>(seed >> 16);
      }
    }
    front_run_t r = run(1);
    EXPECT_GT(r.md5.size(), 0u);
  }
}

}  // namespace
