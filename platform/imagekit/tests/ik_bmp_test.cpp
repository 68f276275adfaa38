/*
 * Runs the BMP decoder on pictures built in memory and checks what its sink recorded on the shared
 * g_canvas. The decode helper does init, sizes the line buffer from the result, resets the canvas
 * and steps to the end. One test checks pixels for both bit depths and row orders; the other feeds
 * damaged headers and cut files.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "ik_test_pictures.h"
#include "ik_test_util.h"

namespace {


int decode(FILE* f, int ow, int oh, SOCXXX_BMP_INFO** info_out) {
  // Init takes the height before the width.
  SOCXXX_BMP_INFO* info = SOCXXX_BMP_Init(f, ik_read, oh, ow);
  if (info_out) *info_out = info;
  if (!info) return -1;
  // line_units counts units of 8 bytes.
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
      // Rows are padded to 4 bytes, then rounded up to 8-byte units: 24 bits give 92 bytes and 12
      // units, 8 bits give 32 bytes and 4 units.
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
  // INT_MIN is the height that cannot be negated into a row count, as a top-down picture would
  // need.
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
    // Even rounds damage only the first 60 bytes, so the 54 bytes of headers take nearly all the
    // hits.
    if (round % 2 == 0)
      for (int i = 0; i < 6; ++i) b[rng() % 60] = uint8_t(rng());
    ik_file file(b);
    decode(file.f, 9, 7, nullptr);
    EXPECT_EQ(g_canvas.outside, 0);
  }
}

}  // namespace
