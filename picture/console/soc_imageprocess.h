// The picture console's main-loop side: the decoder record and the handlers that decode a
// picture into the decoder buffer and render the view of it onto the video layer.
#pragma once

#include <cstdint>

struct SOC_Message;

struct SOC_Image_Dec_Info {
  int32_t state;  // SOC_IMAGE_ENDED, _IDLE, _SHOWING
  int32_t codec;
  char name[1024];
  char path[2048];
  int32_t dec_out_width, dec_out_height;
  int32_t ratio_keep;
  int32_t frame_mode;
  int32_t slide_state;  // 1 while a slide show runs
  int32_t slide_effect;
  int32_t slide_transition;  // 0, 1, 2: 3, 5, 7 s per picture
  int32_t slide_timer;
};

SOC_Image_Dec_Info* SOC_Image_Dec_Get();
// The view of the decoded picture onto the video layer at the default image size.
void SOC_Image_Dec_Render();
// The current file decoded again into the decoder buffer, waited for on this thread; on
// success the decoder buffer is the valid one.
bool SOC_Image_Dec_Redecode();
// The decoder buffer made again for a w x h decode; a refused one leaves the default buffer in
// its place: false.
bool SOC_Image_Dec_Remake_Decoder_Buffer(int32_t w, int32_t h);
// The records, the pool and its buffers, the video layer (800 x 480): 1, or 0 when the pool
// or the engine cannot be had.
int SOC_Image_Dec_Init();
void SOC_Image_Dec_Deinit();
// A message of the picture module; consumes it.
void SOC_Image_Dec_Process(SOC_Message* message);
