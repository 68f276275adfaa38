// HDMI output control: the transmitter's transitions with the LCD controller switched over.
#include "hdmi_output.h"

#include "tc_lcdc.h"

namespace {

constexpr const char* conLcdDevice = "/dev/fb0";

}  // namespace

int hdmi_cable_in_function() {
  if (!hdmi_transmitter_start()) return 0;
  tc_lcdc_set_lcdconoff(conLcdDevice, 0);
  PlayerCS_HDMI_Resolution(hdmi_width, hdmi_height);
  return 1;
}

int hdmi_cable_out_function() {
  hdmi_transmitter_stop();
  return tc_lcdc_set_lcdconoff(conLcdDevice, 1);
}
