/*
 * Decodes PNGs built in memory through the init and step operations and checks colour, alpha and
 * coverage on g_canvas. The decode helper follows the order the decoder needs: init, allocate the
 * state it asked for, then step until the result is no longer positive. The tests cover alpha and
 * interlacing at several sizes, a forced row error and damaged files.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <random>

#include "board/board_knob.h"
#include "ik_test_pictures.h"
#include "ik_test_util.h"

namespace {

// Init and every step: the init result, or the first negative step result; 0 on a whole decode.
int decode(FILE* f, int ow, int oh, SOCXXX_PNG_PARAM* param) {
  std::vector<uint8_t> work(49412);
  *param = SOCXXX_PNG_PARAM{ow, oh, 0, 0, 0, 0, work.data(), f, TC_PngLength(f)};
  SOCXXX_PNG_CALL call{ik_read, nullptr, {0, 0}, 0, {0, 0, 0}, ik_record};
  if (SOCXXX_PNG_Decode(0, param, &call, nullptr) == -1) return -1;
  // state_size is known only after init, so the buffer is attached to the call record between init
  // and the first step.
  std::vector<uint8_t> state(size_t(param->state_size));
  call.state = state.data();
  g_canvas.reset(ow, oh);
  int r, steps = 0;
  while ((r = SOCXXX_PNG_Decode(1, &call.state, nullptr, nullptr)) > 0 && ++steps < 100000) {
  }
  return r;
}

TEST(KitPng, AlphaAndOpaquePicturesAtTheRequestedSize) {
  struct Case {
    bool alpha, interlaced;
    int ow, oh;
  } cases[] = {{true, false, 50, 40}, {false, false, 200, 150}, {false, true, 33, 21}, {true, true, 100, 80}};
  // The cases reduce, enlarge and keep the 100 x 80 size, so both the one-row and the
  // whole-picture state are used.
  for (const Case& c : cases) {
    bytes png = make_png(100, 80, c.alpha, c.interlaced);
    ik_file file(png);
    SOCXXX_PNG_PARAM param{};
    ASSERT_EQ(decode(file.f, c.ow, c.oh, &param), 0) << c.ow;
    EXPECT_EQ(param.width, 100);
    EXPECT_EQ(param.height, 80);
    EXPECT_EQ(param.alpha, c.alpha ? 1 : 0);
    EXPECT_TRUE(g_canvas.full()) << c.ow;
    EXPECT_EQ(g_canvas.outside, 0);
    EXPECT_EQ(g_canvas.bad_xy, 0);
    const ik_pixel& top_right = g_canvas.at(c.ow - 1, 0);
    const ik_pixel& bottom_left = g_canvas.at(0, c.oh - 1);
    EXPECT_EQ(top_right.space, 1);
    EXPECT_GT(top_right.c[0], 240);
    EXPECT_EQ(top_right.c[2], 200);
    EXPECT_EQ(top_right.alpha, c.alpha ? 0 : 255);
    EXPECT_GT(bottom_left.alpha, c.alpha ? 240 : 254);
  }
}

TEST(KitPng, BrokenFilesAndTheErrorKnobFailCleanly) {
  bytes png = make_png(64, 48, true, false);
  {
    // Output and picture are both 48 rows high, so failing at row 10 must leave row 9 drawn and
    // row 10 untouched.
    ASSERT_EQ(board_knob_set("imagekit", "png_error_row", "10"), 0);
    ik_file file(png);
    SOCXXX_PNG_PARAM param{};
    EXPECT_LT(decode(file.f, 64, 48, &param), 0);
    EXPECT_TRUE(g_canvas.at(0, 9).set);
    EXPECT_FALSE(g_canvas.at(0, 10).set);
    board_knob_clear("imagekit", "png_error_row");
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    bytes b = png;
    // Odd rounds cut the file; even rounds leave the 8-byte PNG signature whole, so that the
    // damage gets as far as the chunks.
    if (round % 2) b.resize(size_t(rng() % b.size()));
    else
      for (int i = 0; i < 8; ++i) b[8 + rng() % (b.size() - 8)] = uint8_t(rng());
    ik_file file(b);
    SOCXXX_PNG_PARAM param{};
    decode(file.f, 32, 24, &param);
    EXPECT_EQ(g_canvas.outside, 0);
  }
  // A step without an init, or with a foreign state word, is an error.
  void* stray = nullptr;
  EXPECT_EQ(SOCXXX_PNG_Decode(1, &stray, nullptr, nullptr), -1);
}

}  // namespace
