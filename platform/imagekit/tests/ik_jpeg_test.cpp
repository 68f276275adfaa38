/*
 * Encodes JPEGs in memory, decodes them through the Init, Init2 and Decode calls and checks the
 * samples the sink recorded on g_canvas. The decode helper covers Init2 and the Decode loop and
 * counts the calls. The tests cover baseline and progressive streams, enlarging, refused sizes,
 * the hardware entries and damaged data.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "board/board_knob.h"
#include "ik_test_jpeg.h"
#include "ik_test_util.h"

namespace {

// Left half red, right half blue.
uint32_t halves(int x, int) { return x < 160 ? 0xFF0000u : 0x0000FFu; }
uint32_t halves_small(int x, int) { return x < 20 ? 0xFF0000u : 0x0000FFu; }

// The whole decode at ow x oh; false when Init2 refused. steps: Decode calls made.
bool decode(FILE* f, int ow, int oh, int* steps) {
  SOCXXX_JPEG_INFO info{};
  if (SOCXXX_JPEGDEC_Init2(f, ow, oh, nullptr, &info, ik_read) != 0) return false;
  EXPECT_GT(info.work_size, 0);
  // Allocated after Init2, which is what reports the size needed.
  std::vector<uint8_t> work(size_t(info.work_size));
  g_canvas.reset(ow, oh);
  SOCXXX_JPEG_DECODE call{nullptr, work.data(), ik_record};
  *steps = 1;
  while (SOCXXX_JPEGDEC_Decode(&call) != 0 && *steps < 100000) ++*steps;
  return true;
}

TEST(KitJpeg, BaselineAndProgressiveAtTheRequestedSize) {
  for (bool progressive : {false, true})
    for (size_t lead : {size_t(0), size_t(777)}) {
      bytes jpg = ik_test_jpeg(320, 240, progressive, halves);
      ik_file file(jpg, lead);
      SOCXXX_JPEG_INFO info{};
      ASSERT_EQ(SOCXXX_JPEGDEC_Init(file.f, 0, 0, &info, ik_read), 0);
      EXPECT_EQ(info.width, 320);
      EXPECT_EQ(info.height, 240);
      EXPECT_EQ(info.progressive, progressive ? 1 : 0);
      // Init has read ahead in the file, so the position must go back to the start of the JPEG
      // before Init2 reads the header again.
      fseek(file.f, long(lead), SEEK_SET);
      int steps = 0;
      ASSERT_TRUE(decode(file.f, 100, 75, &steps));
      // 75 output rows in bands of 16 take five calls.
      EXPECT_GT(steps, 1);  // in bands
      EXPECT_TRUE(g_canvas.full());
      EXPECT_EQ(g_canvas.outside, 0);
      EXPECT_EQ(g_canvas.bad_xy, 0);
      // Columns 10 and 90 of 100 lie well inside the red and blue halves, away from the blurred
      // edge between them.
      const ik_pixel& red = g_canvas.at(10, 30);
      const ik_pixel& blue = g_canvas.at(90, 30);
      EXPECT_EQ(red.space, 0);  // YCbCr
      EXPECT_GT(red.c[2], 220);   // Cr high
      EXPECT_GT(blue.c[1], 220);  // Cb high
    }
}

TEST(KitJpeg, UpscaleRefusalsAndHardwareEntries) {
  bytes jpg = ik_test_jpeg(40, 30, false, halves_small);
  ik_file file(jpg);
  int steps = 0;
  // 123 x 91 is no whole multiple of 40 x 30, so source pixels repeat unevenly, yet no output
  // pixel may be left unset.
  ASSERT_TRUE(decode(file.f, 123, 91, &steps));
  EXPECT_TRUE(g_canvas.full());
  EXPECT_EQ(g_canvas.outside, 0);

  fseek(file.f, 0, SEEK_SET);
  EXPECT_FALSE(decode(file.f, 0, 10, &steps));
  fseek(file.f, 0, SEEK_SET);
  EXPECT_FALSE(decode(file.f, 70000, 10, &steps));
  // 40 x 30 is otherwise a valid size, so the refusal can only come from the knob.
  ASSERT_EQ(board_knob_set_on("imagekit", "refuse_init2", true), 0);
  fseek(file.f, 0, SEEK_SET);
  EXPECT_FALSE(decode(file.f, 40, 30, &steps));
  board_knob_set_on("imagekit", "refuse_init2", false);

  Jpeg_Ip_Info_Init();
  EXPECT_EQ(Jpeg_Ip_Decoder_Init(file.f, 40, 30), 0);
  EXPECT_EQ(Jpeg_Ip_Decode(file.f, 0x40000000u), 0);
  Jpeg_Ip_Info_DeInit();
}

TEST(KitJpeg, TruncatedAndCorruptStreamsEndCleanly) {
  bytes jpg = ik_test_jpeg(160, 120, false, halves);
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    bytes b = jpg;
    if (round % 2) b.resize(size_t(rng() % b.size()));
    else
      for (int i = 0; i < 20; ++i) b[rng() % b.size()] = uint8_t(rng());
    ik_file file(b);
    int steps = 0;
    SOCXXX_JPEG_INFO info{};
    // The result does not matter here, as damaged data may or may not pass; the call only has to
    // return.
    SOCXXX_JPEGDEC_Init(file.f, 0, 0, &info, ik_read);
    fseek(file.f, 0, SEEK_SET);
    if (decode(file.f, 80, 60, &steps)) {
      EXPECT_EQ(g_canvas.outside, 0);
      // Staying below the cap shows that the decoder ended the loop itself.
      EXPECT_LT(steps, 100000);
    }
  }
}

}  // namespace
