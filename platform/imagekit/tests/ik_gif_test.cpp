/*
 * Drives the GIF decoder over animations built in memory and compares the composited RGB565
 * frames. The decode helper sizes the heap, opens a handle and calls the decoder until it reports
 * the end or max_calls is used up, keeping each result along with the picture and delay of good
 * frames. The tests then look at disposal, transparency, clipping, a forced frame error and random
 * damage.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <random>

#include "board/board_knob.h"
#include "ik_test_pictures.h"
#include "ik_test_util.h"

namespace {

struct gif_run {
  std::vector<int> results;
  std::vector<std::vector<uint16_t>> frames;
  std::vector<int> delays;
};

gif_run decode(const bytes& b, int w, int h, int max_calls = 10) {
  gif_run run;
  ik_file file(b);
  int size = SOCXXX_GIFDEC_GetHeapSize(w, h, SOCXXX_GIF_RGB565);
  std::vector<uint8_t> heap(static_cast<size_t>(size));
  SOCXXX_GIF_INIT init{file.f, ik_read, ik_seek, heap.data(), size, w, h, SOCXXX_GIF_RGB565, {0, 0}};
  SOCXXX_GIF_INFO info{};
  void* handle = SOCXXX_GIFDEC_Init(&init, &info);
  if (!handle) return run;
  // Eight extra pixels follow the picture; the first of them is checked after each call to catch a
  // write past the end.
  std::vector<uint16_t> out(size_t(w) * size_t(h) + 8, 0xABCD);
  for (int i = 0; i < max_calls; ++i) {
    SOCXXX_GIF_OUTPUT o{out.data()};
    SOCXXX_GIF_DEC_OUT dec{};
    int r = SOCXXX_GIFDEC_Decode(handle, &o, &dec);
    run.results.push_back(r);
    EXPECT_EQ(out[size_t(w) * size_t(h)], 0xABCD);  // nothing past the output
    if (r == SOCXXX_GIF_FRAME) {
      run.frames.emplace_back(out.begin(), out.begin() + long(size_t(w) * size_t(h)));
      run.delays.push_back(dec.delay);
    }
    // Only the end stops the loop early. An error result does not, so a test can see what the
    // decoder returns after it.
    if (r == SOCXXX_GIF_END) break;
  }
  return run;
}

// RGB565 keeps red in the top 5 bits, green in the middle 6 and blue in the low 5.
constexpr uint16_t RED = 0xF800, BLUE = 0x001F, GREEN = 0x07E0;

TEST(KitGif, ThreeFramesCompositedWithDisposalAndTransparency) {
  bytes gif = make_gif({{0, 0, 8, 8, 1, 0, 1, 10},     // red screen, kept
                        {2, 2, 4, 4, 2, 2, 2, 20},     // blue square, holes every other column, then cleared
                        {0, 0, 2, 2, 3, 0, 0, 30}});   // green corner
  gif_run run = decode(gif, 16, 16);
  ASSERT_EQ(run.results, (std::vector<int>{101, 101, 101, 103}));
  EXPECT_EQ(run.delays, (std::vector<int>{10, 20, 30}));
  // The 8 x 8 screen is shown at 16 x 16, so output (6, 4) is screen (3, 2) and (14, 14) is screen
  // (7, 7), outside the blue square.
  auto at = [&](int f, int x, int y) { return run.frames[size_t(f)][size_t(y) * 16 + size_t(x)]; };
  EXPECT_EQ(at(0, 15, 15), RED);
  EXPECT_EQ(at(1, 4, 4), RED);    // screen (2, 2): index 0 transparent, red shows through
  EXPECT_EQ(at(1, 6, 4), BLUE);   // screen (3, 2)
  EXPECT_EQ(at(1, 14, 14), RED);
  EXPECT_EQ(at(2, 0, 0), GREEN);
  EXPECT_EQ(at(2, 6, 4), 0);      // the blue square was disposed to the background
  EXPECT_EQ(at(2, 14, 14), RED);
}

TEST(KitGif, RectanglesPastTheScreenBrokenFramesAndBadHandles) {
  // A frame reaching past the screen is clipped.
  gif_run run = decode(make_gif({{6, 6, 2, 2, 2, 0, 0, 0}, {0, 0, 8, 8, 1, 0, 0, 0}}), 5, 3);
  ASSERT_EQ(run.results.size(), 3u);

  // The knob counts frames from 0, so "1" breaks the second of the three.
  ASSERT_EQ(board_knob_set("imagekit", "gif_error_frame", "1"), 0);
  run = decode(make_gif({{0, 0, 8, 8, 1, 0, 0, 0}, {0, 0, 8, 8, 2, 0, 0, 0}, {0, 0, 8, 8, 3, 0, 0, 0}}), 8, 8);
  EXPECT_EQ(run.results, (std::vector<int>{101, -1, 103}));  // the broken frame once, then the end
  // Cleared at once, or the random rounds below would run with the forced error too.
  board_knob_clear("imagekit", "gif_error_frame");

  SOCXXX_GIF_OUTPUT o{nullptr};
  SOCXXX_GIF_DEC_OUT dec{};
  EXPECT_NE(SOCXXX_GIFDEC_Decode(nullptr, &o, &dec), 101);

  bytes gif = make_gif({{0, 0, 8, 8, 1, 0, 0, 0}, {1, 1, 6, 6, 2, 2, 3, 0}, {0, 0, 4, 4, 3, 0, 2, 0}});
  std::mt19937 rng(11);
  for (int round = 0; round < 80; ++round) {
    bytes b = gif;
    // Odd rounds cut the file, possibly to nothing; even rounds overwrite up to six bytes at
    // random places.
    if (round % 2) b.resize(size_t(rng() % b.size()));
    else
      for (int i = 0; i < 6; ++i) b[rng() % b.size()] = uint8_t(rng());
    gif_run r = decode(b, 7, 9, 20);
    for (int v : r.results) EXPECT_TRUE(v == 101 || v == 103 || v == -1) << v;
  }
}

}  // namespace
