// The HDMI transmitter's side of the output, shared by every program that drives it: starts
// HDMI handling once per process, keeps the cable state the hot-plug thread reports, and runs
// the transmitter's part of the cable-in and cable-out transitions (the caller switches its
// LCD controller).
#pragma once

#include <atomic>
#include <cstdint>

#include "hdmi_ddc.h"
#include "hdmi_mode_choice.h"
#include "hdmi_mode_list.h"

// Written by the hot-plug thread, read by the program's thread.
extern std::atomic<int32_t> hpd_state;
extern int32_t hpd_prev_state;
extern int hdmi_width, hdmi_height;  // the mode of the last start

int hdmi_init();
int hdmi_callback(int state);
int hdmi_is_need_action();
int hdmi_get_state();
// Powers the transmitter, sets the sink's mode (hdmi_mode_row), its audio in HDMI mode, and
// starts it: 1; 0 when powering it or starting it failed.
int hdmi_transmitter_start();
// Stops and powers the transmitter down; the cable counts as out.
void hdmi_transmitter_stop();
int hdmi_deinit();
