// HDMI output control: starts HDMI handling once per process, keeps the cable state the
// hot-plug thread reports, and carries out the cable-in and cable-out transitions for the
// server's output switching.
#pragma once

#include <atomic>
#include <cstdint>

#include "hdmi_ddc.h"

#include "hdmi_mode_choice.h"
#include "hdmi_mode_list.h"

// Written by the hot-plug thread, read by the server's thread.
extern std::atomic<int32_t> hpd_state;
extern int32_t hpd_prev_state;
extern int hdmi_width, hdmi_height;

int hdmi_init();
int hdmi_callback(int state);
int hdmi_is_need_action();
int hdmi_get_state();
// 1 when the transmitter runs with the chosen mode; 0 when powering it or starting it failed
// (the LCD controller then stays on and no size is reported).
int hdmi_cable_in_function();
int hdmi_cable_out_function();
int hdmi_deinit();

// Provided by the server: stores the HDMI output size in the status record.
void PlayerCS_HDMI_Resolution(int width, int height);
