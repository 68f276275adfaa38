// The view bookkeeping: zoom and rotation steps, pan rounding, the mode frame of each frame
// mode, and the size computation: centred at first, panned to the edge and no further, and a
// scaler cut that stays inside both frames at every zoom, angle and pan.
#include <gtest/gtest.h>

#include "soc_image_app_effect.h"
#include "soc_image_app_slide.h"
#include "soc_image_nex_api.h"
#include "soc_timer.h"
#include "sys/soc_image_util.h"

namespace {

// Gives each test a fresh view record. The setters and the size computation work on that one
// record, and e_ points at it, so results are read from there; the pointer is good only between
// init and deinit.
class ImageEffect : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(soc_image_str_init(), 1);
    e_ = soc_image_app_get_image_str_ptr();
  }
  void TearDown() override { soc_image_str_deinit(); }
  // A fit-screen view of an 800 x 480 display.
  void screen(int rotation) {
    // Pan totals build up over successive work() calls, so a case that skipped the reset would
    // start from the previous case's position instead of the centre.
    soc_image_str_reset();
    soc_image_app_effect_str_set_out_width(800);
    soc_image_app_effect_str_set_out_height(480);
    soc_image_app_effect_str_set_dec_out_width(1000, 1000);
    soc_image_app_effect_str_set_dec_out_height(700);
    soc_image_app_effect_ser_set_frame_mode(2);
    e_->rotate = rotation;
    // Comes after the output sizes because the mode frame is derived from them: 800 x 480 here, or
    // 480 x 800 for rotations 1 and 3.
    e_->frame_scaling = soc_image_app_effect_set_mode_frame_value(&e_->mode_width, &e_->mode_height, rotation, 4, 2);
  }
  // Applies one pan step at the given zoom. The result is 1 when the view was updated and 0 when
  // the step was refused at an edge, which the loops below use to stop.
  int work(int zoom, int x, int y) {
    e_->zoom = zoom;
    return soc_image_app_effect_str_set_work(e_->rotate, zoom, x, y, 0);
  }
  soc_image_effect_info* e_ = nullptr;
};

// Level 4 is the neutral zoom, and the level is held between 0 and 8. A step past either end
// returns 0 and leaves the level as it was.
TEST_F(ImageEffect, ZoomRotationAndMoveSteps) {
  for (int level : {5, 6, 7, 8}) {
    EXPECT_EQ(soc_image_app_effect_str_set_zoom_in(), 1);
    EXPECT_EQ(e_->zoom, level);
  }
  EXPECT_EQ(soc_image_app_effect_str_set_zoom_in(), 0);
  soc_image_app_effect_str_set_zoom_none();
  for (int level : {3, 2, 1, 0}) {
    EXPECT_EQ(soc_image_app_effect_str_set_zoom_out(), 1);
    EXPECT_EQ(e_->zoom, level);
  }
  EXPECT_EQ(soc_image_app_effect_str_set_zoom_out(), 0);
  EXPECT_EQ(e_->zoom, 0);

  // Rotation counts quarter turns counterclockwise modulo 4, so one clockwise turn from 0 wraps to
  // 3 and four counterclockwise turns end at 0 again.
  soc_image_app_effect_str_set_rotate_clockwise();
  EXPECT_EQ(soc_image_app_effect_str_get_rotate_value(), 3);
  soc_image_app_effect_str_set_rotate_none();
  for (int i = 0; i < 4; ++i) soc_image_app_effect_str_set_rotate_counterclockwise();
  EXPECT_EQ(soc_image_app_effect_str_get_rotate_value(), 0);

  // Pans are rounded away from zero to a multiple of 32: 33 becomes 64 and -1 becomes -32, so a
  // small move is never lost.
  const struct {
    int32_t typed, kept;
  } moves[] = {{1, 32}, {32, 32}, {33, 64}, {0, 0}, {-1, -32}, {-33, -64}};
  for (const auto& m : moves) {
    soc_image_app_effect_str_set_move_x(m.typed);
    soc_image_app_effect_str_set_move_y(m.typed);
    EXPECT_EQ(e_->move_x, m.kept) << m.typed;
    EXPECT_EQ(e_->move_y, m.kept) << m.typed;
  }
}

TEST_F(ImageEffect, ModeFrameOfEachFrameMode) {
  // Mode 3 fills the display width and rounds the other side up to a multiple of 32: 1000 x 700
  // gives 800 x 560, kept as 576. Turned, the height becomes 800 and the width 1142, kept as 1152.
  // Mode 2 takes the display size, swapped for odd rotations. Modes 1 and 0 keep the decoded size
  // without scaling, and an empty picture gives an empty frame.
  const struct {
    int mode, rotation, out_w, out_h, w, h, scaling;
  } cases[] = {
      {3, 0, 1000, 600, 800, 480, 1}, {3, 0, 1000, 700, 800, 576, 1}, {3, 1, 1000, 700, 1152, 800, 1},
      {2, 0, 1000, 700, 800, 480, 1}, {2, 3, 1000, 700, 480, 800, 1}, {1, 0, 4000, 3000, 4000, 3000, 0},
      {0, 1, 640, 480, 640, 480, 0},  {3, 0, 0, 0, 0, 0, 0},
  };
  soc_image_app_effect_str_set_out_width(800);
  soc_image_app_effect_str_set_out_height(480);
  for (const auto& c : cases) {
    soc_image_app_effect_str_set_dec_out_width(c.out_w, c.out_w);
    soc_image_app_effect_str_set_dec_out_height(c.out_h);
    int32_t w = -1, h = -1;
    EXPECT_EQ(soc_image_app_effect_set_mode_frame_value(&w, &h, c.rotation, 4, c.mode), c.scaling) << c.mode;
    EXPECT_EQ(w, c.w) << c.mode << " " << c.out_h;
    EXPECT_EQ(h, c.h) << c.mode << " " << c.out_h;
  }
}

TEST_F(ImageEffect, CentredFirstThenPannedToTheEdgeAndNoFurther) {
  screen(0);
  EXPECT_EQ(work(4, 0, 0), 1);
  EXPECT_EQ(e_->canvas_width, 1600);
  // The canvas is twice the mode frame, so the centred view starts at (1600 - 800) / 2 = 400 and,
  // vertically, at 240.
  EXPECT_EQ(e_->full.left, 400);
  EXPECT_EQ(e_->full.top, 240);
  EXPECT_EQ(e_->scale.src_region_width, 800);
  EXPECT_EQ(e_->scale.src_region_height, 480);
  EXPECT_EQ(e_->scale.dst_region_width, 800);
  EXPECT_EQ(e_->scale.src_y, 0);
  // Twelve steps of 32 reach the limit of 384. The bound of 100 ends the test if the pan is never
  // refused.
  int steps = 0;
  while (work(4, 32, 0) == 1) ASSERT_LT(++steps, 100);
  EXPECT_EQ(e_->total_x, -384);  // (800 / 2 - 1) down to 32; a right step moves the view left
  EXPECT_EQ(steps, 12);
  EXPECT_EQ(work(4, 32, 0), 0);  // still at the edge
  EXPECT_EQ(work(4, -32, 0), 1);  // and back from it
  while (work(4, 0, 32) == 1) ASSERT_LT(++steps, 100);
  EXPECT_EQ(e_->total_y, 224);  // held to the picture's height: (480 / 2 - 1) down to 32

  // 200 percent: the middle quarter of the mode frame fills the screen.
  screen(0);
  EXPECT_EQ(work(0, 0, 0), 1);
  // The cut is 400 x 240, so centring it in 800 x 480 leaves 200 on the left and 120 above.
  EXPECT_EQ(e_->cut.left, 200);
  EXPECT_EQ(e_->cut.top, 120);
  EXPECT_EQ(e_->scale.src_region_width, 384);  // 400 down to 32
  EXPECT_EQ(e_->scale.src_region_height, 240);
  // The left edge 200 is lowered to 192, a multiple of 16, and added to 120 full luma rows. Chroma
  // is halved both ways: 96 across plus 60 rows of 400, which is 24096.
  EXPECT_EQ(e_->scale.src_y, 120 * 800 + 192);
  EXPECT_EQ(e_->scale.src_cb, 12 * 8 + 120 * 800 / 4);
}

TEST_F(ImageEffect, ScalerCutStaysInsideBothFrames) {
  for (int rotation = 0; rotation < 4; ++rotation) {
    for (int zoom = 0; zoom <= 8; ++zoom) {
      for (int pan : {0, 32, -32, 96}) {
        screen(rotation);
        work(zoom, 0, 0);
        // Thirty steps of 32 make 960, well past the 400 or so that the view can travel, so the
        // bounds are checked with the pan pressed against the edges on both axes.
        for (int i = 0; i < 30; ++i) work(zoom, pan, -pan);
        const soc_image_scale_info& s = e_->scale;
        SCOPED_TRACE(testing::Message() << "rotation " << rotation << " zoom " << zoom << " pan " << pan);
        EXPECT_GE(s.src_left, 0);
        EXPECT_GE(s.src_top, 0);
        EXPECT_LE(s.src_left + s.src_region_width, s.src_frame_width);
        EXPECT_LE(s.src_top + s.src_region_height, s.src_frame_height);
        EXPECT_LE(s.dst_left + s.dst_region_width, s.dst_frame_width);
        EXPECT_LE(s.dst_top + s.dst_region_height, s.dst_frame_height);
        // An empty region would pass the bounds above, so it is ruled out separately.
        EXPECT_GT(s.dst_region_width, 0);
        EXPECT_EQ(s.dst_frame_width, rotation % 2 ? 480 : 800);
      }
    }
  }
}

uint64_t g_now_us;
uint64_t fake_now() { return g_now_us; }
int g_fired;
void count_fire() { ++g_fired; }

// A hand-driven clock in microseconds replaces real waiting; a timer fires only inside
// soc_timer_process().
TEST(ImageSlide, TimerOfEachTransitionOnce) {
  ASSERT_EQ(soc_timer_init(), 1);
  soc_timer_set_clock(fake_now);
  soc_image_app_set_slide_step(count_fire);
  const int timer = soc_timer_create();
  const struct {
    int32_t transition;
    uint64_t ms;  // 0: none armed
  } cases[] = {{0, 3000}, {1, 5000}, {2, 7000}, {3, 0}, {-1, 0}};
  for (const auto& c : cases) {
    g_fired = 0;
    g_now_us = 1000000;
    EXPECT_EQ(soc_image_app_slide_timer_call(c.transition, timer), c.ms ? 1 : 0);
    if (c.ms) {
      // Stops one millisecond short of the delay: for 3000 ms the clock reads 3999000, and the
      // next millisecond brings it to 4000000, where the step must fire.
      g_now_us += (c.ms - 1) * 1000;
      soc_timer_process();
      EXPECT_EQ(g_fired, 0) << c.transition;
      g_now_us += 1000;
      soc_timer_process();
      EXPECT_EQ(g_fired, 1) << c.transition;
    }
    // Twenty seconds exceed the longest delay, so a repeating timer, or one armed for an unknown
    // transition, would show up here.
    g_now_us += 20000000;
    soc_timer_process();
    EXPECT_EQ(g_fired, c.ms ? 1 : 0) << c.transition;  // one shot
  }
  soc_timer_set_clock(nullptr);
  soc_image_app_set_slide_step(nullptr);
  soc_timer_deinit();
}

TEST(ImageNex, TransitionTableAndBufferRoles) {
  // Each row checks one parameter word besides the type in word 1 and the zero in word 2. Indexes
  // 16 and -1 have no effect and give NEXIMAGE_NONE.
  const struct {
    int32_t index, type, word, value;  // word numbered from 1
  } rows[] = {
      {0, NEXIMAGE_BLIND, 6, 8},  {0, NEXIMAGE_BLIND, 4, 16},  {1, NEXIMAGE_COVER, 3, 1}, {3, NEXIMAGE_RANDOM, 5, 2},
      {5, NEXIMAGE_BOX, 4, 32},   {9, NEXIMAGE_WEDGE, 4, 0},   {11, NEXIMAGE_WHEEL, 4, 64}, {14, NEXIMAGE_SHAPE, 5, 5},
      {15, NEXIMAGE_NEW_FLASH, 7, 1}, {16, NEXIMAGE_NONE, 4, 0}, {-1, NEXIMAGE_NONE, 4, 0},
  };
  for (const auto& r : rows) {
    const soc_image_transition t = SocImage_GetTransitionEffectInfo(r.index);
    EXPECT_EQ(t.word[0], r.type) << r.index;
    EXPECT_EQ(t.word[1], 0) << r.index;
    EXPECT_EQ(t.word[r.word - 1], r.value) << r.index;
  }
  // Effect numbers 1 to 15 map to table rows 0 to 14. Number 16 stays 16, the row without an
  // effect, and 0 draws a row at random from 0 to 15.
  EXPECT_EQ(soc_image_nex_effect_index(1), 0);
  EXPECT_EQ(soc_image_nex_effect_index(15), 14);
  EXPECT_EQ(soc_image_nex_effect_index(16), 16);
  for (int i = 0; i < 50; ++i) {
    const int32_t random = soc_image_nex_effect_index(0);
    EXPECT_TRUE(random >= 0 && random <= 15) << random;
  }
  ASSERT_EQ(soc_image_nex_effect_init(), 1);
  soc_image_nex_effect_set_buffer_first();
  soc_image_nex_buffers* b = soc_image_nex_effect_get_buffers();
  EXPECT_EQ(b->last, 4);
  EXPECT_EQ(b->past, 3);
  // The update swaps the two roles, so the picture just shown becomes the past one; temporary ends
  // with the value that moved into last.
  soc_image_nex_effect_update_buffer_info();
  EXPECT_EQ(b->last, 3);
  EXPECT_EQ(b->past, 4);
  EXPECT_EQ(b->temporary, 3);
  soc_image_nex_effect_deinit();
}

}  // namespace
