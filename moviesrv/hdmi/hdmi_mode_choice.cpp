/*
 * Picks a mode by asking the EDID reader about each row of the list in order of preference, then
 * weighs 50 Hz against 60 Hz if the first row won.
 */
#include "hdmi_mode_choice.h"

#include "soc_log.h"

namespace {

constexpr int conDefaultRow = 14;  // 640x480p 60 Hz

}  // namespace

int VideoModeDetect() {
  // Mode, colour space and depth stay fixed during the walk; just format and aspect ratio change
  // from row to row.
  HDMIVideoParameter probe{HDMI_MODE_DVI, 0, HDMI_CS_RGB, HDMI_CD_24, 0, 0};
  gHdmiVideoModeListNum = HDMI_VIDEO_MODE_ROWS;
  if (!EDIDOpen()) {
    soc_log_error("Fail to Open EDID\n");
    EDIDClose();  // every open, a failed one too, has its close
    return conDefaultRow;
  }
  EDIDReset();
  for (int row = 0; row < gHdmiVideoModeListNum; ++row) {
    probe.resolution = gHdmiVideoModeList[row].videoFormat;
    probe.pixelAspectRatio = gHdmiVideoModeList[row].pixelAspectRatio;
    if (EDIDVideoModeSupport(&probe)) {
      EDIDClose();
      return row;
    }
  }
  EDIDClose();
  return conDefaultRow;
}

int hdmi_mode_row(const HDMIVideoParameter& video) {
  const int row = VideoModeDetect();
  // A result such as row 4 (1280x720p 60 Hz) is final, even if the sink also accepts 50 Hz.
  if (row != 0) return row;
  HDMIVideoParameter at50 = video;
  at50.resolution = gHdmiVideoModeList[1].videoFormat;
  at50.pixelAspectRatio = gHdmiVideoModeList[1].pixelAspectRatio;
  return EDIDVideoModeSupport(&at50) ? 1 : 0;
}
