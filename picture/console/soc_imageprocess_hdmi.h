// The picture console's output check: whether the HDMI transmitter runs and at which mode, and
// the frame set that moves the decoder buffer, the video layer's window and the view between
// the panel's 800 x 480 and the HDMI size.
#pragma once

#include <cstdint>

#include "soc_image_dec_records.h"

// HDMI check results.
enum : int32_t { SOC_IMAGE_HDMI_IN = 1, SOC_IMAGE_HDMI_OUT = 2, SOC_IMAGE_HDMI_SAME = 3 };

// Clears the stored result, the current and previous transmitter states and the remembered
// video record (a fresh check without a cable gives 2, later ones 3).
void SOC_Image_Dec_HDMI_Reset();
// 1 the transmitter started or changed its mode (width and height: the mode's size), 2 it
// stopped (or the first check finds none), 3 nothing changed.
int32_t SOC_Image_Dec_Get_hdmi_resolution(int32_t* width, int32_t* height);
// The check, then the frame set for 1 (HDMI size) or 2 (800 x 480); the record, when given,
// carries the redraw flag and gets result 1.
void SOC_Image_Dec_HDMISet_Process(soc_image_hdmi_set_info* record);
// Only while idle: the sizes, the decoder buffer made again, the video layer's window; with
// redraw the current picture decoded and shown again; the LCD on for type 0. Result 1; 0 when
// not idle, for a size of 0, or when the pool refuses the buffer (the panel's frame is kept).
void SOC_Image_Dec_FrameSet_Process(soc_image_frame_set_info* record);
// A view handler's check: the HDMI check, then the current picture decoded again when no
// display buffer holds it (a frame set drops them). False when that decode failed.
bool SOC_Image_Dec_HDMI_Refresh();
