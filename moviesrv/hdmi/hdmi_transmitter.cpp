// The HDMI transmitter's side of the output: start, the cable state the hot-plug thread
// reports, and the transmitter's part of the cable-in and cable-out transitions.
#include "hdmi_transmitter.h"

#include <cstdio>

#include "soc_log.h"

namespace {


// Kept between calls: hdmi_init fills both records, and each hdmi_transmitter_start then
// overwrites the mode, resolution and aspect ratio.
HDMIVideoParameter g_video;
HDMIAudioParameter g_audio;

}  // namespace

// Atomic because hdmi_callback stores it on the hot-plug thread while other threads read it.
std::atomic<int32_t> hpd_state{HPD_CABLE_OUT};
// The state last acted on. It is not atomic and the callback leaves it alone, so
// hdmi_is_need_action and hdmi_transmitter_stop should be called from the same thread.
int32_t hpd_prev_state = HPD_CABLE_OUT;
int hdmi_width = 0, hdmi_height = 0;

int hdmi_init() {
  g_video = {HDMI_MODE_HDMI, v1920x1080p_60Hz, HDMI_CS_RGB, HDMI_CD_24, 0, HDMI_ASPECT_16_9};
  g_audio = {0, 0, 1, 2, 1, 0, {0, 0, 2}};
  if (!HPDOpen()) {
    soc_log_error("HPDOpen() failed!\n");
    return 0;
  }
  // Must come before HPDStart, which refuses to run without a callback.
  if (!HPDSetCallback(hdmi_callback)) {
    soc_log_error("HPDSetCallback() failed!\n");
    return 0;
  }
  HPDStart();  // prints why when its thread cannot start
  if (!HDMIOpen()) {
    soc_log_error("fail to open hdmi!!\n");
    return 0;
  }
  // Left open on success, since hdmi_mode_row queries the EDID after VideoModeDetect has closed
  // its own open.
  if (!EDIDOpen()) {
    soc_log_error("fail to open edid!!\n");
    return 0;
  }
  soc_log_info("hdmi init done\n");
  return 1;
}

int hdmi_callback(int state) {
  soc_log_info("hpd call back!!! state = %d\n", state);
  if (state == HPD_CABLE_IN) {
    soc_log_info("state is HPD_CABLE_IN!!!\n");
    hpd_state = HPD_CABLE_IN;
  } else if (state == HPD_CABLE_OUT) {
    soc_log_info("state is HPD_CABLE_OUT!!!\n");
    hpd_state = HPD_CABLE_OUT;
  } else {
    soc_log_info("state is unknown!!!\n");
  }
  return 1;
}

// Reports a change once, as asking also records the state. A cable pulled and replugged between
// two calls goes unnoticed.
int hdmi_is_need_action() {
  int32_t state = hpd_state.load();
  if (state == hpd_prev_state) return 0;
  hpd_prev_state = state;
  return 1;
}

int hdmi_get_state() { return hpd_state.load(); }

namespace {

void set_audio() {
  soc_log_info(EDIDAudioModeSupport(&g_audio) ? "RX supports audio parameters\n" : "RX does not support audio parameters\n");
  if (!HDMISetAudioMode(&g_audio)) soc_log_error("fail to set audio mode!!\n");
  hdmi_set_speakers_for(g_audio.channelNum);
}

}  // namespace

// Powers up, settles HDMI or DVI, picks the mode, then starts the output. Only a failed power-up
// or HDMIStart returns 0; a failure to set video, pixel limit or audio is logged and the start
// goes on.
int hdmi_transmitter_start() {
  g_video.mode = HDMI_MODE_HDMI;  // each sink is asked afresh
  if (!HDMISetPowerControl(1)) {
    soc_log_error("HDMISetPowerControl() error!!\n");
    return 0;
  }
  if (!EDIDHDMIModeSupport(&g_video)) {
    soc_log_info("RX does not support HDMI mode.\n");
    g_video.mode = HDMI_MODE_DVI;
  }
  const HdmiVideoModeItem& mode = gHdmiVideoModeList[hdmi_mode_row(g_video)];
  g_video.resolution = mode.videoFormat;
  g_video.pixelAspectRatio = mode.pixelAspectRatio;
  hdmi_width = mode.width;
  hdmi_height = mode.height;
  soc_log_info("## Detected: %s [%dx%d]\n", mode.name, mode.width, mode.height);
  // The row was found with a DVI probe, so the complete record is checked again; a refusal drops
  // to DVI, which also skips set_audio below.
  if (!EDIDVideoModeSupport(&g_video)) g_video.mode = HDMI_MODE_DVI;
  if (!HDMISetHDMIMode(g_video.mode) || !HDMISetVideoMode(&g_video)) soc_log_error("fail to set video mode!!\n");
  if (!HDMISetPixelLimit(0)) soc_log_error("fail to set pixel limitation!!\n");
  if (g_video.mode == HDMI_MODE_HDMI) set_audio();
  if (!HDMIStart()) {
    soc_log_error("HDMIStart() error!!\n");
    return 0;
  }
  return 1;
}

void hdmi_transmitter_stop() {
  HDMIStop();
  EDIDReset();
  if (!HDMISetPowerControl(0)) soc_log_error("HDMISetPowerControl() error!!\n");
  // Makes a cable that is still plugged in count as a change, so the next hdmi_is_need_action
  // returns 1 and the output can be started again.
  hpd_prev_state = HPD_CABLE_OUT;
}

// Returns 1 even if the power-off fails, so the transmitter and the EDID reader are closed either
// way.
int hdmi_deinit() {
  if (!HDMISetPowerControl(0)) soc_log_error("HDMISetPowerControl() error!!\n");
  HDMIClose();
  EDIDClose();
  return 1;
}
