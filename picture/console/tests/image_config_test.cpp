// The slide-show configuration record and the console's clock setters on the clock model
// (the setters' exits run in a child).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "board/board_ckc.h"
#include "image_config.h"
#include "image_console_ckc.h"
#include "sys/sys_ckc.h"

namespace {

TEST(ImageConfig, StartValuesSettersAndTheirLines) {
  Image_config* c = Image_Config_Structure_Init();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Image_Config_Structure_Get_ptr(), c);
  const int32_t start[] = {c->slide_work_flag, c->slide_transition, c->slide_effect,
                           c->track_random,    c->all_track_repeat, c->frame_mode};
  // In the order of start: only track_random, the fourth value, begins at 1.
  const int32_t expected[] = {0, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(start[i], expected[i]) << i;
  testing::internal::CaptureStdout();
  Image_Config_Structure_Set_FrameMode(3);
  Image_Config_Structure_Set_Slide_TrackRandomFlag(0);
  // The whole captured output is compared, so the two setters together may print just this one
  // line, trailing space included.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ConfigInfo->frame_mode \n");
  EXPECT_EQ(c->frame_mode, 3);
  EXPECT_EQ(Image_Config_Structure_Get_Slide_TrackRandomFlag(), 0);
  Image_Config_Structure_DeInit();
  EXPECT_EQ(Image_Config_Structure_Get_ptr(), nullptr);
  Image_Config_Structure_Set_Slide_EffectType(5);  // no record: nothing to write
  // With no record the getter answers 0, not the 5 just passed; c is not read after the DeInit.
  EXPECT_EQ(Image_Config_Structure_Get_Slide_EffectType(), 0);
}

TEST(ImageConsoleClock, SetsTheTablesValues) {
  // Items count from 0: 27 here and 59 below are the highest accepted, as the refusal cases turn
  // 28 and 60 away.
  image_console::bus_ckc_set(27);
  EXPECT_EQ(board_ckc_mbus_freq(), 250000);
  image_console::bus_ckc_set(0);
  EXPECT_EQ(board_ckc_mbus_freq(), 1600000);
  image_console::cpu_ckc_set(59);
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[59]);
}

TEST(ImageConsoleClockDeathTest, RefusalsEndTheProcessWithTheirMessage) {
  // In this style the child starts the test program afresh and runs up to the death statement,
  // instead of going on from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    void (*set)(int);
    int item;
    unsigned long fail;  // a request made to fail first, or 0
    const char* said;
  } cases[] = {
      {image_console::bus_ckc_set, 28, 0, "Enter BUS value \\(1 ~ 21\\)"},
      {image_console::bus_ckc_set, -1, 0, "Enter BUS value \\(1 ~ 21\\)"},
      {image_console::cpu_ckc_set, 60, 0, "Enter CPU value \\(1 ~ 60\\)"},
      {image_console::cpu_ckc_set, -1, 0, "Enter CPU value \\(1 ~ 60\\)"},
      {image_console::bus_ckc_set, 3, CKC_IOCTL_SET_MBUS, "ioctl_set_msg failed: -1"},
      {image_console::cpu_ckc_set, 3, CKC_IOCTL_GET_CPU, "ioctl error"},
  };
  for (const auto& c : cases) {
    // A death test matches only the child's stderr, so dup2 sends stdout there as well and a
    // message on either stream is found. The expected text is a regular expression, hence the
    // escaped brackets in the table. An exit status keeps eight bits, so exit(-1) reads as 255.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          if (c.fail) board_ckc_fail_next(c.fail);
          c.set(c.item);
        },
        testing::ExitedWithCode(255), c.said)
        << c.item;
  }
  // Item 1 is in range, so it is the refused open that ends the process here.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        board_ckc_fail_open(true);
        image_console::bus_ckc_set(1);
      },
      testing::ExitedWithCode(255), "Can't open device file : /dev/soc-ioctl-ckc");
}

}  // namespace
