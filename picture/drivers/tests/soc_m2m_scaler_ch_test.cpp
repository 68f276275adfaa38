/*
 * Tests channel 1 of the memory-to-memory scaler on a simulated board. Pictures are placed at
 * physical addresses, scaled by the driver and read back, while the register trace shows the ratio
 * and the control sequence. Refused sizes, a stalled engine and recovery after it are covered as
 * well. The fixture maps the channel for direct calls; the last test goes without it, because
 * M2M_Scale_work maps and unmaps the channel itself.
 */
#include "soc_m2m_scaler_ch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board_mem.h"
#include "board/board_scaler.h"

namespace {

constexpr uint32_t conSrc = 0x40000000u, conDst = 0x41000000u;

uint8_t* phys(uint32_t at, uint32_t size) { return static_cast<uint8_t*>(board_mem_ptr(at, size)); }

struct ImageScalerTest : testing::Test {
  sys_virtual map{};
  void SetUp() override {
    ASSERT_EQ(Init_Virtual(&map, "/dev/mem"), 1);
    // With both windows null the driver maps them itself and frees them again in TearDown.
    ASSERT_EQ(M2M_Sacler_InitRegisterCh1(&map, nullptr, nullptr), 0);
  }
  void TearDown() override {
    // The windows go first, as they are freed through the mapping record.
    M2M_Scaler_DeinitRegisterCh1();
    DeInit_Virtual(&map);
  }
  int scale(int sw, int sh, int dw, int dh) {
    // Strides equal the widths and the planes are packed, so Cb starts at w * h and Cr a quarter
    // of that later.
    uint32_t sf = uint32_t(sw * sh), df = uint32_t(dw * dh);
    return M2M_Scaler_ch1(sw, sh, sw, 0, dw, dh, dw, 0, conSrc, conSrc + sf, conSrc + sf + sf / 4, conDst,
                          conDst + df, conDst + df + df / 4, 1);
  }
};

TEST_F(ImageScalerTest, HalvesAPictureWithTheRatioAndControlSequence) {
  constexpr int SW = 1600, SH = 1200, DW = 800, DH = 600;
  uint8_t* src = phys(conSrc, SW * SH * 3 / 2);
  for (int y = 0; y < SH; ++y)
    for (int x = 0; x < SW; ++x) src[y * SW + x] = uint8_t(x / 7 + y / 5);
  // Different constants for Cb and Cr reveal swapped chroma planes.
  memset(src + SW * SH, 90, SW * SH / 4);
  memset(src + SW * SH * 5 / 4, 170, SW * SH / 4);
  setenv(BOARD_REG_TRACE_ENV, "1", 1);
  // The return value is the horizontal ratio: 1600 * 256 / 800 = 512.
  EXPECT_EQ(scale(SW, SH, DW, DH), 512);
  std::vector<board_reg_access> trace(256);
  trace.resize(board_reg_trace_read(trace.data(), trace.size()));
  unsetenv(BOARD_REG_TRACE_ENV);
  EXPECT_EQ(g_M2M_ScalerCh[1].result, 1);

  std::vector<uint32_t> control;
  uint32_t ratio = 0;
  for (auto& t : trace) {
    // Channel 1 has its registers at 0xF0220000, with control at offset 68 (0x44) and ratio at 64
    // (0x40).
    if (t.phys == 0xF0220044u) control.push_back(t.value);
    if (t.phys == 0xF0220040u) ratio = t.value;
  }
  EXPECT_EQ(ratio, 512u << 16 | 512u);
  EXPECT_EQ(control, (std::vector<uint32_t>{0x80000000u, 0, 3, 0}));

  const uint8_t* dst = phys(conDst, DW * DH * 3 / 2);
  // At ratio 2.0 a destination pixel equals the source pixel at twice its coordinates. Steps of 37
  // and 41 sample the picture at varied positions.
  for (int y = 0; y < DH; y += 37)
    for (int x = 0; x < DW; x += 41) ASSERT_EQ(dst[y * DW + x], src[2 * y * SW + 2 * x]) << x << "," << y;
  EXPECT_EQ(dst[DW * DH + 5], 90);
  EXPECT_EQ(dst[DW * DH * 5 / 4 + 5], 170);
}

TEST_F(ImageScalerTest, RefusalsAndAStall) {
  setenv(BOARD_REG_TRACE_ENV, "1", 1);
  EXPECT_EQ(scale(64, 64, 0, 32), 2);  // zero destination size: no register written
  board_reg_access trace[8];
  EXPECT_EQ(board_reg_trace_read(trace, 8), 0u);
  unsetenv(BOARD_REG_TRACE_ENV);

  ASSERT_EQ(board_scaler_set_stall(true), 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(scale(64, 64, 32, 32), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_EQ(g_M2M_ScalerCh[1].result, 2);
  ASSERT_EQ(board_scaler_set_stall(false), 0);
  EXPECT_EQ(scale(64, 64, 32, 32), 512);  // the channel works again after the time-out

  // The null record is turned down before the channel's state is changed, so TearDown still finds
  // the windows from SetUp.
  EXPECT_EQ(M2M_Sacler_InitRegisterCh1(nullptr, nullptr, nullptr), 3);
}

TEST(ImageScaleWork, ClearsTheDestinationAndScalesFromThePlaneOffsets) {
  sys_virtual map{};
  ASSERT_EQ(Init_Virtual(&map, "/dev/mem"), 1);
  uint8_t* src = phys(conSrc, 64 * 64 * 3 / 2);
  memset(src, 200, 64 * 64);
  memset(src + 64 * 64, 60, 64 * 64 / 2);
  // The 16 extra bytes are a guard behind the 48 * 48 * 3 / 2 = 3456 bytes of the frame. The 0xEE
  // fill makes both the clearing and an overrun visible.
  uint8_t* dst = phys(conDst, 48 * 48 * 3 / 2 + 16);
  memset(dst, 0xEE, 48 * 48 * 3 / 2 + 16);
  // A 32 x 32 destination inside a 48 x 48 frame: the rest of the frame is cleared.
  M2M_SCALE_WORK w{64, 64, 64, 0, 64, 64, {0, 0, 0}, 48, 48, 32, 32, 48, 0, {0, 0, 0}};
  // The ratio comes from the scaled sizes, 64 * 256 / 32 = 512, not from the 48-pixel frame.
  EXPECT_EQ(M2M_Scale_work(dst, conSrc, dst, conDst, &map, nullptr, nullptr, &w), 512);
  EXPECT_EQ(dst[0], 200);
  EXPECT_EQ(dst[47], 0);              // outside the scaled region: luma cleared
  EXPECT_EQ(dst[48 * 48 * 3 / 2], 0xEE);  // nothing past the 4:2:0 frame
  DeInit_Virtual(&map);
}

}  // namespace
