// HDMI switching of the server: the HDMI open and close commands and the idle tick's cable
// follow-up, over the HDMI output control, with the panel's steps around them (backlight, LCD
// power, GUI layers, the renderer's display mode).
#include "hdmi_output.h"
#include "player_cs.h"
#include "player_cs_log.h"
#include "zarnof/zarnof.h"

namespace {

constexpr int conLcdVolume = 100;  // digital volume level 0 on the LCD

// The part of cable out after the transmitter has stopped (or never started).
void cable_out_tail() {
  cs_store(g_pCS_VideoInfo->hdmi_cable_in, 0);
  PlayerCS_hdmi_cable_out_fbsinkmode();
  PlayerCS_EnableLCDPower(1);
  PlayerCS_EnableUI(0);
  PlayerCS_set_davc(conLcdVolume);
  PlayerCS_InsurePlaying();
  Sleep(300);
  PlayerCS_BacklightPowerOn();
  cs_store(g_pCS_VideoInfo->output, CS_OUTPUT_LCD);
}

void cable_in_sequence() {
  PlayerCS_BacklightPowerOff();
  PlayerCS_EnableLCDPower(0);
  PlayerCS_hdmi_cable_in_fbsinkmode();
  PlayerCS_EnableUI(0);
  PlayerCS_set_davc((int)cs_load(g_pCS_VideoInfo->user_volume));
  // A transmitter that did not start leaves the picture on the LCD.
  if (!hdmi_cable_in_function()) {
    cable_out_tail();
    return;
  }
  cs_store(g_pCS_VideoInfo->hdmi_cable_in, 1);
  PlayerCS_InsurePlaying();
  cs_store(g_pCS_VideoInfo->output, CS_OUTPUT_HDMI);
}

void cable_out_sequence() {
  hdmi_cable_out_function();
  cable_out_tail();
}

void follow_cable() {
  CS_LOG("hdmi detect \n");
  if (hdmi_get_state() == HPD_CABLE_IN) cable_in_sequence();
  else cable_out_sequence();
}

}  // namespace

void PlayerCS_hdmi_open() {
  if (!cs_load(g_pCS_VideoInfo->hdmi_lib_open)) {
    hdmi_init();
    cs_store(g_pCS_VideoInfo->hdmi_lib_open, 1);
  }
  if (hdmi_is_need_action()) follow_cable();
  cs_store(g_pCS_VideoInfo->hdmi_requested, 1);
}

void PlayerCS_hdmi_close() {
  if (cs_load(g_pCS_VideoInfo->hdmi_cable_in)) cable_out_sequence();
  cs_store(g_pCS_VideoInfo->hdmi_requested, 0);
}

void PlayerCS_hdmi_timer() {
  if (cs_load(g_pCS_VideoInfo->hdmi_requested) && hdmi_is_need_action()) follow_cable();
}

void PlayerCS_hdmi_release() {
  if (!g_pCS_VideoInfo || !cs_load(g_pCS_VideoInfo->hdmi_lib_open)) return;
  CS_LOG("hdmi_deinit \n");
  hdmi_deinit();
  cs_store(g_pCS_VideoInfo->hdmi_lib_open, 0);
}

void PlayerCS_HDMI_Resolution(int width, int height) {
  cs_store(g_pCS_VideoInfo->output_width, (uint32_t)width);
  cs_store(g_pCS_VideoInfo->output_height, (uint32_t)height);
}
