// The decoder state record of the video process layer, shared by the server and the console
// front end, with its accessors and its initialisation at server start.
#pragma once

#include <cstdint>

struct SOC_Video_Dec {
  int32_t total_track;
  int32_t state;          // 0 ended, 1 opened, 2 stopped, 3 playing, 4 paused, 5 scanning
  int32_t codec;
  char name[1024];
  char path[4096];
  int32_t index;
  int32_t image_width;
  int32_t image_height;
  int32_t thumb_width;
  int32_t thumb_height;
  int32_t* thumb_time;    // the console's thumbnail positions (ms)
  int32_t thumb_request[3];
  int32_t thumb_num;
  int32_t ab_repeat;
  uint32_t point_a;       // ms
  uint32_t point_b;       // ms
  int32_t spdif_mode;
  void* thumb_buffer;
};

extern SOC_Video_Dec g_SOC_Video_Dec;

// Clears the GUI layers, clears the record, creates the first engine context; state 2.
void SOC_Video_Dec_Init();
// Clears the record and releases the engine context.
void SOC_Video_Dec_Deinit();

void SOC_Video_Dec_Set_State(int state);
int SOC_Video_Dec_Get_State();
void SOC_Video_Dec_Set_Codec(int codec);
int SOC_Video_Dec_Get_Codec();
char* SOC_Video_Dec_Get_Name();
char* SOC_Video_Dec_Get_Path();
void SOC_Video_Dec_Set_Index(int index);
int SOC_Video_Dec_Get_Index();
void SOC_Video_Dec_Set_Total_Track(int total);
int SOC_Video_Dec_Get_Total_Track();
void SOC_Video_Dec_Set_Image_Size(int width, int height);
void SOC_Video_Dec_Get_Image_Size(int* width, int* height);
void SOC_Video_Dec_Set_Thumb_Size(int width, int height);
void SOC_Video_Dec_Get_Thumb_Size(int* width, int* height);
void SOC_Video_Dec_Set_Thumb_Buffer(void* buffer);
void* SOC_Video_Dec_Get_Thumb_Buffer();
int32_t* SOC_Video_Dec_Get_Thumb_Time();
void SOC_Video_Dec_Set_Thumb_Num(int num);
int SOC_Video_Dec_Get_Thumb_Num();
void SOC_Video_Dec_Set_SpdifMode(int mode);
int SOC_Video_Dec_Get_SpdifMode();
void SOC_Video_Dec_Init_AB_Repeat();
