// The HDMI interface state, over the transmitter library's queries.
#include "hdmi_interface.h"

#include <cstdio>

#include "hdmi_api.h"
#include "hdmi_mode_list.h"
#include "soc_log.h"
#include "soc_output_gen.h"
#include "tc_lcdc.h"

namespace {

constexpr const char* conLcdDevice = "/dev/fb0";
constexpr uint32_t conDefaultWidth = 640, conDefaultHeight = 480;

// Run state at the previous and the current query: -1 not yet known, 0 stopped, 1 running.
int32_t g_prev_hdmi_state = -1;
int32_t g_curr_hdmi_state = -1;
HDMIVideoParameter video_prev;
int tvout_state = 0;
int hdmi_videofmt = 0;

const char* scan_name() { return hdmi_videofmt ? "Progressive" : "Interlaced"; }

// The size of a format from every mode row that has it (the last one wins); false when the
// format is not a mode of the list, which leaves the size as it was.
bool size_of_format(int format, uint32_t* width, uint32_t* height) {
  bool found = false;
  for (const HdmiVideoModeItem& row : gHdmiVideoModeList) {
    if (row.videoFormat != format) continue;
    *width = (uint32_t)row.width;
    *height = (uint32_t)row.height;
    soc_log_info("Hdmi Resolution[%dx%d] [%s]\n", row.width, row.height, scan_name());
    found = true;
  }
  return found;
}

// The first query while the transmitter runs: the size of the mode it was given, in HDMI and
// DVI mode alike (the renderer must fill the raster the transmitter sends); 640 x 480 when the
// mode cannot be read.
void cable_in(uint32_t* width, uint32_t* height) {
  soc_log_info("####### CABLE IN #######\n");
  HDMIVideoParameter video{};
  if (!HDMIGetVideoMode(&video)) {
    soc_log_info("Force Set!!\n");
    *width = conDefaultWidth;
    *height = conDefaultHeight;
  } else {
    if (video.mode == HDMI_MODE_HDMI) {
      HDMIAudioParameter audio{};
      if (!HDMIGetAudioMode(&audio)) soc_log_error("fail to get audio mode!!\n");
      size_of_format(video.resolution, width, height);
    } else if (video.resolution == v640x480p_60Hz || !size_of_format(video.resolution, width, height)) {
      *width = conDefaultWidth;
      *height = conDefaultHeight;
      soc_log_info("Default Setting[%dx%d] [%s]\n", conDefaultWidth, conDefaultHeight, scan_name());
    }
    video_prev = video;
  }
  tc_lcdc_set_lcdconoff(conLcdDevice, 0);
}

}  // namespace

void soc_init_hdmi_variables() { g_prev_hdmi_state = g_curr_hdmi_state = -1; }

int soc_get_hdmi_resolution(uint32_t* width, uint32_t* height) {
  if (tvout_state != 0) return 0;
  if (!HDMIGetRunStatus()) {
    g_curr_hdmi_state = 0;
    if (g_prev_hdmi_state != 0) {
      soc_log_info("####### CABLE OUT #######\n");
      tc_lcdc_set_lcdconoff(conLcdDevice, 1);
    }
    g_prev_hdmi_state = 0;
    return 0;
  }
  if (g_prev_hdmi_state == 1) {
    HDMIVideoParameter video{};
    if (HDMIGetVideoMode(&video) && video.resolution != video_prev.resolution) {
      size_of_format(video.resolution, width, height);
      video_prev.resolution = video.resolution;
    }
  } else {
    cable_in(width, height);
  }
  g_curr_hdmi_state = g_prev_hdmi_state = 1;
  return 1;
}

void tc_set_tvout_state(int state) {
  tvout_state = state;
  soc_output_changed();
}
int tc_get_tvout_state() { return tvout_state; }
void soc_set_hdmivideoformat(int progressive) { hdmi_videofmt = progressive; }
int soc_get_hdmivideoformat() { return hdmi_videofmt; }

void soc_set_hdmi_audiopath(int path, int channels) {
  soc_log_info("hdmi_set_spdif_audio %d\n", path);
  if (!HDMIGetRunStatus()) {
    soc_log_info("hdmi cable disconnent\n");
    return;
  }
  if (path == 0) {
    HDMISetAudioMute(1);
    return;
  }
  HDMISetAudioMute(0);
  bool pcm = path == 1;
  HDMIAudioParameter audio{pcm ? 0 : 1, 0, pcm ? 1 : 2, channels, 1, 0, {0, 0, pcm ? 0 : 2}};
  if (!HDMISetAudioMode(&audio)) soc_log_error("fail to set audio mode!!\n");
  hdmi_set_speakers_for(channels);
}
