// The transition stand-in: every type ends on the last picture exactly, starts mostly on the
// past one, moves monotonically, refuses bad pictures, and records what it was asked.
#include <gtest/gtest.h>

#include <vector>

#include "neximage/neximage.h"

namespace {

// A flat-coloured picture that owns its planes. The pointers in image refer to the three vectors,
// so it is usable only while this object lives and the vectors keep their storage.
struct Picture {
  std::vector<uint8_t> y, cb, cr;
  NexImage_Image image{};
  // Sizes must be even: the chroma planes use w / 2, while the kit asks for (w + 1) / 2. Cr is 255
  // - chroma, so mixing up the two chroma planes shows, as with 40 and 215.
  Picture(int w, int h, uint8_t luma, uint8_t chroma)
      : y(size_t(w) * h, luma), cb(size_t(w / 2) * (h / 2), chroma), cr(size_t(w / 2) * (h / 2), uint8_t(255 - chroma)) {
    image = NexImage_Image{{y.data(), cb.data(), cr.data()}, w, h, {w, w / 2, w / 2}, NEXIMAGE_FORMAT_YUV420};
  }
  size_t count(uint8_t luma) const {
    size_t n = 0;
    for (uint8_t v : y) n += v == luma;
    return n;
  }
};

constexpr int W = 96, H = 64;

TEST(NexImage, EveryTypeRunsFromPastToLastInFifteenSteps) {
  for (int32_t type = NEXIMAGE_NONE; type <= NEXIMAGE_NEW_FLASH; ++type) {
    SCOPED_TRACE(type);
    Picture past(W, H, 20, 40), last(W, H, 220, 200), out(W, H, 0, 0);
    const int32_t params[NEXIMAGE_PARAM_WORDS] = {type, 0, 1, 16, 2, 8, 0};
    size_t previous_last = 0;
    for (int32_t step = 0; step < NEXIMAGE_STEPS; ++step) {
      ASSERT_EQ(NexImage_Transition(&out.image, &past.image, &last.image, params, step), 0);
      const size_t shown = out.count(220);
      // These four are left out because NONE shows the last picture from step 0, and the blends
      // produce values between 20 and 220 that belong to neither picture.
      if (type != NEXIMAGE_NONE && type != NEXIMAGE_FADE_WITH_BLACK && type != NEXIMAGE_OVERLAP &&
          type != NEXIMAGE_NEW_FLASH) {
        EXPECT_GE(shown, previous_last) << "step " << step;  // a wipe never takes a pixel back
        // Step 0 stands for a share of 1/15, so half the picture is a loose bound that also suits
        // the uneven patterns.
        if (step == 0) {
          EXPECT_LT(shown, out.y.size() / 2);
        }
        EXPECT_EQ(shown + out.count(20), out.y.size());  // each pixel is one picture's
      }
      previous_last = shown;
    }
    // The loop leaves out at step 14, where all types, blends included, must match in each plane.
    EXPECT_EQ(out.y, last.y);
    EXPECT_EQ(out.cb, last.cb);
    EXPECT_EQ(out.cr, last.cr);
  }
}

TEST(NexImage, BlendsMixByTheStep) {
  // The output starts at 1, a value that is not the expected result, so a call that draws nothing
  // would fail the checks below.
  Picture past(W, H, 0, 0), last(W, H, 150, 150), out(W, H, 1, 1);
  const int32_t params[NEXIMAGE_PARAM_WORDS] = {NEXIMAGE_OVERLAP, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(NexImage_Transition(&out.image, &past.image, &last.image, params, 4), 0);
  EXPECT_EQ(out.y[0], 50);  // 5 / 15 of the way
  EXPECT_EQ(out.cb[0], 50);
}

TEST(NexImage, RefusesBadArgumentsAndRecordsEachCall) {
  // The log is shared by the whole process and may hold calls from other tests.
  NexImage_Reset_Calls();
  Picture past(W, H, 0, 0), last(W, H, 9, 9), out(W, H, 1, 1), small(W / 2, H, 0, 0);
  const int32_t params[NEXIMAGE_PARAM_WORDS] = {NEXIMAGE_BOX, 0, 0, 0, 0, 0, 0};
  Picture no_plane(W, H, 0, 0);
  // Just the Cr pointer is cleared, so the refusal can only come from the check of the last plane.
  no_plane.image.plane[2] = nullptr;
  const struct {
    NexImage_Image* out;
    const NexImage_Image* past;
    int32_t step;
  } refused[] = {
      {&out.image, &past.image, -1},       {&out.image, &past.image, 15},      {nullptr, &past.image, 0},
      {&out.image, nullptr, 0},            {&out.image, &small.image, 0},      {&out.image, &no_plane.image, 0},
  };
  for (const auto& r : refused) EXPECT_EQ(NexImage_Transition(r.out, r.past, &last.image, params, r.step), -1);
  // Past holds 0 and last holds 9, so any luma drawn by a refused call would lower the count of
  // 1s.
  EXPECT_EQ(out.count(1), out.y.size());  // nothing drawn
  EXPECT_EQ(NexImage_Call_Count(), 0u);
  // Steps 0 and 14 are the two ends of the accepted range, next to the refused -1 and 15.
  ASSERT_EQ(NexImage_Transition(&out.image, &past.image, &last.image, params, 0), 0);
  ASSERT_EQ(NexImage_Transition(&out.image, &past.image, &last.image, params, 14), 0);
  ASSERT_EQ(NexImage_Call_Count(), 2u);
  EXPECT_EQ(NexImage_Get_Call(0).type, NEXIMAGE_BOX);
  EXPECT_EQ(NexImage_Get_Call(1).step, 14);
  EXPECT_EQ(NexImage_Get_Call(2).step, -1);
}

}  // namespace
