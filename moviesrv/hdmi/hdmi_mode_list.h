// The HDMI modes the server offers, in order of preference.
#pragma once

#include <cstdint>

struct HdmiVideoModeItem {
  int32_t videoFormat;  // HDMIVideoFormat
  int32_t pixelAspectRatio;
  int32_t width;
  int32_t height;
  char name[32];
};
static_assert(sizeof(HdmiVideoModeItem) == 48);

// The modes in order of preference.
inline constexpr int HDMI_VIDEO_MODE_ROWS = 15;
extern const HdmiVideoModeItem gHdmiVideoModeList[HDMI_VIDEO_MODE_ROWS];
extern int gHdmiVideoModeListNum;
