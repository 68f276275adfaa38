// The encode front: ten pictures from physical memory through the MPEG-4 encoder decode back to
// ten pictures; the codec clocks go up while it is open and down at close.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "board/board_ckc.h"
#include "sys/sys_physical.h"
#include "vdec_test_util.h"
#include "cdk/venc_types.h"

namespace {

TEST(VencFront, TenPicturesEncodeAndDecodeBack) {
  vdec_test_kit_t kit{};
  vdec_test_kit_setup(&kit);
  constexpr int W = 176, H = 144, N = 10;
  venc_init_t init{};
  init.codec = 3;
  init.width = W;
  init.height = H;
  init.frame_rate = 25;
  init.gop = 5;
  ASSERT_EQ(gspfVEncList[3](VENC_INIT, nullptr, &init, nullptr), 0);

  uint32_t src = sys_malloc_physical_addr(W * H * 3 / 2);
  int fd = -1;
  uint8_t* p = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, src, W * H * 3 / 2));
  uint32_t bs = sys_malloc_physical_addr(1 << 20);
  uint8_t* bsv = static_cast<uint8_t*>(sys_malloc_virtual_addr(&fd, bs, 1 << 20));
  venc_seq_header_t hdr{bs, bsv, 1 << 20, nullptr, 0};
  ASSERT_EQ(venc_vpu(VENC_SEQ_HEADER, nullptr, &hdr, nullptr), 0);
  ASSERT_GT(hdr.length, 0);
  std::vector<uint8_t> stream(hdr.header, hdr.header + hdr.length);
  std::vector<size_t> ends;
  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < W * H; ++k) p[k] = static_cast<uint8_t>((k % W) * 2 + i * 8);
    std::memset(p + W * H, 128, W * H / 2);
    venc_input_t in{0, src, src + W * H, src + W * H + W * H / 4, bs, 1 << 20};
    venc_output_t out{};
    ASSERT_EQ(venc_vpu(VENC_ENCODE, nullptr, &in, &out), 0);
    stream.insert(stream.end(), out.picture, out.picture + out.bytes);
    ends.push_back(stream.size());
  }
  EXPECT_EQ(venc_vpu(VENC_CLOSE, nullptr, nullptr, nullptr), 0);

  // The raw stream (header, then the pictures) decodes back to ten pictures.
  std::vector<std::vector<uint8_t>> units;
  size_t from = 0;
  for (size_t e : ends) {
    units.emplace_back(stream.begin() + static_cast<ptrdiff_t>(from), stream.begin() + static_cast<ptrdiff_t>(e));
    from = e;
  }
  int frames = 0, width = 0;
  ASSERT_TRUE(vdec_test_av_decode(AV_CODEC_ID_MPEG4, units, {}, 0, 0, [&](const AVFrame*) { ++frames; }, &width));
  EXPECT_EQ(frames, N);
  EXPECT_EQ(width, W);

  // Bus 5 to item 1 and bus 6 to item 2 at init, both to item 31 at close.
  board_ckc_log_entry log[64];
  size_t n = board_ckc_log(log, 64);
  std::vector<std::pair<int, int>> sets;
  for (size_t i = 0; i < n; ++i)
    if (log[i].code == CKC_IOCTL_SET_PBUS) sets.emplace_back(log[i].rec.pbus_id, log[i].rec.pbus_freq);
  std::vector<std::pair<int, int>> want = {{5, 2640000}, {6, 2340000}, {5, 60000}, {6, 60000}};
  EXPECT_EQ(sets, want);
}

TEST(VencFront, ClockItemOutOfRangeAnswersMinusOne) {
  unsigned char bad[] = {0, 35};
  for (unsigned char& item : bad) EXPECT_EQ(vpu_fbus_ckc_set(&item, 2), -1);
  board_ckc_fail_open(true);
  unsigned char ok = 1;
  EXPECT_EQ(vpu_fbus_ckc_set(&ok, 2), -1);
  EXPECT_EQ(vpu_clock_init(), -1);
}

}  // namespace
