#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "ik_test_util.h"

namespace {

void le(bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A w x h BMP (24 or 8 bits): the top row red, the rest green; 8-bit with a 2-entry palette and
// one index outside it in the last column.
bytes make_bmp(int w, int h, int bits, bool top_down) {
  uint32_t stride = (uint32_t(w) * uint32_t(bits) + 31) / 32 * 4;
  uint32_t palette = bits == 8 ? 2 * 4 : 0, data = 14 + 40 + palette;
  bytes b = {'B', 'M'};
  le(b, data + stride * uint32_t(h), 4);
  le(b, 0, 4);
  le(b, data, 4);
  le(b, 40, 4);
  le(b, uint32_t(w), 4);
  le(b, uint32_t(top_down ? -h : h), 4);
  le(b, 1, 2);
  le(b, uint32_t(bits), 2);
  le(b, 0, 4);
  le(b, stride * uint32_t(h), 4);
  le(b, 2835, 4), le(b, 2835, 4);
  le(b, bits == 8 ? 2 : 0, 4);
  le(b, 0, 4);
  if (bits == 8) b.insert(b.end(), {0, 0, 255, 0, 0, 255, 0, 0});  // red, green
  for (int row = 0; row < h; ++row) {
    int y = top_down ? row : h - 1 - row;  // the picture row this file row holds
    bytes line(stride, 0);
    for (int x = 0; x < w; ++x) {
      bool red = y == 0;
      if (bits == 8) line[size_t(x)] = x == w - 1 ? 200 : red ? 0 : 1;
      else {
        line[size_t(x) * 3 + 1] = red ? 0 : 255;
        line[size_t(x) * 3 + 2] = red ? 255 : 0;
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

int decode(FILE* f, int ow, int oh, SOCXXX_BMP_INFO** info_out) {
  SOCXXX_BMP_INFO* info = SOCXXX_BMP_Init(f, ik_read, oh, ow);
  if (info_out) *info_out = info;
  if (!info) return -1;
  std::vector<uint8_t> line(size_t(info->line_units) * 8);
  g_canvas.reset(ow, oh);
  int steps = 0;
  while (SOCXXX_BMP_Decode(ik_seek, ik_record, line.data()) > 0 && ++steps < 100000) {
  }
  return steps;
}

TEST(KitBmp, BothBitDepthsAndRowOrdersAtTheRequestedSize) {
  for (int bits : {24, 8})
    for (bool top_down : {false, true}) {
      ik_file file(make_bmp(30, 20, bits, top_down), 99);
      SOCXXX_BMP_INFO* info = nullptr;
      ASSERT_GE(decode(file.f, 30, 40, &info), 1) << bits << top_down;
      EXPECT_EQ(info->width, 30);
      EXPECT_EQ(info->height, 20);
      EXPECT_EQ(info->line_units, int(((30 * bits + 31) / 32 * 4 + 7) / 8));
      EXPECT_TRUE(g_canvas.full());
      EXPECT_EQ(g_canvas.outside, 0);
      const ik_pixel& top = g_canvas.at(3, 0);
      const ik_pixel& below = g_canvas.at(3, 2);  // output rows 0-1 show picture row 0
      EXPECT_EQ(top.c[0], 255) << bits << top_down;
      EXPECT_EQ(top.c[1], 0);
      EXPECT_EQ(below.c[1], 255) << bits << top_down;
      if (bits == 8) {
        EXPECT_EQ(g_canvas.at(29, 5).c[1], 0);  // index 200 outside the palette: black
      }
    }
}

TEST(KitBmp, HostileHeadersAndCutFiles) {
  bytes good = make_bmp(16, 16, 24, false);
  auto with = [&](size_t at, uint32_t v) {
    bytes b = good;
    for (int i = 0; i < 4; ++i) b.at(at + size_t(i)) = uint8_t(v >> (8 * i));
    return b;
  };
  const bytes refused[] = {with(18, 0), with(18, 70000), with(22, 0), with(22, uint32_t(INT_MIN)),
                           with(14, 77), with(30, 1) /* RLE */, with(10, 20) /* data inside the header */};
  for (const bytes& b : refused) {
    ik_file file(b);
    EXPECT_EQ(decode(file.f, 8, 8, nullptr), -1);
  }
  ik_file none(good);
  EXPECT_EQ(SOCXXX_BMP_Init(none.f, ik_read, 0, 8), nullptr);

  std::mt19937 rng(3);
  for (int round = 0; round < 80; ++round) {
    bytes b = round % 2 ? bytes(good.begin(), good.begin() + long(rng() % good.size())) : good;
    if (round % 2 == 0)
      for (int i = 0; i < 6; ++i) b[rng() % 60] = uint8_t(rng());
    ik_file file(b);
    decode(file.f, 9, 7, nullptr);
    EXPECT_EQ(g_canvas.outside, 0);
  }
}

}  // namespace
