// The picture console's command builders (UI thread -> main loop) and reply builders: 0, or -1
// when refused (the payload freed). No command waits.
#pragma once

#include <cstdint>

#include "soc_image_dec_records.h"

int SOC_Image_Dec_Play_CMD(const char* path, int32_t index, int32_t frame_mode);
// The list's next or previous item.
int SOC_Image_Dec_Next_CMD(int32_t frame_mode);
int SOC_Image_Dec_Previous_CMD(int32_t frame_mode);
int SOC_Image_Dec_Rotation_Clockwize_CMD(int32_t keep);
int SOC_Image_Dec_Rotation_CounterClockwize_CMD(int32_t keep);
int SOC_Image_Dec_Zoom_Out_CMD();  // towards 50 percent
int SOC_Image_Dec_Zoom_In_CMD();   // towards 200 percent
int SOC_Image_Dec_EffectOut_CMD();
int SOC_Image_Dec_Pan_CMD(int32_t x, int32_t y);
// The console's notifier of the engine (the viewer's image player has its own): a picture, a
// frame or an effect was decoded; the report carries the decode's serial, the slide transition
// and the slide timer's number set below (read on the engine's thread).
void SOC_Image_Dec_Console_NextFrame_CMD();
void SOC_Image_Dec_Set_Decode_Serial(int32_t serial);
void SOC_Image_Dec_Set_Slide_Transition(int32_t transition);
void SOC_Image_Dec_Set_Slide_Timer(int32_t timer);

// The stop chain: the indication (8) silences the engine, its reply sends the stop (7), whose
// reply sends the pending request (kind SOC_IMAGE_PENDING_*, request a heap block it takes; it
// is freed on every path).
int SOC_Image_Dec_StopInd_CMD(int32_t kind, void* request);
int SOC_Image_Dec_Stop_CMD(int32_t kind, void* request);
// The pending requests of play, next and previous: a heap block, or null without memory or for
// a path that does not fit.
soc_image_play_info* SOC_Image_Dec_New_Play_Request(const char* path, int32_t index, int32_t frame_mode);
soc_image_step_info* SOC_Image_Dec_New_Step_Request(int32_t frame_mode);
// The slide show on and off through the stop chain (kinds 4 and 5).
int SOC_Image_Dec_Slide_On_CMD(int32_t effect);
int SOC_Image_Dec_Slide_Off_CMD();
// The "hdmi" word: a frame set of the type and size after the stop (kind 6).
int SOC_Image_Dec_Set_HDMI_CMD(int32_t type, int32_t width, int32_t height);
int SOC_Image_Dec_HDMISet_CMD();
// A thumbnail of path (index 0) or of the list's item index, decoded into buffer at width x
// height (YUV 4:2:0).
int SOC_Image_Dec_Thumb_Play_CMD(const char* path, int32_t index, void* buffer, int32_t width, int32_t height);
// The slide show's step: the list's next picture with a transition (first: the show starts).
int SOC_Image_Dec_Slide_CMD(int32_t effect, int32_t first);
int SOC_Image_Dec_Exit_CMD();
int SOC_Image_Dec_Get_Info_CMD();
// Repeat mode 0 to 3 for the play list.
int SOC_Image_Dec_Playlist_Mode_CMD(int32_t mode);
