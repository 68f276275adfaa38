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
// The console's notifier of the engine (the viewer's image player has its own): a picture, or
// a frame, was decoded.
void SOC_Image_Dec_Console_NextFrame_CMD();
// The slide show's step: the list's next picture with a transition (first: the show starts).
int SOC_Image_Dec_Slide_CMD(int32_t effect, int32_t first);
int SOC_Image_Dec_Exit_CMD();
int SOC_Image_Dec_Get_Info_CMD();
// Repeat mode 0 to 3 for the play list.
int SOC_Image_Dec_Playlist_Mode_CMD(int32_t mode);
