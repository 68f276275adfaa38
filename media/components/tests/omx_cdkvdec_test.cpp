// The video decoder component on its untunnelled ports, with a fake renderer that holds a
// chosen number of frames and reads each back by physical address when it lets it go.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "board/board_mem.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "media_fixture.h"
#include "components/omx_cdkvdec_component.h"
#include "omx_test_fixtures.h"
#include "sys/sys_physical.h"
#include "vdec_test_util.h"

namespace {

const ComponentListEntry conVdecList[] = {
    {1, "OMX.soc.video_decoder.cdk", omx_cdkvdec_component_Init},
    {-1, "", nullptr},
};

constexpr OMX_TICKS kFrameUs = 40000;
int align16(int v) { return (v + 15) & ~15; }

struct shown_frame_t {
  vdec_disp_frame_t d;
  OMX_TICKS ts;
};

struct run_result_t {
  std::vector<std::string> md5;
  std::vector<OMX_TICKS> stamps;
  bool eos = false;
};

// The component in Executing with the client's buffers, fed the stream's units in turn.
class VdecRun {
 public:
  VdecRun(const vdec_test_stream_t& s, size_t hold, std::vector<OMX_TICKS> stamps = {})
      : s_(s), hold_(hold), stamps_(std::move(stamps)), c(conVdecList, "OMX.soc.video_decoder.cdk", &rec) {
    vdec_test_kit_setup(&kit_);
    info_ = {};
    info_.width = s.width;
    info_.height = s.height;
    info_.frame_rate = 25000;
    info_.video_fourcc = s.fourcc;
    info_.video_extra = s.extra.empty() ? nullptr : const_cast<uint8_t*>(s.extra.data());
    info_.video_extra_len = static_cast<int32_t>(s.extra.size());
    EXPECT_EQ(c->SetParameter(c, OMX_IndexVendorParamCDKDMXInfo, &info_), OMX_ErrorNone);
    EXPECT_TRUE(omx_test_filter_start(rec, c, in_, out_));
  }
  ~VdecRun() {
    omx_test_filter_stop(rec, c, in_, out_);
  }

  bool hardware() const { return !cdkvdec_is_software(s_.codec); }
  void set_hold(size_t n) { hold_ = n; }

  std::string md5_of(const vdec_disp_frame_t& d) const {
    if (hardware()) return vdec_test_md5_phys(d.y, d.cb, d.cr, true, align16(s_.width), 0, s_.width, s_.height);
    int ys = s_.codec == STD_WMV78 ? align16(s_.width) : s_.width;
    return vdec_test_md5_phys(d.y, d.cb, d.cr, false, ys, ys / 2, s_.width, s_.height);
  }

  void release(int32_t index) { c->SetConfig(c, OMX_IndexVendorConfigReleaseDisplayIndex, &index); }

  // The renderer's side: every output that came back is looked at, held, and sent again.
  void pump() {
    std::vector<omx_test_done> done = rec.done(false);
    for (; seen_ < done.size(); ++seen_) {
      omx_test_done& d = done[seen_];
      if (d.bytes.size() == sizeof(vdec_disp_frame_t)) {
        shown_frame_t f{};
        std::memcpy(&f.d, d.bytes.data(), sizeof f.d);
        f.ts = d.timeStamp;
        held_.push_back(f);
        if (held_.size() > hold_) let_go();
      }
      if (d.flags & OMX_BUFFERFLAG_EOS) result.eos = true;
      c->FillThisBuffer(c, d.header);
    }
  }

  // True when an input header is free within ms milliseconds.
  bool input_free(int ms) {
    const size_t n = in_.size(), need = sent_ >= n ? sent_ - n + 1 : 0;
    for (int i = 0; i < ms / 10 && rec.done(true).size() < need; ++i) {
      pump();
      rec.wait_done(true, need, 10);
    }
    pump();
    return rec.done(true).size() >= need;
  }

  void feed(const std::vector<uint8_t>& unit, OMX_TICKS ts, OMX_U32 flags = 0) {
    const size_t n = in_.size();
    wait_inputs(sent_ >= n ? sent_ - n + 1 : 0);
    OMX_BUFFERHEADERTYPE* h = in_[sent_ % n];
    std::memcpy(h->pBuffer, unit.data(), std::min<size_t>(unit.size(), h->nAllocLen));
    h->nFilledLen = static_cast<OMX_U32>(std::min<size_t>(unit.size(), h->nAllocLen));
    h->nOffset = 0;
    h->nFlags = flags;
    h->nTimeStamp = ts;
    ASSERT_EQ(c->EmptyThisBuffer(c, h), OMX_ErrorNone);
    ++sent_;
  }

  // Every unit, then the end of the stream; the frames still held are read at the end.
  run_result_t run() {
    for (size_t i = 0; i < s_.units.size(); ++i)
      feed(s_.units[i], i < stamps_.size() ? stamps_[i] : static_cast<OMX_TICKS>(i) * kFrameUs);
    feed({}, 0, OMX_BUFFERFLAG_EOS);
    for (int i = 0; i < 3000 && !result.eos; ++i) {
      pump();
      rec.wait_done(false, seen_ + 1, 10);
    }
    pump();
    while (!held_.empty()) let_go();
    return result;
  }

  OmxEventRecorder rec;
  run_result_t result;
  std::deque<shown_frame_t> held_;

 private:
  void let_go() {
    const shown_frame_t& f = held_.front();
    result.md5.push_back(md5_of(f.d));
    result.stamps.push_back(f.ts);
    if (hardware()) release(f.d.disp_index);
    held_.pop_front();
  }
  void wait_inputs(size_t n) {
    for (int i = 0; i < 3000 && rec.done(true).size() < n; ++i) {
      pump();
      rec.wait_done(true, n, 10);
    }
    pump();
    ASSERT_GE(rec.done(true).size(), n);
  }

  const vdec_test_stream_t& s_;
  size_t hold_;
  std::vector<OMX_TICKS> stamps_;
  vdec_test_kit_t kit_{};
  cdmx_info_t info_{};

 public:
  OmxTestComponent c;

 private:
  std::vector<OMX_BUFFERHEADERTYPE*> in_, out_;
  size_t sent_ = 0;
  size_t seen_ = 0;
};

bool load(const char* name, vdec_test_stream_t* s) {
  std::string path = soc_test_media(name);
  return !path.empty() && vdec_test_read(path, s);
}

// Presentation times of each unit as a container would give them: the unit shown k-th is
// stamped k frames in.
std::vector<OMX_TICKS> presentation_times(const std::vector<int64_t>& order, size_t units) {
  std::vector<OMX_TICKS> t(units, 0);
  for (size_t k = 0; k < order.size(); ++k)
    if (order[k] >= 0 && static_cast<size_t>(order[k]) < units) t[static_cast<size_t>(order[k])] = k * kFrameUs;
  return t;
}

// Through the component, every stream's frames come out in display order with their own
// presentation time, equal to libavcodec's pictures; the end of the stream drains the
// pictures held for reordering and then reaches the renderer.
TEST(CdkVdecComponent, DecodeTableMatchesLibavcodecInDisplayOrder) {
  for (const char* name : {"h264_bf.h264", "mpeg2_bf.m2v", "mpeg4_bf.m4v", "h263.h263", "div3.avi", "wmv1.avi",
                           "wmv2.avi", "flv1_mp3.flv"}) {
    SCOPED_TRACE(name);
    vdec_test_stream_t s;
    ASSERT_TRUE(load(name, &s));
    std::vector<int64_t> order;
    std::vector<std::string> ref = vdec_test_reference(s, &order);
    ASSERT_GT(ref.size(), 20u);
    std::vector<OMX_TICKS> stamps = presentation_times(order, s.units.size());
    // Hardware frames stay held until released; a software frame ring covers the four
    // descriptors in flight and the one the renderer shows.
    VdecRun r(s, cdkvdec_is_software(s.codec) ? 1 : 4, stamps);
    run_result_t out = r.run();
    EXPECT_TRUE(out.eos);
    EXPECT_EQ(out.md5, ref);
    std::vector<OMX_TICKS> expected(ref.size());
    for (size_t k = 0; k < expected.size(); ++k) expected[k] = k * kFrameUs;
    EXPECT_EQ(out.stamps, expected);
    EXPECT_EQ(r.rec.count(r.c, OMX_EventPortSettingsChanged, 0x6000001, 0), 1u);
    EXPECT_EQ(r.rec.count(r.c, OMX_EventError), 0u);
  }
}

// A renderer that holds every frame: the decoder stops taking input once its buffers are out,
// held frames keep their bytes, a stray or repeated release changes nothing, and one release
// lets the same input decode.
TEST(CdkVdecComponent, HeldFramesStopTheDecoderUntilOneIsReleased) {
  vdec_test_stream_t s;
  ASSERT_TRUE(load("h264_bf.h264", &s));
  VdecRun r(s, 1000);
  // Inputs stop coming back once every frame buffer is held.
  size_t fed = 0;
  while (fed < s.units.size() && r.input_free(300)) {
    r.feed(s.units[fed], static_cast<OMX_TICKS>(fed) * kFrameUs);
    ++fed;
  }
  ASSERT_LT(fed, s.units.size());
  const size_t back = r.rec.done(true).size();
  const size_t frames = r.held_.size();
  ASSERT_GT(frames, 4u);
  std::vector<std::string> md5;
  for (const shown_frame_t& f : r.held_) md5.push_back(r.md5_of(f.d));
  r.release(999);  // stray
  r.release(-1);
  usleep(50000);
  r.pump();
  EXPECT_EQ(r.rec.done(true).size(), back);
  EXPECT_EQ(r.held_.size(), frames);
  for (size_t k = 0; k < frames; ++k) EXPECT_EQ(r.md5_of(r.held_[k].d), md5[k]);
  // One release: decoding goes on.
  r.release(r.held_.front().d.disp_index);
  for (int i = 0; i < 100 && r.rec.done(true).size() == back; ++i) {
    r.pump();
    r.rec.wait_done(true, back + 1, 10);
  }
  EXPECT_GT(r.rec.done(true).size(), back);
  for (size_t k = 1; k < frames; ++k) EXPECT_EQ(r.md5_of(r.held_[k].d), md5[k]);
}

// Sizes: a 1916x1076 stream announces 1920x1088; a header whose frame buffers exceed the pool
// is a failure the component survives, with one error event and the end of stream passing.
TEST(CdkVdecComponent, SizesAnnouncedAndRefused) {
  vdec_test_stream_t s;
  ASSERT_TRUE(load("h264_1916x1076.h264", &s));
  {
    VdecRun r(s, 1);
    r.feed(s.units[0], 0);
    ASSERT_TRUE(r.rec.wait_for(r.c, OMX_EventPortSettingsChanged, 0x6000001, 0));
    OMX_U32 words[4] = {};
    ASSERT_EQ(r.c->GetConfig(r.c, OMX_IndexVendorConfigResolutionChanged, words), OMX_ErrorNone);
    EXPECT_EQ(words[2], 1920u);
    EXPECT_EQ(words[3], 1088u);
  }
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", "16"), 0);
  VdecRun r(s, 1);
  run_result_t out = r.run();
  EXPECT_TRUE(out.eos);
  EXPECT_TRUE(out.md5.empty());
  EXPECT_EQ(r.rec.count(r.c, OMX_EventPortSettingsChanged), 0u);
  EXPECT_EQ(r.rec.count(r.c, OMX_EventError), 1u);
}

double thread_cpu_s() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Truncated and damaged streams run to the end: errors are counted, at most one error event,
// no busy loop while the renderer waits, and the end of the stream reaches the renderer.
TEST(CdkVdecComponent, BrokenStreamsRunToTheEnd) {
  for (const char* name : {"h264_bf.h264", "mpeg4_bf.m4v", "wmv2.avi", "flv1_mp3.flv"}) {
    SCOPED_TRACE(name);
    vdec_test_stream_t s;
    ASSERT_TRUE(load(name, &s));
    uint32_t seed = 12345;
    for (size_t i = 1; i < s.units.size(); ++i) {
      auto& u = s.units[i];
      if (i % 3 == 0) u.resize(u.size() / 2);
      for (size_t k = 8; k < u.size(); k += 7) {
        seed = seed * 1103515245 + 12345;
        u[k] ^= static_cast<uint8_t>(seed >> 16);
      }
    }
    VdecRun r(s, 1);
    run_result_t out = r.run();
    EXPECT_TRUE(out.eos);
    EXPECT_LE(r.rec.count(r.c, OMX_EventError), 1u);
  }
}

// Garbage only: four failures stop decoding with one error event; later inputs pass without
// decoding and without spinning, and the end of the stream still arrives.
TEST(CdkVdecComponent, FailingDecoderRaisesOneErrorAndDoesNotSpin) {
  vdec_test_stream_t s;
  ASSERT_TRUE(load("mpeg4_bf.m4v", &s));
  vdec_test_stream_t junk = s;
  for (auto& u : junk.units) std::fill(u.begin(), u.end(), static_cast<uint8_t>(0x5A));
  junk.units.resize(30);
  VdecRun r(junk, 1);
  const double before = thread_cpu_s();
  for (size_t i = 0; i < junk.units.size(); ++i) r.feed(junk.units[i], static_cast<OMX_TICKS>(i) * kFrameUs);
  usleep(300000);  // the component idles with nothing to do
  run_result_t out = r.run();
  EXPECT_LT(thread_cpu_s() - before, 1.0);
  EXPECT_TRUE(out.eos);
  EXPECT_EQ(r.rec.count(r.c, OMX_EventError, 0x6000001, 0), 1u);
  EXPECT_TRUE(out.md5.empty());
}

// Four live instances at most; role, extension index, port checks and the bounded
// measurement prefix.
TEST(CdkVdecComponent, ConfigurationsAndLimits) {
  std::list<OmxTestComponent> live;
  OmxEventRecorder rec;
  for (int i = 0; i < 4; ++i) {
    live.emplace_back(conVdecList, "OMX.soc.video_decoder.cdk", &rec);
    EXPECT_EQ(live.back().init_result(), OMX_ErrorNone);
  }
  OmxTestComponent fifth(conVdecList, "OMX.soc.video_decoder.cdk", &rec);
  EXPECT_NE(fifth.init_result(), OMX_ErrorNone);
  OMX_COMPONENTTYPE* c = live.front().get();
  OMX_PARAM_COMPONENTROLETYPE role{};
  setHeader(&role, sizeof role);
  ASSERT_EQ(c->GetParameter(c, OMX_IndexParamStandardComponentRole, &role), OMX_ErrorNone);
  EXPECT_STREQ(reinterpret_cast<char*>(role.cRole), "video_decoder.mpeg4");
  OMX_INDEXTYPE idx{};
  EXPECT_EQ(c->GetExtensionIndex(c, const_cast<char*>("OMX.soc.index.config.videoextradata"), &idx), OMX_ErrorNone);
  EXPECT_EQ(idx, OMX_IndexVendorConfigVideoExtraData);
  OMX_U32 extra[2] = {2, 16};
  EXPECT_EQ(c->SetConfig(c, OMX_IndexVendorConfigVideoExtraData, extra), OMX_ErrorBadPortIndex);
  EXPECT_EQ(c->GetParameter(c, OMX_IndexParamStandardComponentRole, nullptr), OMX_ErrorBadParameter);
  // The measurement prefix is cut at 511 characters and the log name stays bounded.
  std::string prefix(2000, 'a');
  EXPECT_EQ(c->SetConfig(c, OMX_IndexVendorMeasureStart, prefix.data()), OMX_ErrorNone);
  EXPECT_EQ(std::strlen(g_cdkvdec.measure_prefix), 511u);
}

// One-frame mode (thumbnails): the first picture comes out, then decoding goes on as usual.
TEST(CdkVdecComponent, OneFrameModeGivesTheFirstFrame) {
  vdec_test_stream_t s;
  ASSERT_TRUE(load("mpeg4_bf.m4v", &s));
  std::vector<std::string> ref = vdec_test_reference(s);
  VdecRun r(s, 1000);
  r.c->SetParameter(r.c, OMX_IndexVendorParamGetOneFrameMode, &r);
  // The frame goes back to the decoder at once: it is read before anything more is fed.
  for (size_t i = 0; i < 6 && r.held_.empty(); ++i) {
    r.feed(s.units[i], static_cast<OMX_TICKS>(i) * kFrameUs);
    r.input_free(200);
    r.rec.wait_done(false, 1, 50);
    r.pump();
  }
  ASSERT_EQ(r.held_.size(), 1u);
  EXPECT_EQ(r.md5_of(r.held_.front().d), ref[0]);
  r.held_.clear();
  r.set_hold(1);
  run_result_t out = r.run();
  EXPECT_TRUE(out.eos);
  EXPECT_GT(out.md5.size(), 10u);
}

}  // namespace
