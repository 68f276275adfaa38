// The scaler driver against the board's scaler: the registers each call writes, the pictures
// the channel really makes, and the completion wait's failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "board/board_fb.h"
#include "board/board_mem.h"
#include "board/board_scaler.h"
#include "soc_m2m_scaler.h"
#include "soc_viqe.h"
#include "sys/sys_reg.h"

namespace {

constexpr uint32_t conFrame = 0x41000000;  // decoder memory
const uint32_t conDst = board_fb_phys(0);

uint32_t ch1(uint32_t offset) { return static_cast<volatile uint32_t*>(board_mem_ptr(M2M_CH1_REG_BASE, 4096))[offset / 4]; }
uint8_t* at(uint32_t phys, uint32_t size) { return static_cast<uint8_t*>(board_mem_ptr(phys, size)); }

// Eight vertical bars of Y 20, 40 ... 160 with Cb = Y + 1 and Cr = Y + 2; luma stride w, the
// chroma either interleaved (NV12-style, stride w) or planar (stride w / 2).
void bars(uint32_t w, uint32_t h, bool interleaved, uint32_t* cb, uint32_t* cr) {
  uint8_t* y = at(conFrame, w * h * 2);
  for (uint32_t r = 0; r < h; ++r)
    for (uint32_t c = 0; c < w; ++c) y[r * w + c] = (uint8_t)(20 * (1 + c * 8 / w));
  *cb = conFrame + w * h;
  *cr = interleaved ? *cb + 1 : *cb + w * h / 4;
  for (uint32_t r = 0; r < h / 2; ++r)
    for (uint32_t c = 0; c < w / 2; ++c) {
      uint8_t v = (uint8_t)(20 * (1 + 2 * c * 8 / w));
      if (interleaved) {
        at(*cb, w * h / 2)[r * w + 2 * c] = v + 1;
        at(*cb, w * h / 2)[r * w + 2 * c + 1] = v + 2;
      } else {
        at(*cb, w * h / 4)[r * w / 2 + c] = v + 1;
        at(*cr, w * h / 4)[r * w / 2 + c] = v + 2;
      }
    }
}

struct ScalerTest : ::testing::Test {
  void SetUp() override { ASSERT_GE(M2M_ScalerForVideo_Enable(0), 0); }
  void TearDown() override { M2M_ScalerForVideo_Disable(); }
};

TEST_F(ScalerTest, RegistersFollowTheDriversRounding) {
  uint32_t cb, cr;
  bars(1280, 720, true, &cb, &cr);
  struct { uint32_t sw, sh, dw, dh, bottom, right, size, offsets, ratio; } cases[] = {
      {720, 481, 720, 480, 0, 0, 720 | 480u << 16, 720 | 720u << 16, 256 | 256u << 16},
      {718, 480, 800, 480, 0, 0, 718 | 480u << 16, 712 | 712u << 16, (712 * 256 / 800) | 256u << 16},
      {1280, 720, 800, 480, 0, 0, 1280 | 720u << 16, 1280 | 1280u << 16, 409 | 384u << 16},
      {1920, 1088, 800, 448, 8, 0, 1920 | 1080u << 16, 1920 | 1920u << 16, 614 | (1080 * 256 / 448) << 16},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.sw);
    EXPECT_EQ(M2M_ScalerForVideo_With_Address(c.sw, c.sh, c.dw, c.dh, conFrame, cb, cr, conDst, c.bottom, c.right, 0), 1);
    EXPECT_EQ(ch1(M2M_SRC_SIZE), c.size);
    EXPECT_EQ(ch1(M2M_SRC_OFFSET), c.offsets);
    EXPECT_EQ(ch1(M2M_RATIO), c.ratio);
    EXPECT_EQ(ch1(M2M_DST_CB), conDst + c.dw * c.dh);
    EXPECT_EQ(ch1(M2M_DST_CR), conDst + c.dw * c.dh * 3 / 2);
    EXPECT_EQ(ch1(M2M_DST_OFFSET), 2 * c.dw | c.dw << 16);
    EXPECT_EQ(ch1(M2M_CONTROL), 0x01000003u);
    EXPECT_EQ(ch1(M2M_STATUS) & M2M_STATUS_DONE, 0u);  // acknowledged
  }
  // A zero output size is not programmed (no ratio exists for it).
  EXPECT_EQ(M2M_ScalerForVideo_With_Address(1280, 720, 0, 480, conFrame, cb, cr, conDst, 0, 0, 0), 0);
  board_scaler_counts counts{};
  board_scaler_counts_get(&counts);
  EXPECT_EQ(counts.jobs[1], 4u);
}

// Bars land at the scaled columns for both frame layouts; through the VIQE the frame stride
// (not the cropped width the scaler's own register holds) is the one read.
TEST_F(ScalerTest, ScalesBothFrameLayoutsThroughTheViqe) {
  for (bool interleaved : {true, false}) {
    SCOPED_TRACE(interleaved);
    uint32_t w = 640, h = 360, cb, cr;
    bars(w, h, interleaved, &cb, &cr);
    ASSERT_EQ(SOC_TurnOnVIQE(), 0);
    SOC_InitalizeVIQE(w, h, interleaved ? 4 : 0);
    // Crop 64 columns at the right: the scaler reads 576 columns of each 640-byte row.
    SOC_ExecuteVIQE(w, h, 576, 180, conFrame, cb, cr, conFrame, cb, cr, conDst, 64, 0, w);
    SOC_DeinitalizeVIQE();
    const uint8_t* out = at(conDst, 576 * 2 * 180);
    for (uint32_t row : {0u, 90u, 179u})
      for (uint32_t bar = 0; bar < 7; ++bar) {
        uint32_t x = bar * 80 + 40;  // centre of a bar in the 576 output columns (1:1)
        const uint8_t* p = out + row * 1152 + (x & ~1u) * 2;
        EXPECT_EQ(p[0], 20 * (bar + 1)) << "row " << row << " bar " << bar;
        EXPECT_EQ(p[1], 20 * (bar + 1) + 1);
        EXPECT_EQ(p[3], 20 * (bar + 1) + 2);
      }
  }
}

// A 1080p frame of one-pixel lines shrunk to the panel through the frame path: the channel
// filters as libswscale's area shrink does; the nearest pixel it used to take aliases the
// lines into a picture far from it.
TEST_F(ScalerTest, FineLinesShrunkToThePanelMatchLibswscale) {
  constexpr int w = 1920, h = 1088, dw = 800, dh = 480;
  uint8_t* y = at(conFrame, w * h * 3 / 2);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) y[r * w + c] = (uint8_t)((r < h / 2 ? c % 3 : r % 3) == 0 ? 235 : 16 + c / 16);
  for (int i = 0; i < w * h / 2; ++i) y[w * h + i] = (uint8_t)(i % 4 < 2 ? 90 + (i & 1) * 60 : 160 - (i & 1) * 40);
  std::vector<uint8_t> want(dw * dh * 2), nearest(dw * dh * 2);
  for (auto [flags, out] : {std::pair{SWS_AREA, want.data()}, std::pair{SWS_POINT, nearest.data()}}) {
    SwsContext* sws = sws_getContext(w, h - 8, AV_PIX_FMT_NV12, dw, dh, AV_PIX_FMT_YUYV422, flags, nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const uint8_t* src[4] = {y, y + w * h, nullptr, nullptr};
    int src_stride[4] = {w, w, 0, 0}, dst_stride[4] = {dw * 2, 0, 0, 0};
    uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
    sws_scale(sws, src, src_stride, 0, h - 8, dst, dst_stride);
    sws_freeContext(sws);
  }
  ASSERT_EQ(SOC_TurnOnVIQE(), 0);
  SOC_InitalizeVIQE(w, h, 4);
  SOC_ExecuteVIQE(w, h, dw, dh, conFrame, conFrame + w * h, conFrame + w * h + 1, conFrame, conFrame + w * h,
                  conFrame + w * h + 1, conDst, 0, 8, w);
  SOC_DeinitalizeVIQE();
  auto psnr = [](const uint8_t* a, const uint8_t* b, size_t n) {
    double se = 0;
    for (size_t i = 0; i < n; ++i) se += double(a[i] - b[i]) * double(a[i] - b[i]);
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
  };
  EXPECT_GE(psnr(at(conDst, want.size()), want.data(), want.size()), 45.0);
  EXPECT_LT(psnr(nearest.data(), want.data(), want.size()), 25.0);
}

TEST_F(ScalerTest, ThumbnailWritesThreePlanes) {
  uint32_t cb, cr;
  bars(320, 240, false, &cb, &cr);
  EXPECT_EQ(M2M_ScalerForVideo_Thumbnail(320, 240, 160, 120, conFrame, cb, cr, conDst, 1), 1);
  EXPECT_EQ(ch1(M2M_SRC_FORMAT), 3u);
  EXPECT_EQ(ch1(M2M_DST_CONFIG) & 0xF, 3u);
  const uint8_t* y = at(conDst, 160 * 120 * 3 / 2);
  EXPECT_EQ(y[10], 20);
  EXPECT_EQ(y[150], 160);
  EXPECT_EQ(y[160 * 120 + 80 * 0 + 75], 161);  // Cb row 0, last bar
  EXPECT_EQ(y[160 * 120 * 5 / 4 + 2], 22);    // Cr row 0, first bar
}

TEST_F(ScalerTest, PlanesOutsideMemoryAreRefusedAndTheCallStillEnds) {
  uint8_t* out = at(conDst, 16);
  memset(out, 0x5A, 16);
  testing::internal::CaptureStderr();
  EXPECT_EQ(M2M_ScalerForVideo_With_Address(640, 360, 320, 180, 0x10000000, 0x10100000, 0x10200000, conDst, 0, 0, 0), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
  EXPECT_EQ(out[0], 0x5A);
  board_scaler_counts counts{};
  board_scaler_counts_get(&counts);
  EXPECT_EQ(counts.refused[1], 1u);
}

// The picture viewer's way: its own mapping, 0x80000000, 0, 3 on the control register, then a
// spin on the status until bit 4 and a write-back.
TEST(Scaler, PictureViewerSequenceRunsAndSpinsOnTheStatus) {
  sys_virtual map{};
  ASSERT_TRUE(Init_Virtual(&map, "/dev/mem"));
  auto* bus = static_cast<volatile uint32_t*>(SetVirtual(&map, M2M_CLOCK_REG_BASE, 4096));
  auto* r = static_cast<volatile uint32_t*>(SetVirtual(&map, M2M_CH1_REG_BASE, 4096));
  ASSERT_TRUE(bus && r);
  auto bit = [&](uint32_t off, bool set) {
    uint32_t v = sys_readl(bus + off / 4);
    sys_writel(set ? v | M2M_CH1_BIT : v & ~M2M_CH1_BIT, bus + off / 4);
  };
  bit(M2M_SW_RESET, true), bit(M2M_POWER_DOWN, false), bit(M2M_SW_RESET, false);
  uint32_t cb, cr;
  bars(320, 240, false, &cb, &cr);
  const uint32_t regs[][2] = {{M2M_SRC_Y, conFrame}, {M2M_SRC_CB, cb}, {M2M_SRC_CR, cr},
                              {M2M_SRC_SIZE, 240u << 16 | 320}, {M2M_SRC_OFFSET, 160u << 16 | 320},
                              {M2M_SRC_FORMAT, 3}, {M2M_DST_Y, conDst}, {M2M_DST_CB, conDst + 160 * 120},
                              {M2M_DST_CR, conDst + 160 * 120 * 5 / 4}, {M2M_DST_SIZE, 120u << 16 | 160},
                              {M2M_DST_OFFSET, 80u << 16 | 160}, {M2M_DST_CONFIG, 3}, {M2M_RATIO, 512u << 16 | 512}};
  for (auto& w : regs) sys_writel(w[1], r + w[0] / 4);
  for (uint32_t v : {0x80000000u, 0u, 3u}) sys_writel(v, r + M2M_CONTROL / 4);
  uint32_t status;
  for (int i = 0; !((status = sys_readl(r + M2M_STATUS / 4)) & M2M_STATUS_DONE) && i < 1000; ++i) {
  }
  ASSERT_TRUE(status & M2M_STATUS_DONE);
  sys_writel(status, r + M2M_STATUS / 4);
  EXPECT_EQ(sys_readl(r + M2M_STATUS / 4) & M2M_STATUS_DONE, 0u);
  EXPECT_EQ(at(conDst, 160)[150], 160);  // last bar
  // Powered down, a start does nothing.
  bit(M2M_POWER_DOWN, true);
  for (uint32_t v : {0x80000000u, 0u, 3u}) sys_writel(v, r + M2M_CONTROL / 4);
  EXPECT_EQ(sys_readl(r + M2M_STATUS / 4), 0u);
  FreeVirtual(&map, const_cast<uint32_t*>(bus), 4096);
  FreeVirtual(&map, const_cast<uint32_t*>(r), 4096);
  DeInit_Virtual(&map);
}

TEST(Scaler, StallTimesOutOnceAndLeavesTheStatus) {
  ASSERT_GE(M2M_ScalerForVideo_Enable(0), 0);
  uint32_t cb, cr;
  bars(320, 240, true, &cb, &cr);
  board_scaler_set_stall(true);
  testing::internal::CaptureStdout();
  EXPECT_EQ(M2M_ScalerForVideo_With_Address(320, 240, 160, 120, conFrame, cb, cr, conDst, 0, 0, 0), 0);
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "m2m poll timeout\n");
  M2M_ScalerForVideo_Disable();
}

TEST(Scaler, MissingDeviceAndDisableWithoutEnable) {
  setenv(BOARD_REG_TRACE_ENV, "1", 1);
  M2M_ScalerForVideo_Disable();
  M2M_ScalerForCapture_Disable();
  board_reg_access trace[4];
  EXPECT_EQ(board_reg_trace_read(trace, 4), 0u);

  board_scaler_set_missing(true);
  testing::internal::CaptureStdout();
  EXPECT_LT(M2M_ScalerForVideo_Enable(0), 0);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "m2m fd open error\n");
  M2M_ScalerForVideo_Disable();
  // Powered down again: reset set, power-down set, reset cleared.
  uint32_t pwr = static_cast<volatile uint32_t*>(board_mem_ptr(M2M_CLOCK_REG_BASE, 4096))[M2M_POWER_DOWN / 4];
  uint32_t rst = static_cast<volatile uint32_t*>(board_mem_ptr(M2M_CLOCK_REG_BASE, 4096))[M2M_SW_RESET / 4];
  EXPECT_EQ(pwr & M2M_CH1_BIT, M2M_CH1_BIT);
  EXPECT_EQ(rst & M2M_CH1_BIT, 0u);
}

}  // namespace
