/*
 * Compares the HDMI transmitter's state with that of the last check and turns a difference into a
 * frame set. SOC_Image_Dec_HDMISet_Process runs the check and passes a start, mode change or stop
 * to SOC_Image_Dec_FrameSet_Process, which resizes the frame and marks the decoded picture as no
 * longer valid. The check's memory is g_hdmi, updated on every call, so a change is reported once
 * and the caller that gets it has to act on it.
 */
#include "soc_imageprocess_hdmi.h"

#include <cstdio>

#include "hdmi_api.h"
#include "hdmi_mode_list.h"
#include "lcdc_ctrl.h"
#include "soc_image_app_api.h"
#include "soc_image_app_effect.h"
#include "soc_image_omx_socdec.h"
#include "soc_imageprocess.h"
#include "sys/soc_image_util.h"

namespace {

constexpr int32_t conPanelWidth = 800, conPanelHeight = 480;
constexpr const char* conVideoLayer = "/dev/fb0";

struct hdmi_check {
  int32_t stored;  // the last result, 0 before the first
  int32_t current, previous;  // 1 while the transmitter runs
  HDMIVideoParameter video;   // the mode last seen
  int32_t width, height;      // its size
};

hdmi_check g_hdmi;

// Every row of the format gives the size (the rows of one format share it).
void look_up(int32_t format) {
  for (const HdmiVideoModeItem& row : gHdmiVideoModeList) {
    if (row.videoFormat != format) continue;
    g_hdmi.width = row.width;
    g_hdmi.height = row.height;
    printf("hdmi resolution[%dx%d]\n", row.width, row.height);
  }
}

// With the transmitter already running before, only a different resolution counts as a change; a
// mode that cannot be read counts as none.
int32_t running_result() {
  HDMIVideoParameter video{};
  if (g_hdmi.previous == 1) {
    if (!HDMIGetVideoMode(&video) || video.resolution == g_hdmi.video.resolution) return SOC_IMAGE_HDMI_SAME;
    look_up(video.resolution);
    g_hdmi.video.resolution = video.resolution;
    return SOC_IMAGE_HDMI_IN;
  }
  printf("####### CABLE IN #######\n");
  HDMIStart();
  // An unreadable mode still returns SOC_IMAGE_HDMI_IN, with the size last looked up; after a
  // reset that is 0x0, which the frame set refuses.
  if (HDMIGetVideoMode(&video)) {
    look_up(video.resolution);  // a DVI sink shows the same raster
    g_hdmi.video = video;
  }
  return SOC_IMAGE_HDMI_IN;
}

}  // namespace

void SOC_Image_Dec_HDMI_Reset() { g_hdmi = hdmi_check{}; }

int32_t SOC_Image_Dec_Get_hdmi_resolution(int32_t* width, int32_t* height) {
  printf("SOC_Image_Dec.hdmi_state_in : %d \n", g_hdmi.stored);
  int32_t result;
  if (HDMIGetRunStatus()) {
    printf("HDMIGetRunStatus_TRUE ");
    g_hdmi.current = 1;
    result = running_result();
  } else {
    printf("HDMIGetRunStatus_FALSE ");
    g_hdmi.current = 0;
    if (g_hdmi.previous == 1) {
      printf("####### CABLE OUT #######\n");
      result = SOC_IMAGE_HDMI_OUT;
    } else {
      result = g_hdmi.stored == 0 ? SOC_IMAGE_HDMI_OUT : SOC_IMAGE_HDMI_SAME;
    }
  }
  // Moved on only after running_result and the cable-out test, since both compare against the
  // earlier state.
  g_hdmi.previous = g_hdmi.current;
  *width = g_hdmi.width;
  *height = g_hdmi.height;
  g_hdmi.stored = result;
  printf("SOC_Image_Dec.hdmi_state_out : %d \n", result);
  return result;
}

void SOC_Image_Dec_HDMISet_Process(soc_image_hdmi_set_info* record) {
  int32_t w = 0, h = 0;
  const int32_t result = SOC_Image_Dec_Get_hdmi_resolution(&w, &h);
  const int32_t redraw = record && record->redraw ? 1 : 0;
  soc_image_frame_set_info set{};
  if (result == SOC_IMAGE_HDMI_IN) {
    printf("IMAGE_HDMI_GETSTATE_IN\n");
    set = {1, 0, 0, w, h, redraw};
    SOC_Image_Dec_FrameSet_Process(&set);
  } else if (result == SOC_IMAGE_HDMI_OUT) {
    printf("IMAGE_HDMI_GETSTATE_OUT\n");
    set = {0, 0, 0, 0, 0, redraw};
    SOC_Image_Dec_FrameSet_Process(&set);
  } else if (redraw && SOC_Image_Dec_Get()->state == SOC_IMAGE_IDLE &&
             soc_image_app_get_valid_buffer() == SOC_IMAGE_BUF_NONE &&
             SOC_Image_Dec_Redecode()) {
    // A play that came between a cable event and its stop was ended before it was shown.
    SOC_Image_Dec_Render();
  }
  if (record) record->result = 1;
}

void SOC_Image_Dec_FrameSet_Process(soc_image_frame_set_info* r) {
  // Set first, so each early return below reports failure with the frame untouched.
  r->result = 0;
  if (SOC_Image_Dec_Get()->state != SOC_IMAGE_IDLE) return;
  const bool hdmi = r->type == 1;
  const int32_t w = hdmi ? r->width : conPanelWidth, h = hdmi ? r->height : conPanelHeight;
  if (w <= 0 || h <= 0 || w > IMAGE_ENGINE_MAX_SIDE || h > IMAGE_ENGINE_MAX_SIDE) {
    printf("frame set: no size (%dx%d)\n", w, h);
    return;
  }
  image_set_image_frame_size(w, h);
  bool made = SOC_Image_Dec_Remake_Decoder_Buffer(w, h);
  // Example: if 1920x1080 is refused, the frame goes back to 800x480 and the steps below still run
  // for that size.
  if (!made && hdmi) {  // the pool cannot hold that size: the panel's frame stands
    printf("frame set: no decoder buffer at %dx%d\n", w, h);
    image_set_image_frame_size(conPanelWidth, conPanelHeight);
    SOC_Image_Dec_Remake_Decoder_Buffer(conPanelWidth, conPanelHeight);
  }
  // The old picture was decoded for the former frame; with no valid buffer,
  // SOC_Image_Dec_HDMI_Refresh knows it must decode again.
  soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_NONE);
  soc_image_app_effect_str_set_center_offset(0, 0);  // the view centred on the new frame
  tc_lcdc_set_fb_image_window(image_get_image_default_width(), image_get_image_default_height());
  soc_image_app_socdec_display_buffer_reset();
  if (r->redraw && SOC_Image_Dec_Redecode()) SOC_Image_Dec_Render();
  if (!hdmi) {
    printf("pFrameSet_Cmd->Type :Cable Out \n ");
    tc_lcdc_set_lcdconoff(conVideoLayer, 1);
  } else {
    printf("pFrameSet_Cmd->Type :Cable IN \n ");
  }
  // Tells of the first attempt only, so falling back to the panel's size still gives 0.
  r->result = made ? 1 : 0;
}

// The null record means no redraw, so a frame set made here does not decode; the one decode is
// done below, and rendering is left to the caller.
bool SOC_Image_Dec_HDMI_Refresh() {
  SOC_Image_Dec_HDMISet_Process(nullptr);
  if (soc_image_app_get_valid_buffer() != SOC_IMAGE_BUF_NONE) return true;
  return SOC_Image_Dec_Redecode();
}
