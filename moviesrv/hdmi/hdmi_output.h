// HDMI output control for the server's output switching: the transmitter's transitions
// (hdmi_transmitter.h) with the LCD controller switched over.
#pragma once

#include "hdmi_transmitter.h"

// 1 when the transmitter runs with the chosen mode; 0 when powering it or starting it failed
// (the LCD controller then stays on and no size is reported).
int hdmi_cable_in_function();
int hdmi_cable_out_function();

// Provided by the server: stores the HDMI output size in the status record.
void PlayerCS_HDMI_Resolution(int width, int height);
