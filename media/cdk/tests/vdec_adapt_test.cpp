// VC-1 and RealVideo units as the container fronts write them, read back by the hardware
// decoder's adapters (no encoder of these formats exists here: hand-made bytes).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cdk/cdk_detect.h"
#include "cdk/cdmx_rewrite.h"
#include "cdk/cdmx_types.h"
#include "cdk/kit/kit_video.h"
#include "cdk/kit/kit_vpu_adapt.h"
#include "vdec_test_util.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// A main-profile WMV3 sequence header that libavcodec accepts.
const bytes_t kStructC = {0x40, 0x01, 0x80, 0x01};

// Runs a front writer over a frame in a buffer with room to grow.
template <class F>
bytes_t written(const bytes_t& frame, F write) {
  bytes_t b(frame.size() + 512);
  std::memcpy(b.data(), frame.data(), frame.size());
  int len = static_cast<int>(frame.size());
  EXPECT_EQ(write(b.data(), &len, static_cast<uint32_t>(b.size())), 0);
  b.resize(static_cast<size_t>(len));
  return b;
}

bytes_t adapted(kit_adapt_t* a, int codec, const bytes_t& unit) {
  const uint8_t* out = nullptr;
  int n = 0;
  if (!kit_adapt_unit(a, codec, unit.data(), static_cast<int>(unit.size()), &out, &n)) return {};
  return bytes_t(out, out + n);
}

// Opens the kit's hardware decoder and reads the sequence of a first unit: 0 or the kit code.
int seq_header(int codec, const bytes_t& unit, vpu_dec_initial_info_t* info) {
  alignas(64) static uint8_t work[0xE5000];
  static bytes_t bs(1 << 20);
  vpu_dec_init_t init{};
  init.bit_work_virt = work;
  init.codec = codec;
  init.bs_virt = bs.data();
  init.bs_size = static_cast<int32_t>(bs.size());
  void* h = nullptr;
  int r = SOC_VPU_DEC(VPU_DEC_INIT, &h, &init, nullptr);
  if (r != VPU_RET_OK) return r;
  std::memcpy(bs.data(), unit.data(), unit.size());
  int32_t n = static_cast<int32_t>(unit.size());
  r = SOC_VPU_DEC(VPU_DEC_SEQ_HEADER, &h, &n, info);
  SOC_VPU_DEC(VPU_DEC_CLOSE, &h, nullptr, nullptr);
  return r;
}

class VpuAdapt : public ::testing::Test {
 protected:
  void SetUp() override { vdec_test_kit_setup(&kit_); }
  void TearDown() override { kit_adapt_free(&a_); }
  vdec_test_kit_t kit_{};
  kit_adapt_t a_{};
};

// Simple/main profile: the 40-byte layer gives the header as extra data and the size, the
// 8-byte layers come off every later frame; libavcodec opens on the header.
TEST_F(VpuAdapt, Vc1LayersComeOffAndTheHeaderBecomesExtraData) {
  cdmx_vc1_seq_t seq{kStructC.data(), 4, 320, 240, 25};
  const bytes_t f1 = {0x11, 0x22, 0x33, 0x44, 0x55}, f2 = {0x66, 0x77, 0x88};
  bytes_t u1 = written(f1, [&](uint8_t* f, int* len, uint32_t cap) { return set_first_frame_with_seqheader_VC1_SP_MP(&seq, f, len, cap, 0); });
  bytes_t u2 = written(f2, [&](uint8_t* f, int* len, uint32_t cap) { return set_frame_VC1_SP_MP(f, len, cap, 40); });
  ASSERT_EQ(u1.size(), f1.size() + 44);
  ASSERT_EQ(kit_adapt_seq(&a_, STD_VC1, u1.data(), static_cast<int>(u1.size())), 0);
  EXPECT_EQ(bytes_t(a_.extra, a_.extra + a_.extra_len), kStructC);
  EXPECT_EQ(a_.width, 320);
  EXPECT_EQ(a_.height, 240);
  EXPECT_EQ(adapted(&a_, STD_VC1, u1), f1);
  EXPECT_EQ(adapted(&a_, STD_VC1, u2), f2);
  bytes_t bad = u2;
  bad[0] ^= 1;  // a length that does not match the unit
  EXPECT_TRUE(adapted(&a_, STD_VC1, bad).empty());

  vpu_dec_initial_info_t info{};
  EXPECT_EQ(seq_header(STD_VC1, u1, &info), VPU_RET_OK);
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  const uint8_t y411[4] = {0x60, 0x01, 0x80, 0x01};  // a reserved bit set: libavcodec refuses it
  seq.hdr = y411;
  bytes_t refused = written(f1, [&](uint8_t* f, int* len, uint32_t cap) { return set_first_frame_with_seqheader_VC1_SP_MP(&seq, f, len, cap, 0); });
  EXPECT_EQ(seq_header(STD_VC1, refused, &info), VPU_RET_NO_SEQUENCE);
}

// Advanced profile: the sequence header and entry point before the first frame code are the
// extra data; the frames pass as they are.
TEST_F(VpuAdapt, Vc1AdvancedSequenceBecomesExtraData) {
  const bytes_t unit = {0, 0, 1, 0x0F, 0xAA, 0xBB, 0, 0, 1, 0x0E, 0xCC, 0, 0, 1, 0x0D, 0x12, 0x34};
  ASSERT_EQ(kit_adapt_seq(&a_, STD_VC1, unit.data(), static_cast<int>(unit.size())), 0);
  EXPECT_EQ(bytes_t(a_.extra, a_.extra + a_.extra_len), bytes_t(unit.begin(), unit.begin() + 11));
  EXPECT_EQ(adapted(&a_, STD_VC1, unit), unit);
  const bytes_t frame_only = {0, 0, 1, 0x0D, 0x12};
  EXPECT_LT(kit_adapt_seq(&a_, STD_VC1, frame_only.data(), static_cast<int>(frame_only.size())), 0);
}

// RealVideo: the front's big-endian layout (with the properties record on the first frame)
// turns back into the decoder's slice layout byte for byte; the record gives the variant, the
// size and the codec's extra data.
TEST_F(VpuAdapt, RealVideoSlicesRoundTrip) {
  // Two slices: n - 1, then {1, offset} pairs in little-endian, then the payload.
  const bytes_t frame = {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xB1, 0xB2};
  bytes_t vido(34, 0);
  const uint8_t head[] = {0, 0, 0, 34, 'V', 'I', 'D', 'O', 'R', 'V', '3', '0', 0x01, 0x60, 0x01, 0x20};
  std::memcpy(vido.data(), head, sizeof head);
  for (int i = 26; i < 34; ++i) vido[static_cast<size_t>(i)] = static_cast<uint8_t>(0x10 + i);
  bytes_t first = written(frame, [&](uint8_t* f, int* len, uint32_t cap) {
    return cdmx_rv_rewrite(f, len, cap, vido.data(), static_cast<int>(vido.size()));
  });
  bytes_t later = written(frame, [](uint8_t* f, int* len, uint32_t cap) { return cdmx_rv_rewrite(f, len, cap, nullptr, 0); });
  ASSERT_EQ(kit_adapt_seq(&a_, STD_RV, first.data(), static_cast<int>(first.size())), 0);
  EXPECT_EQ(a_.fourcc, cdk_fourcc("RV30"));
  EXPECT_EQ(a_.width, 352);
  EXPECT_EQ(a_.height, 288);
  EXPECT_EQ(bytes_t(a_.extra, a_.extra + a_.extra_len), bytes_t(vido.begin() + 26, vido.end()));
  EXPECT_EQ(adapted(&a_, STD_RV, first), frame);
  EXPECT_EQ(adapted(&a_, STD_RV, later), frame);
  later.pop_back();  // payload shorter than its length word
  EXPECT_TRUE(adapted(&a_, STD_RV, later).empty());

  vpu_dec_initial_info_t info{};
  EXPECT_EQ(seq_header(STD_RV, first, &info), VPU_RET_OK);
  EXPECT_EQ(info.width, 352);
  EXPECT_EQ(info.height, 288);
}

}  // namespace
