// The HDMI mode a sink gets: the first row of gHdmiVideoModeList its EDID accepts, with
// 1920x1080p 50 Hz preferred to 60 Hz only for a sink that accepts 50 Hz. Shared by every
// program that drives the HDMI output.
#pragma once

#include "hdmi_ddc.h"
#include "hdmi_mode_list.h"

// The first accepted row, or 14 (640x480p 60 Hz) when the EDID cannot be opened or accepts none.
int VideoModeDetect();
// The row for a sink with the record's mode, colour space and depth: VideoModeDetect's, row 0
// becoming row 1 when the sink accepts 1920x1080p 50 Hz (asked of the EDID reader, which the
// caller holds open, as hdmi_init leaves it).
int hdmi_mode_row(const HDMIVideoParameter& video);
