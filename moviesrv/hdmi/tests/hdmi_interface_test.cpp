/*
 * Checks how the display path follows the transmitter: which picture size it reports, when the LCD
 * controller is on, and which requests an audio path causes. The fixture opens the device and
 * resets the remembered display state, and run() brings the transmitter up in a chosen mode. The
 * size query both answers and switches the controller, so its calls must stay in step with the
 * mode changes around them.
 */
#include <gtest/gtest.h>

#include "board/board_fb.h"
#include "board/board_hdmi.h"
#include "hdmi_api.h"
#include "hdmi_interface.h"
#include "hdmi_test_log.h"

namespace {

uint32_t controller_on() {
  board_lcdc_state s{};
  board_lcdc_get(&s);
  return s.controller_on;
}

struct HdmiInterface : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(HDMIOpen(), 1);
    soc_init_hdmi_variables();
  }
  // Starting comes last: until the transmitter runs, the size query returns 0 and leaves the LCD
  // controller on.
  void run(int mode, int format) {
    HDMIVideoParameter v{mode, format, HDMI_CS_RGB, HDMI_CD_24, 0, 1};
    ASSERT_EQ(HDMISetVideoMode(&v), 1);
    ASSERT_EQ(HDMISetHDMIMode(mode), 1);
    ASSERT_EQ(HDMIStart(), 1);
  }
};

}  // namespace

TEST_F(HdmiInterface, SizeFollowsTheRunningMode) {
  // Nonzero start values show that a query without a running transmitter leaves the caller's size
  // alone.
  uint32_t w = 1, h = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("####### CABLE OUT #######"), std::string::npos);
  EXPECT_EQ(controller_on(), 1u);
  EXPECT_EQ(w, 1u);

  run(HDMI_MODE_HDMI, v1280x720p_60Hz);
  EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 1);
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 720u);
  EXPECT_EQ(controller_on(), 0u);
  // Same format: the caller keeps its size.
  w = h = 7;
  EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 1);
  EXPECT_EQ(w, 7u);
  // A format outside the mode list keeps the size; format 1 matches two rows of 720 x 480.
  run(HDMI_MODE_HDMI, 5);
  EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 1);
  EXPECT_EQ(w, 7u);
  run(HDMI_MODE_HDMI, v720x480p_60Hz);
  EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 1);
  EXPECT_EQ(w, 720u);
  EXPECT_EQ(h, 480u);
  // TV-out keeps the picture off HDMI whatever the transmitter does.
  tc_set_tvout_state(1);
  EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 0);
  tc_set_tvout_state(0);
  HDMIStop();
  EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 0);
  EXPECT_EQ(controller_on(), 1u);
}

TEST_F(HdmiInterface, DviSinkUsesTheSizeOfItsFormat) {
  // Format 5 is outside the mode list. With nothing remembered, a DVI sink then gets 640 x 480,
  // whereas the HDMI run above kept the caller's size.
  struct { int format; uint32_t w, h; } cases[] = {{v1280x720p_60Hz, 1280, 720}, {v640x480p_60Hz, 640, 480},
                                                 {v1920x1080p_60Hz, 1920, 1080}, {5, 640, 480}};
  for (const auto& c : cases) {
    run(HDMI_MODE_DVI, c.format);
    soc_init_hdmi_variables();  // the display path opens anew
    uint32_t w = 0, h = 0;
    EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 1);
    EXPECT_EQ(w, c.w) << c.format;
    EXPECT_EQ(h, c.h) << c.format;
  }
}

TEST_F(HdmiInterface, AudioPath) {
  testing::internal::CaptureStdout();
  soc_set_hdmi_audiopath(1, 2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("hdmi cable disconnent"), std::string::npos);
  EXPECT_EQ(hdmi_log(), std::vector<std::string>{"80046809"});
  run(HDMI_MODE_HDMI, v1280x720p_60Hz);
  // Path 0 only has to end in the mute request. Two channels end without 4004680a, while six send
  // 11 with it and eight send 19.
  struct { int path, channels; std::vector<std::string> tail; } cases[] = {
      {0, 2, {"40016813 0"}},
      {1, 2, {"40046100 0", "40046809 2", "40046808 1", "00006808", "40046807 0"}},
      {1, 6, {"40046807 0", "4004680a 11"}},
      {2, 8, {"00006102", "40046106 1", "40046100 1", "40046809 8", "40046808 1", "00006808", "40046807 0",
              "4004680a 19"}},
  };
  for (const auto& c : cases) {
    hdmi_log_clear();
    soc_set_hdmi_audiopath(c.path, c.channels);
    std::vector<std::string> log = hdmi_log();
    // Must stop the test when the log is too short, since the next line steps back from its end by
    // the tail's length.
    ASSERT_GE(log.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - c.tail.size(), log.end()), c.tail) << c.path << " " << c.channels;
  }
}
