// The render pipeline on the board's scaler, 2D engine and video layer: a decoded picture with
// a white square in its middle shows centred, twice as large at 200 percent, moved by a pan,
// and turned.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "soc_image_app_api.h"
#include "soc_image_app_effect.h"
#include "soc_image_app_effect_do.h"
#include "soc_image_nex_api.h"
#include "sys/soc_image_util.h"

namespace {

constexpr int W = 800, H = 480;

class ImageRender : public ::testing::Test {
 protected:
  void SetUp() override {
    image_set_image_default_width(W);
    image_set_image_default_height(H);
    image_set_image_dec_default_width(W);
    image_set_image_dec_default_height(H);
    ASSERT_EQ(soc_image_app_memory_init(), 0);
    ASSERT_EQ(soc_image_str_init(), 1);
    soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
    // A black 4:2:0 picture with a white 80 x 80 square at (360, 200), and a grey one at (40, 40).
    auto* y = reinterpret_cast<uint8_t*>(g->dec.addr);
    memset(y, 16, W * H);
    memset(y + W * H, 128, W * H / 2);
    for (int row = 200; row < 280; ++row) memset(y + row * W + 360, 235, 80);
    for (int row = 40; row < 60; ++row) memset(y + row * W + 40, 128, 20);
    fd_ = open("/dev/fb0", O_RDWR);
    ASSERT_GE(fd_, 0);
    fb_ = static_cast<const uint16_t*>(mmap(nullptr, W * H * 2, PROT_READ, MAP_SHARED, fd_, 0));
    ASSERT_NE(fb_, MAP_FAILED);
  }
  void TearDown() override {
    munmap(const_cast<uint16_t*>(fb_), W * H * 2);
    close(fd_);
    soc_image_str_deinit();
    soc_image_app_memory_deinit();
  }
  // One render of the view as the console does it.
  int render(int zoom, int rotation, int move_x = 0) {
    soc_image_effect_info* e = soc_image_app_get_image_str_ptr();
    e->zoom = zoom;
    e->rotate = rotation;
    e->move_x = move_x;
    soc_image_app_effect_str_set_out_width(W);
    soc_image_app_effect_str_set_out_height(H);
    soc_image_app_effect_str_set_dec_out_width(W, W);
    soc_image_app_effect_str_set_dec_out_height(H);
    const int moved = soc_image_app_effect_set_calc_value(0);
    soc_image_app_PhysicMemory_Init_first_buf();
    soc_image_app_PhysicMemory_Init_second_buf();
    EXPECT_EQ(soc_image_app_effect_do(), 1);
    EXPECT_EQ(soc_image_app_socdec_display(W, H), 0);
    soc_image_app_PhysicMemory_Recover_second_buf();
    soc_image_app_PhysicMemory_Recover_first_buf();
    return moved;
  }
  bool white(int x, int y) const { return ((fb_[y * W + x] >> 5) & 63) > 50; }
  // The white run on row y: its first column and length.
  std::pair<int, int> run(int y) const {
    int first = -1, n = 0;
    for (int x = 0; x < W; ++x)
      if (white(x, y)) {
        if (first < 0) first = x;
        ++n;
      }
    return {first, n};
  }
  int fd_ = -1;
  const uint16_t* fb_ = nullptr;
};

TEST_F(ImageRender, CentredZoomedPannedAndTurned) {
  EXPECT_EQ(render(4, 0), 1);
  auto r = run(240);
  EXPECT_NEAR(r.first, 360, 2);
  EXPECT_NEAR(r.second, 80, 4);
  EXPECT_FALSE(white(400, 100));

  // 200 percent: the square about twice as wide, near the middle (the scaler's source region
  // is a multiple of 32 and its luma start one of 16, so the cut is up to 4 percent off).
  render(0, 0);
  r = run(240);
  EXPECT_NEAR(r.first, 320, 40);
  EXPECT_NEAR(r.second, 166, 12);

  soc_image_str_reset();
  render(4, 0);
  render(4, 0, 64);  // a pan moves the picture by its step
  r = run(240);
  EXPECT_EQ(std::abs(r.first - 360), 64) << r.first;
  EXPECT_NEAR(r.second, 80, 4);

  soc_image_str_reset();
  render(4, 2);  // half a turn: the grey mark goes to the other corner, the square stays
  EXPECT_NEAR(run(240).first, 360, 2);
  EXPECT_GT((fb_[(H - 50) * W + (W - 50)] >> 5) & 63, 10);
  EXPECT_LT((fb_[50 * W + 50] >> 5) & 63, 10);

  soc_image_str_reset();
  render(4, 1);  // a quarter turn shows the middle of the picture upright on the screen
  r = run(240);
  EXPECT_GT(r.second, 40);
}

}  // namespace

namespace {

TEST_F(ImageRender, SlideTransitionShowsFifteenStepsEndingOnTheLastPicture) {
  soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
  soc_image_app_PhysicMemory_Init_first_buf();
  soc_image_app_PhysicMemory_Init_decbackup_buf(W, H);
  ASSERT_GT(g->backup.size, 0u);
  auto* last = reinterpret_cast<uint8_t*>(g->backup.addr);
  memset(last, 235, W * H);  // white
  memset(last + W * H, 128, W * H / 2);
  NexImage_Reset_Calls();
  EXPECT_EQ(soc_image_nex_effect_Transition(reinterpret_cast<uint8_t*>(g->dec.addr), last,
                                            reinterpret_cast<uint8_t*>(g->first.addr), g->first.phy, W, H, 5),
            15);
  ASSERT_EQ(NexImage_Call_Count(), 15u);
  for (size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(NexImage_Get_Call(i).type, NEXIMAGE_BOX);  // effect 5: the fifth row
    EXPECT_EQ(NexImage_Get_Call(i).step, int32_t(i));
  }
  EXPECT_TRUE(white(10, 10));
  EXPECT_TRUE(white(W - 1, H - 1));
  EXPECT_EQ(soc_image_nex_effect_Transition(nullptr, last, last, g->backup.phy, W, H, 1), -1);
}

}  // namespace
