#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "board/board_fb.h"
#include "board/board_hdmi.h"
#include "board/board_knob.h"
#include "edid_builder.h"
#include "hdmi_interface.h"
#include "hdmi_output.h"
#include "hdmi_test_log.h"

namespace {

int g_reported_width = -1, g_reported_height = -1;

bool wait_state(int state) {
  for (int i = 0; i < 300 && hdmi_get_state() != state; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return hdmi_get_state() == state;
}

bool logged(const std::string& line) {
  std::vector<std::string> log = hdmi_log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

bool logged_code(const char* code) {
  std::vector<std::string> codes = hdmi_log_codes();
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

uint32_t controller_on() {
  board_lcdc_state s{};
  board_lcdc_get(&s);
  return s.controller_on;
}

}  // namespace

void PlayerCS_HDMI_Resolution(int width, int height) {
  g_reported_width = width;
  g_reported_height = height;
}

// One process plugs every sink in turn, as a device meets one television after another.
TEST(HdmiOutput, EachSinkGetsTheModeOfItsEdid) {
  struct { const char* sink; edid_bytes edid; int format, mode, width, height; } sinks[] = {
      {"1080p TV", edid_tv_1080p(), 18, 1, 1920, 1080},
      {"DVI monitor", edid_dvi_monitor(), 2, 0, 1280, 720},
      {"1080p60-only TV after a DVI sink", edid_tv_1080p60(), 9, 1, 1920, 1080},
      {"720p TV", edid_tv_720p(), 2, 1, 1280, 720},
      {"no EDID", {}, 0, 0, 640, 480},
  };
  ASSERT_EQ(hdmi_init(), 1);
  for (const auto& s : sinks) {
    SCOPED_TRACE(s.sink);
    edid_plug(s.edid);
    hdmi_log_clear();
    g_reported_width = g_reported_height = -1;
    board_hpd_set(HPD_CABLE_IN);
    ASSERT_TRUE(wait_state(HPD_CABLE_IN));
    EXPECT_EQ(hdmi_is_need_action(), 1);
    EXPECT_EQ(hdmi_is_need_action(), 0);
    ASSERT_EQ(hdmi_cable_in_function(), 1);
    EXPECT_TRUE(logged("4004681f 1"));
    EXPECT_TRUE(logged("40046802 " + std::to_string(s.mode)));
    EXPECT_TRUE(logged("40046815 " + std::to_string(s.format)));
    EXPECT_EQ(logged_code("00006102"), s.mode == 1);  // audio only in HDMI mode
    if (s.mode == 1) {
      EXPECT_TRUE(logged("40046103 2"));
    }
    EXPECT_FALSE(logged_code("4004680a"));  // two channels: no speaker allocation
    EXPECT_EQ(hdmi_log_codes().back(), "00006800");
    EXPECT_EQ(board_hdmi_get().running, 1);
    EXPECT_EQ(controller_on(), 0u);
    EXPECT_EQ(g_reported_width, s.width);
    EXPECT_EQ(g_reported_height, s.height);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(board_lcdc_canvas(BOARD_LCDC_HDMI, &w, &h));
    EXPECT_EQ(w, (uint32_t)s.width);
    EXPECT_EQ(h, (uint32_t)s.height);
    // The renderer draws at the size that was reported, DVI sinks included.
    w = h = 0;
    soc_init_hdmi_variables();
    EXPECT_EQ(soc_get_hdmi_resolution(&w, &h), 1);
    EXPECT_EQ(w, (uint32_t)s.width);
    EXPECT_EQ(h, (uint32_t)s.height);

    board_hpd_set(HPD_CABLE_OUT);
    ASSERT_TRUE(wait_state(HPD_CABLE_OUT));
    EXPECT_EQ(hdmi_is_need_action(), 1);
    hdmi_log_clear();
    hdmi_cable_out_function();
    EXPECT_EQ(hdmi_log_codes(), (std::vector<std::string>{"00006801", "4004681f"}));
    EXPECT_EQ(board_hdmi_get().power, 0);
    EXPECT_EQ(controller_on(), 1u);
    EXPECT_FALSE(board_lcdc_canvas(BOARD_LCDC_HDMI, &w, &h));
  }
  EXPECT_EQ(hdmi_deinit(), 1);
}

TEST(HdmiOutput, CableStillInAfterCloseIsActedOnAgain) {
  edid_plug(edid_tv_720p());
  board_hpd_set(HPD_CABLE_IN);  // in before HDMI handling starts
  ASSERT_EQ(hdmi_init(), 1);
  ASSERT_TRUE(wait_state(HPD_CABLE_IN));
  ASSERT_EQ(hdmi_is_need_action(), 1);
  ASSERT_EQ(hdmi_cable_in_function(), 1);
  hdmi_cable_out_function();  // HDMI close with the cable in
  EXPECT_EQ(hdmi_is_need_action(), 1);
  EXPECT_EQ(hdmi_get_state(), HPD_CABLE_IN);
  testing::internal::CaptureStdout();
  hdmi_callback(2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("state is unknown!!!"), std::string::npos);
  EXPECT_EQ(hdmi_get_state(), HPD_CABLE_IN);
}

TEST(HdmiOutput, FailedPowerOnOrStartLeavesTheLcd) {
  edid_plug(edid_tv_1080p());
  ASSERT_EQ(hdmi_init(), 1);
  for (const char* code : {"4004681f", "6800"}) {
    SCOPED_TRACE(code);
    board_knob_set("hdmi", "fail", code);
    hdmi_log_clear();
    g_reported_width = -1;
    EXPECT_EQ(hdmi_cable_in_function(), 0);
    EXPECT_EQ(controller_on(), 1u);
    EXPECT_EQ(g_reported_width, -1);
    EXPECT_EQ(board_hdmi_get().running, 0);
    // Nothing is programmed after a failed power-on.
    EXPECT_EQ(logged_code("40046815"), std::string(code) == "6800");
  }
  board_knob_clear("hdmi", "fail");
  // Without the transmitter at all, cable in fails the same way.
  HDMIClose();
  board_knob_set_on("hdmi", "missing", true);
  EXPECT_EQ(HDMIOpen(), 0);
  EXPECT_EQ(hdmi_cable_in_function(), 0);
  EXPECT_EQ(g_reported_width, -1);
}

// The shared mode rule on its own, for a record in HDMI mode and one in DVI mode: row 1
// (1080p 50 Hz) only where the sink takes it, row 0 kept for a p60-only sink, the first
// accepted row for others and row 14 without an EDID.
TEST(HdmiModeRow, FiftyHertzOnlyForASinkThatTakesIt) {
  const struct {
    const char* sink;
    edid_bytes edid;
    int row;
  } sinks[] = {{"p50 sink", edid_tv_1080p(), 1},
               {"p60-only sink", edid_tv_1080p60(), 0},
               {"720p TV", edid_tv_720p(), 4},
               {"no EDID", {}, 14}};
  ASSERT_TRUE(EDIDOpen());  // as hdmi_init leaves it
  for (const int mode : {HDMI_MODE_HDMI, HDMI_MODE_DVI}) {
    const HDMIVideoParameter video{mode, v1920x1080p_60Hz, HDMI_CS_RGB, HDMI_CD_24, 0, HDMI_ASPECT_16_9};
    for (const auto& s : sinks) {
      SCOPED_TRACE(std::string(s.sink) + (mode == HDMI_MODE_HDMI ? " hdmi" : " dvi"));
      edid_plug(s.edid);
      EXPECT_EQ(hdmi_mode_row(video), s.row);
    }
  }
  EDIDClose();
}
