// HDMI switching of the server process: the sink's EDID decides the mode, the cable decides
// the output.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "board/board.h"
#include "board/board_fb.h"
#include "board/board_hdmi.h"
#include "board/board_knob.h"
#include "cs_front_end.h"
#include "edid_builder.h"
#include "test_support.h"

namespace {

constexpr int conPollMs = 2;  // the unplug is timed against conCableMs

uint32_t controller_on() {
  board_lcdc_state s{};
  board_lcdc_get(&s);
  return s.controller_on;
}

// Time for the hot-plug thread to see the cable and one idle tick (200 ms), with room for a
// loaded machine.
constexpr int conCableMs = 1500;

}  // namespace

TEST(PlayerCsHdmi, CableDecidesTheOutputAndTheEdidTheSize) {
  edid_plug(edid_tv_720p());
  board_hpd_set(1);
  CsFrontEnd fe;
  fe.start(std::string(board_root()) + "/moviesrv.log");
  CS_VideoInfo& info = fe.info();
  ASSERT_EQ(fe.post(CS_CMD_HDMI_OPEN, 0, nullptr, 10000), CS_EXE_DONE);
  EXPECT_EQ(cs_load(info.hdmi_lib_open), 1u);
  EXPECT_EQ(cs_load(info.hdmi_requested), 1u);
  ASSERT_TRUE(test_within(conCableMs, [&] { return cs_load(info.output) == CS_OUTPUT_HDMI; }, conPollMs)) << fe.log();
  EXPECT_EQ(cs_load(info.hdmi_cable_in), 1u);
  EXPECT_EQ(cs_load(info.output_width), 1280u);
  EXPECT_EQ(cs_load(info.output_height), 720u);
  EXPECT_EQ(controller_on(), 0u);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(board_lcdc_canvas(BOARD_LCDC_HDMI, &w, &h));
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 720u);

  // Unplugged: back to the LCD on the next idle tick.
  auto out = std::chrono::steady_clock::now();
  board_hpd_set(0);
  ASSERT_TRUE(test_within(conCableMs, [&] { return cs_load(info.output) == CS_OUTPUT_LCD; }, conPollMs));
  EXPECT_LT(std::chrono::steady_clock::now() - out, std::chrono::milliseconds(conCableMs));
  EXPECT_EQ(cs_load(info.hdmi_cable_in), 0u);
  EXPECT_EQ(controller_on(), 1u);
  EXPECT_FALSE(board_lcdc_canvas(BOARD_LCDC_HDMI, &w, &h));

  // Another television on the same cable.
  edid_plug(edid_tv_1080p());
  board_hpd_set(1);
  ASSERT_TRUE(test_within(conCableMs, [&] { return cs_load(info.output) == CS_OUTPUT_HDMI; }, conPollMs));
  EXPECT_EQ(cs_load(info.output_width), 1920u);
  EXPECT_EQ(cs_load(info.output_height), 1080u);

  ASSERT_EQ(fe.post(CS_CMD_HDMI_CLOSE), CS_EXE_DONE);
  EXPECT_EQ(cs_load(info.output), CS_OUTPUT_LCD);
  EXPECT_EQ(cs_load(info.hdmi_cable_in), 0u);
  EXPECT_EQ(cs_load(info.hdmi_requested), 0u);
  EXPECT_EQ(controller_on(), 1u);
  // Open again with the cable still in: HDMI again.
  ASSERT_EQ(fe.post(CS_CMD_HDMI_OPEN, 0, nullptr, 10000), CS_EXE_DONE);
  ASSERT_TRUE(test_within(conCableMs, [&] { return cs_load(info.output) == CS_OUTPUT_HDMI; }, conPollMs));

  ASSERT_EQ(fe.post(CS_CMD_EXIT), CS_EXE_DONE);
  EXPECT_EQ(fe.reap(), 0);
  EXPECT_EQ(cs_load(info.hdmi_lib_open), 0u);
  EXPECT_NE(fe.log().find("hdmi_deinit"), std::string::npos);
}

TEST(PlayerCsHdmi, TransmitterThatCannotPowerOnKeepsTheLcd) {
  edid_plug(edid_tv_1080p());
  board_hpd_set(1);
  board_knob_set("hdmi", "fail", "4004681f");
  CsFrontEnd fe;
  fe.start(std::string(board_root()) + "/moviesrv.log");
  ASSERT_EQ(fe.post(CS_CMD_HDMI_OPEN, 0, nullptr, 10000), CS_EXE_DONE);
  ASSERT_TRUE(test_within(
      conCableMs, [&] { return fe.log().find("HDMISetPowerControl() error!!") != std::string::npos; }, conPollMs));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(cs_load(fe.info().output), CS_OUTPUT_LCD);
  EXPECT_EQ(cs_load(fe.info().hdmi_cable_in), 0u);
  EXPECT_EQ(cs_load(fe.info().output_width), 0u);
  EXPECT_EQ(controller_on(), 1u);
}
