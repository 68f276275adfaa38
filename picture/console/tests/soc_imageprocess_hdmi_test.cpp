// The process side's HDMI check over the board's transmitter and sinks, and the frame set over
// the pool and the video layer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "board/board_fb.h"
#include "board/board_hdmi.h"
#include "board/board_mem.h"
#include "edid_builder.h"
#include "hdmi_transmitter.h"
#include "ik_test_jpeg.h"
#include "soc_image_app_api.h"
#include "soc_image_app_effect.h"
#include "soc_imageprocess.h"
#include "soc_imageprocess_hdmi.h"
#include "soc_timer.h"
#include "sys/soc_image_util.h"
#include "test_support.h"

namespace {

int32_t check(int32_t* w = nullptr, int32_t* h = nullptr) {
  int32_t width = -1, height = -1;
  const int32_t result = SOC_Image_Dec_Get_hdmi_resolution(&width, &height);
  if (w) *w = width;
  if (h) *h = height;
  return result;
}

TEST(ImageHdmiCheck, FreshRecordWithoutCableGivesOutThenUnchanged) {
  ASSERT_EQ(hdmi_init(), 1);
  SOC_Image_Dec_HDMI_Reset();
  EXPECT_EQ(check(), SOC_IMAGE_HDMI_OUT);
  EXPECT_EQ(check(), SOC_IMAGE_HDMI_SAME);
  EXPECT_EQ(check(), SOC_IMAGE_HDMI_SAME);
  hdmi_deinit();
}

// Each sink in turn: the start gives 1 with the size of the mode the transmitter runs, later
// checks 3, the stop 2 and then 3. A 1080p sink that takes 50 Hz runs row 1 (format 18), one
// that does not row 0 (format 9); a DVI monitor gets its size too.
TEST(ImageHdmiCheck, EachSinkGivesItsModeSizeOnceAndTheStopOnce) {
  const struct {
    const char* sink;
    edid_bytes edid;
    int format, width, height;
  } sinks[] = {
      {"p50 sink", edid_tv_1080p(), 18, 1920, 1080},
      {"p60-only sink", edid_tv_1080p60(), 9, 1920, 1080},
      {"720p TV", edid_tv_720p(), 2, 1280, 720},
      {"DVI monitor", edid_dvi_monitor(), 2, 1280, 720},
  };
  ASSERT_EQ(hdmi_init(), 1);
  SOC_Image_Dec_HDMI_Reset();
  ASSERT_EQ(check(), SOC_IMAGE_HDMI_OUT);
  for (const auto& s : sinks) {
    SCOPED_TRACE(s.sink);
    edid_plug(s.edid);
    ASSERT_EQ(hdmi_transmitter_start(), 1);
    EXPECT_EQ(board_hdmi_get().format, s.format);
    int32_t w = 0, h = 0;
    EXPECT_EQ(check(&w, &h), SOC_IMAGE_HDMI_IN);
    EXPECT_EQ(w, s.width);
    EXPECT_EQ(h, s.height);
    EXPECT_EQ(check(), SOC_IMAGE_HDMI_SAME);
    hdmi_transmitter_stop();
    EXPECT_EQ(check(), SOC_IMAGE_HDMI_OUT);
    EXPECT_EQ(check(), SOC_IMAGE_HDMI_SAME);
  }
  hdmi_deinit();
}

board_lcdc_layer video_layer() {
  board_lcdc_state s{};
  board_lcdc_get(&s);
  return s.layers[0];
}

class ImageFrameSet : public ::testing::Test {
 protected:
  void SetUp() override { open_pool(); }
  void open_pool() {
    image_set_image_default_width(800);
    image_set_image_default_height(480);
    image_set_image_dec_default_width(800);
    image_set_image_dec_default_height(480);
    image_set_image_dec_scale_limit_height(480);
    ASSERT_EQ(soc_image_app_memory_init(), 0);
    ASSERT_EQ(soc_image_str_init(), 1);
    SOC_Image_Dec_Get()->state = SOC_IMAGE_IDLE;
  }
  void TearDown() override {
    soc_image_str_deinit();
    soc_image_app_memory_deinit();
    *SOC_Image_Dec_Get() = SOC_Image_Dec_Info{};
  }
  static void expect_frame(int32_t w, int32_t h) {
    EXPECT_EQ(image_get_image_default_width(), w);
    EXPECT_EQ(image_get_image_default_height(), h);
    EXPECT_EQ(image_get_image_dec_default_width(), w);
    EXPECT_EQ(image_get_image_dec_scale_limit_height(), h);
    const soc_image_block& dec = soc_image_app_get_memory_buffer_ptr()->dec;
    EXPECT_EQ(dec.width, w);
    EXPECT_EQ(dec.height, h);
    EXPECT_EQ(dec.size, uint32_t(w) * h * 2);
    const board_lcdc_layer layer = video_layer();
    EXPECT_EQ(layer.window[2], uint32_t(w));
    EXPECT_EQ(layer.window[3], uint32_t(h));
  }
};

// Type 1 moves everything to the HDMI size and drops the display buffers; type 0 comes back
// to the panel's 800 x 480 and switches the LCD controller on.
TEST_F(ImageFrameSet, MovesTheFrameToTheHdmiSizeAndBack) {
  soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_FIRST);
  soc_image_frame_set_info in{1, 0, 0, 1920, 1080, 0};
  SOC_Image_Dec_FrameSet_Process(&in);
  EXPECT_EQ(in.result, 1);
  expect_frame(1920, 1080);
  EXPECT_EQ(soc_image_app_get_valid_buffer(), SOC_IMAGE_BUF_NONE);

  soc_image_frame_set_info out{0, 0, 0, 0, 0, 0};
  SOC_Image_Dec_FrameSet_Process(&out);
  EXPECT_EQ(out.result, 1);
  expect_frame(800, 480);
  board_lcdc_state s{};
  board_lcdc_get(&s);
  EXPECT_EQ(s.controller_on, 1u);
}

// Refused: while a picture is being decoded, without a size, and where the pool cannot hold
// the size (the panel's frame then stands).
TEST_F(ImageFrameSet, RefusesWhileBusyWithoutASizeOrWithoutTheBuffer) {
  SOC_Image_Dec_Get()->state = SOC_IMAGE_SHOWING;
  soc_image_frame_set_info busy{1, 0, 0, 1920, 1080, 0};
  SOC_Image_Dec_FrameSet_Process(&busy);
  EXPECT_EQ(busy.result, 0);
  expect_frame(800, 480);

  SOC_Image_Dec_Get()->state = SOC_IMAGE_IDLE;
  soc_image_frame_set_info none{1, 0, 0, 0, 0, 0};
  SOC_Image_Dec_FrameSet_Process(&none);
  EXPECT_EQ(none.result, 0);
  expect_frame(800, 480);

  TearDown();
  ASSERT_EQ(board_mem_set_vcodec("0x40000000", "16"), 0);
  open_pool();
  soc_image_frame_set_info huge{1, 0, 0, 4000, 3000, 0};  // 24 MB on a 16 MB pool
  SOC_Image_Dec_FrameSet_Process(&huge);
  EXPECT_EQ(huge.result, 0);
  expect_frame(800, 480);
}

// The RGB565 word of the video layer at (x, y) for rows of width pixels.
uint16_t video_pixel(int x, int y, int width) {
  const int fd = open("/dev/fb0", O_RDONLY);
  if (fd < 0) return 0;
  const size_t length = size_t(width) * (y + 1) * 2;
  void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  uint16_t v = 0;
  if (map != MAP_FAILED) {
    v = static_cast<const uint16_t*>(map)[size_t(y) * width + x];
    munmap(map, length);
  }
  close(fd);
  return v;
}

uint32_t hd_square(int x, int y) { return x >= 880 && x < 1040 && y >= 460 && y < 620 ? 0xFFFFFF : 0; }

// With the redraw flag the frame set decodes the current picture again and shows it at the new
// size: at 1920 x 1080, then (the HDMI-set request on a fresh check without a cable) back at
// 800 x 480.
TEST(ImageFrameSetRedraw, ShowsTheCurrentPictureAgainAtTheNewSize) {
  const std::vector<uint8_t> jpeg = ik_test_jpeg(1920, 1080, false, hd_square);
  ASSERT_TRUE(test_write_file("/nand2/hd.jpg", std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  ASSERT_EQ(soc_timer_init(), 1);
  ASSERT_EQ(SOC_Image_Dec_Init(), 1);
  SOC_Image_Dec_Info* d = SOC_Image_Dec_Get();
  snprintf(d->path, sizeof d->path, "/nand2/hd.jpg");
  snprintf(d->name, sizeof d->name, "hd.jpg");
  d->codec = 1;

  soc_image_frame_set_info in{1, 0, 0, 1920, 1080, 1};
  SOC_Image_Dec_FrameSet_Process(&in);
  EXPECT_EQ(in.result, 1);
  EXPECT_EQ(d->dec_out_width, 1920);
  EXPECT_EQ(video_pixel(960, 540, 1920), 0xFFFF);
  EXPECT_EQ(video_pixel(960, 440, 1920), 0x0000);
  EXPECT_EQ(d->state, SOC_IMAGE_IDLE);

  SOC_Image_Dec_HDMI_Reset();  // a fresh check finds no cable: 2
  soc_image_hdmi_set_info set{0, 0, 0, 1};
  SOC_Image_Dec_HDMISet_Process(&set);
  EXPECT_EQ(set.result, 1);
  EXPECT_EQ(d->dec_out_width, 800);
  EXPECT_EQ(video_pixel(400, 240, 800), 0xFFFF);
  EXPECT_EQ(video_pixel(400, 180, 800), 0x0000);
  SOC_Image_Dec_Deinit();
  soc_timer_deinit();
}

}  // namespace
