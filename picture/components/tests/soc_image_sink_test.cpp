#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "soc_image_color.h"
#include "soc_image_convert.h"
#include "soc_image_sink.h"

namespace {

uint16_t rgb565_of(int c0, int c1, int c2, int space) {
  uint16_t out = 0x1234;
  soc_image_output_set_packed(&out);
  SOC_CustomOutput_RGB565(c0, c1, c2, 255, 0, 0, 0, space);
  return out;
}

TEST(PixelSinks, ColourConversionInFixedPoint) {
  struct Case {
    int c0, c1, c2, space;
    uint16_t want;
  } cases[] = {
      {255, 128, 128, 0, 0xFFFF},                         // white
      {0, 128, 255, 0, soc_pack_rgb565(178, 0, 0)},       // red limited at 1.402 x 127, green at 0
      {0, 128, 128, 0, 0x0000},                           // black
      {76, 85, 255, 0, soc_pack_rgb565(254, 0, 0)},       // JFIF red
      {255, 0, 0, 1, 0xF800},                             // RGB as given
      {300, -5, 128, 1, soc_pack_rgb565(255, 0, 128)},    // limited
      {255, 255, 255, 7, 0x0000},                         // an unknown colour space stores black
  };
  for (const Case& c : cases)
    EXPECT_EQ(rgb565_of(c.c0, c.c1, c.c2, c.space), c.want) << c.c0 << "," << c.c1 << "," << c.c2 << " " << c.space;
  soc_rgb red = soc_ycbcr_to_rgb(0, 128, 255);
  EXPECT_EQ(red.r, 178);
  EXPECT_EQ(red.g, 0);
}

TEST(PixelSinks, GreyStaysNeutralAndChromaComesFromEvenPixels) {
  for (int grey : {0, 64, 128, 200}) {
    soc_ycbcr c = soc_rgb_to_ycbcr(grey, grey, grey);
    EXPECT_NEAR(c.cb, 128, 1) << grey;
    EXPECT_NEAR(c.cr, 128, 1) << grey;
  }
  // A 4 x 2 picture: Y 8 bytes, Cb 2, Cr 2.
  std::vector<uint8_t> buf(12, 0xEE);
  soc_image_output_set_yuv420(buf.data(), 4, 2);
  EXPECT_EQ(g_image_output.second, 8u);
  EXPECT_EQ(g_image_output.third, 10u);
  EXPECT_EQ(g_image_output.chroma_stride, 2u);
  SOC_CustomOutput_YUV420(10, 20, 30, 0, 1, 1, 0, 0);  // odd x: only Y
  SOC_CustomOutput_YUV420(11, 21, 31, 0, 6, 2, 1, 0);  // odd y: only Y
  EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 8, buf.end()), std::vector<uint8_t>(4, 0xEE));
  SOC_CustomOutput_PNG_YUV420(255, 255, 255, 0, 2, 2, 0, 1);  // even: Y, Cb, Cr from RGB
  EXPECT_EQ(buf[1], 10);
  EXPECT_EQ(buf[6], 11);
  EXPECT_EQ(buf[2], 254);
  EXPECT_NEAR(buf[9], 128, 2);
  EXPECT_NEAR(buf[11], 128, 2);
}

TEST(PixelSinks, WordSinksAndTheirByteOrder) {
  uint32_t w[2] = {};
  soc_image_output_set_packed(w);
  SOC_CustomOutput_PNG_RGB888_With_Alpha(0x11, 0x22, 0x33, 0x80, 1, 1, 0, 1);
  EXPECT_EQ(w[1], 0x80112233u);
  SOC_CustomOutput_PNG_RGB888_With_Alpha(0x11, 0x22, 0x33, 0x40, 0, 0, 0, 0);
  EXPECT_EQ(w[0], 0x40u);
  SOC_CustomOutput_RGB888(0x11, 0x22, 0x33, 0, 0, 0, 0, 1);
  EXPECT_EQ(w[0], 0x11223300u);
  SOC_CustomOutput_PNG_RGB888(0x11, 0x22, 0x33, 0, 0, 0, 0, 1);
  EXPECT_EQ(w[0], 0x33221100u);
  uint8_t p[3 * 4] = {};
  g_image_output = {p, 4, 8, 0};
  SOC_CustomOutput_YUV444(1, 2, 3, 0, 3, 3, 0, 0);
  EXPECT_EQ(p[3], 1);
  EXPECT_EQ(p[7], 2);
  EXPECT_EQ(p[11], 3);
}

TEST(ImageConvert, PacksBlendsAndConvertsWholePictures) {
  // 2 x 2 of (blue, green, red, unused) bytes.
  const uint8_t src[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0x18, 0x84, 0x40, 0};
  uint16_t out[4] = {};
  EXPECT_EQ(rgb888_rgb565(src, out, 2, 2), 8);
  EXPECT_EQ(out[0], 0xF800);
  EXPECT_EQ(out[1], 0x07E0);
  EXPECT_EQ(out[2], 0x001F);
  EXPECT_EQ(out[3], uint16_t((0x40 & 0xF8) << 8 | (0x84 >> 2) << 5 | 0x18 >> 3));

  // Onto a zeroed buffer: alpha 0 is black, alpha 255 the source x 255 / 256.
  const uint32_t argb[2] = {0x00FFFFFFu, 0xFFFF8040u};
  uint32_t dst[2] = {};
  BlitARGBtoRGBPixelAlpha(2, 1, argb, dst);
  EXPECT_EQ(dst[0], 0u);
  EXPECT_EQ(dst[1], uint32_t(255 * 255 / 256) << 16 | uint32_t(0x80 * 255 / 256) << 8 | uint32_t(0x40 * 255 / 256));

  uint16_t d565[2] = {0xFFFF, 0x0000};
  BlitARGBto565PixelAlpha(2, 1, argb, d565);
  EXPECT_EQ(d565[0], 0xFFFF);  // alpha 0 keeps the destination
  EXPECT_NEAR(d565[1] >> 11, 0x1F * 31 / 32, 1);

  // RGB -> YUV 4:2:0 -> RGB565 of flat colours stays close; an odd size stays in its planes.
  for (uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x808080u, 0xFFFF00u}) {
    std::vector<uint32_t> rgb(5 * 3, colour);
    std::vector<uint8_t> yuv(5 * 3 + 2 * (5 * 3 / 4) + 64, 0xAB);
    rgb888_yuv420(rgb.data(), yuv.data(), 5, 3);
    EXPECT_EQ(yuv[15 + 2 * 3], 0xAB) << std::hex << colour;  // past both chroma planes
    std::vector<uint16_t> back(5 * 3);
    yuv420_rgb565(yuv.data(), back.data(), 5, 3);
    int r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
    // Full-range forward, video-range back: the levels stretch, the hue stays.
    EXPECT_NEAR((back[0] >> 11) * 255 / 31, r, 48) << std::hex << colour;
    EXPECT_NEAR((back[0] >> 5 & 0x3F) * 255 / 63, g, 48) << std::hex << colour;
    EXPECT_NEAR((back[0] & 0x1F) * 255 / 31, b, 48) << std::hex << colour;
  }
  // Yellow's blue-difference limits at 0 rather than wrapping to 255.
  std::vector<uint32_t> four(4, 0x00FFFF00u);
  uint8_t p4[6] = {};
  rgb888_yuv420(four.data(), p4, 2, 2);
  EXPECT_EQ(p4[4], 0);
}

}  // namespace
