/*
 * Tests the 2D engine's colour conversion and rotation on a simulated board whose memory is
 * reached by physical address. Pictures are written at conSrc, processed into conMid and, for
 * round trips, back into conOut, then compared with the original. Other tests read the traced
 * register accesses, or make the engine refuse or stall and check the return value and what was
 * left behind. The fixture supplies the mapping record the driver calls need, and the plain
 * software rotation is tested without it.
 */
#include "soc_g2d.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board_g2d.h"
#include "board/board_mem.h"

namespace {

// The buffers are 1 MiB apart, far more than the largest picture here, 64 * 32 * 2 = 4096 bytes.
constexpr uint32_t conSrc = 0x40000000u, conMid = 0x40100000u, conOut = 0x40200000u;
constexpr uint32_t W = 64, H = 32;

uint8_t* phys(uint32_t at, uint32_t size) { return static_cast<uint8_t*>(board_mem_ptr(at, size)); }

struct G2dTest : testing::Test {
  sys_virtual map{};
  void SetUp() override { ASSERT_EQ(Init_Virtual(&map, "/dev/mem"), 1); }
  void TearDown() override { DeInit_Virtual(&map); }
};

// Eight vertical bars of the usual test colours.
uint16_t bar_colour(uint32_t x) {
  constexpr uint16_t bars[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0x0000};
  // Each bar is 8 pixels wide: x 8 gives 64 / 64 = 1, the second colour, and x 63 gives 504 / 64 =
  // 7, the last.
  return bars[x * 8 / W];
}

TEST_F(G2dTest, ColourBarSurvivesRgbToYuvAndBack) {
  uint16_t* src = reinterpret_cast<uint16_t*>(phys(conSrc, W * H * 2));
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) src[y * W + x] = bar_colour(x);
  EXPECT_EQ(G2D_Rgb2Yuv(conSrc, conMid, &map, nullptr, nullptr, nullptr, W, H, W, H, W, H, W, H), 1);
  // A 4:2:0 picture takes 3/2 bytes per pixel, with Cb starting right after the W * H = 2048 luma
  // bytes.
  const uint8_t* yuv = phys(conMid, W * H * 3 / 2);
  EXPECT_EQ(yuv[0], 254);                // white
  EXPECT_NEAR(yuv[W * H], 128, 2);       // its Cb
  EXPECT_EQ(G2D_Yuv2Rgb(conMid, conOut, &map, nullptr, nullptr, nullptr, W, H, W, H, W, H, W, H), 1);
  const uint16_t* out = reinterpret_cast<const uint16_t*>(phys(conOut, W * H * 2));
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      uint16_t a = src[y * W + x], b = out[y * W + x];
      // The channels are compared apart, as RGB565 packs 5, 6 and 5 bits. The tolerance absorbs
      // the rounding of two conversions; green has twice the steps and gets one more.
      ASSERT_NEAR(a >> 11, b >> 11, 2) << x << "," << y;
      ASSERT_NEAR(a >> 5 & 0x3F, b >> 5 & 0x3F, 3) << x << "," << y;
      ASSERT_NEAR(a & 0x1F, b & 0x1F, 2) << x << "," << y;
    }
}

TEST_F(G2dTest, RotationByNinetyThenTwoSeventyRestoresThePicture) {
  uint8_t* src = phys(conSrc, W * H * 3 / 2);
  // The i >> 5 term matters: with i * 7 alone a step of four rows adds 1792, a multiple of 256,
  // and rows would repeat. With it they differ by 8, so misplaced rows show up.
  for (uint32_t i = 0; i < W * H * 3 / 2; ++i) src[i] = uint8_t(i * 7 + (i >> 5));
  // A copy is kept so that the comparisons do not depend on what happens to the source buffer.
  std::vector<uint8_t> before(src, src + W * H * 3 / 2);
  // The destination sizes are given as H by W, because a quarter turn swaps the sides.
  EXPECT_EQ(G2D_Rotate(conSrc, conMid, 1, &map, nullptr, nullptr, nullptr, W, H, W, H, H, W, H, W), 1);
  const uint8_t* mid = phys(conMid, W * H * 3 / 2);
  // 90 degrees clockwise: the source's bottom-left pixel is the top-left one.
  EXPECT_EQ(mid[0], before[(H - 1) * W]);
  EXPECT_EQ(G2D_Rotate(conMid, conOut, 3, &map, nullptr, nullptr, nullptr, H, W, H, W, W, H, W, H), 1);
  const uint8_t* out = phys(conOut, W * H * 3 / 2);
  EXPECT_EQ(std::vector<uint8_t>(out, out + W * H * 3 / 2), before);

  // Turns the restored picture by 180 degrees, which brings the last luma byte, index 2047, to the
  // front. The pointer mid still refers to conMid, now overwritten.
  EXPECT_EQ(G2D_Rotate(conOut, conMid, 2, &map, nullptr, nullptr, nullptr, W, H, W, H, W, H, W, H), 1);
  EXPECT_EQ(mid[0], before[W * H - 1]);
}

TEST_F(G2dTest, RegisterSequenceAndAngleZero) {
  setenv(BOARD_REG_TRACE_ENV, "1", 1);
  EXPECT_EQ(G2D_Rotate(conSrc, conMid, 0, &map, nullptr, nullptr, nullptr, W, H, W, H, W, H, W, H), 1);
  board_reg_access trace[128];
  EXPECT_EQ(board_reg_trace_read(trace, 128), 0u);  // angle 0 touches nothing

  EXPECT_EQ(G2D_Rgb2Yuv(conSrc, conMid, &map, nullptr, nullptr, nullptr, W, H, W, H, W, H, W, H), 1);
  size_t n = board_reg_trace_read(trace, 128);
  unsetenv(BOARD_REG_TRACE_ENV);
  // Searches from the end, as a register can be accessed more than once. The result is 64 bits
  // wide so that -1 stays distinct from every register value; it also has bit 1 set, so the reset
  // checks below fail if the word was not traced.
  auto last_write = [&](uint32_t reg) -> int64_t {
    for (size_t i = n; i-- > 0;)
      if (trace[i].phys == reg) return trace[i].value;
    return -1;
  };
  ASSERT_GT(n, 4u);
  // Reset pulses of bit 1 first, at both bus-configuration words.
  EXPECT_EQ(trace[0].phys, 0xF0004000u);
  EXPECT_EQ(trace[0].value & 2, 2u);
  EXPECT_EQ(last_write(0xF0004000u) & 2, 0);
  EXPECT_EQ(last_write(0xF0004004u) & 2, 0);
  EXPECT_EQ(last_write(0xF0010000u), conSrc);
  EXPECT_EQ(last_write(0xF0010000u + 144), conMid);
  // The chroma planes follow the luma: Cb at conMid + 2048 and Cr 512 bytes later, at conMid +
  // 2560.
  EXPECT_EQ(last_write(0xF0010000u + 148), conMid + W * H);
  EXPECT_EQ(last_write(0xF0010000u + 152), conMid + W * H + W * H / 4);
  EXPECT_EQ(last_write(0xF0010000u + 12), W | H << 16);
  EXPECT_EQ(last_write(0xF0010000u + 20), W | H << 16);
  EXPECT_EQ(last_write(0xF0010000u + 28), 1 << 8 | 18);
  EXPECT_EQ(last_write(0xF0010000u + 120), 1 << 19 | 1);
  EXPECT_EQ(last_write(0xF0010000u + 136), 6 << 16 | 6);
  EXPECT_EQ(last_write(0xF0010000u + 164), 1 << 15 | 1 << 13 | 1 << 8 | 3);
  EXPECT_EQ(last_write(0xF0010000u + 192), 1 << 16 | 1);
}

TEST_F(G2dTest, PlanesOutsideMemoryAreRefusedAndAStallTimesOut) {
  uint8_t* mid = phys(conMid, 16);
  memset(mid, 0x5A, 16);
  // The call still returns 1 for an unreachable source, so the marker bytes are what shows the
  // refusal.
  EXPECT_EQ(G2D_Rgb2Yuv(0x10000000u, conMid, &map, nullptr, nullptr, nullptr, W, H, W, H, W, H, W, H), 1);
  EXPECT_EQ(mid[0], 0x5A);  // the model refused: nothing written

  ASSERT_EQ(board_g2d_set_stall(true), 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(G2D_Rgb2Yuv(conSrc, conMid, &map, nullptr, nullptr, nullptr, W, H, W, H, W, H, W, H), 0);
  // A generous bound: it catches an endless wait without depending on the exact time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  uint32_t* ctrl = static_cast<uint32_t*>(board_mem_ptr(0xF0010000u + 192, 4));
  EXPECT_EQ(*ctrl, 0u);  // the engine control is written 0 on the time-out

  EXPECT_EQ(G2D_Rgb2Yuv(conSrc, conMid, nullptr, nullptr, nullptr, nullptr, W, H, W, H, W, H, W, H), 0);
}

TEST(SoftwareRotate, ColumnsFromTheRightBecomeRows) {
  // The rows are 1 2 3 and 4 5 6. The rightmost column, 3 6, becomes the first row of a picture 2
  // wide and 3 high.
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  uint8_t dst[6] = {};
  Software_Rotate(3, dst, src, 2);
  const uint8_t want[6] = {3, 6, 2, 5, 1, 4};
  EXPECT_EQ(memcmp(dst, want, 6), 0);
}

}  // namespace
