// The TV's EDID: the bytes are what the sink answers on the DDC channel; the transmitter reads
// it whole and asks it every question the output control asks.
#include "board/board_hdmi.h"
#include "fuzz_support.h"
#include "hdmi_api.h"
#include "hdmi_ddc.h"

namespace {

constexpr HDMIVideoParameter conVideo[] = {
    {HDMI_MODE_HDMI, v1920x1080p_60Hz, HDMI_CS_RGB, HDMI_CD_24, 0, HDMI_ASPECT_16_9},
    {HDMI_MODE_HDMI, v1280x720p_60Hz, HDMI_CS_YCBCR444, HDMI_CD_30, 1, HDMI_ASPECT_16_9},
    {HDMI_MODE_HDMI, v720x480p_60Hz, HDMI_CS_YCBCR422, HDMI_CD_36, 2, HDMI_ASPECT_4_3},
    {HDMI_MODE_DVI, v640x480p_60Hz, HDMI_CS_RGB, HDMI_CD_24, 0, HDMI_ASPECT_4_3},
    {HDMI_MODE_HDMI, v1920x1080i_50Hz, HDMI_CS_YCBCR444, HDMI_CD_24, 3, HDMI_ASPECT_16_9},
    {HDMI_MODE_HDMI, 36, 7, 7, 9, 5},  // fields outside their ranges
};
constexpr HDMIAudioParameter conAudio[] = {
    {0, 0, 1, 2, 0, 0, {}}, {0, 0, 1, 8, 2, 2, {}}, {1, 0, 2, 6, 6, 1, {}}, {0, 0, 15, 0, 7, 7, {}}};

}  // namespace

int fuzz_edid(const uint8_t* data, size_t size) {
  fuzz_root_ensure();
  if (!fuzz_put_board_file("board/edid", data, size)) return 0;
  if (EDIDOpen() != 1) return 0;
  if (EDIDRead()) {
    EDIDInfo();
    for (const HDMIVideoParameter& v : conVideo) {
      EDIDHDMIModeSupport(&v);
      EDIDVideoModeSupport(&v);
    }
    for (const HDMIAudioParameter& a : conAudio) EDIDAudioModeSupport(&a);
    int address = 0;
    EDIDGetCECPhysicalAddress(&address);
  }
  EDIDClose();
  return 0;
}
