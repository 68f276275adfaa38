// The video engine as the console's process layer calls it: one table of the engine's client
// functions (Part of the server), so that tests run the layer on a recording engine.
#pragma once

#include <cstdint>

struct soc_video_engine {
  int (*set_filepath)(const char* path);  // its length, -1 when too long
  int (*open)(const char* path, uint32_t start_ms);
  int (*close)();
  int (*play)(uint32_t start_ms);
  int (*pause)(uint32_t ms);
  int (*seek)(int ms);
  void (*stop)();
  int (*scan)(float speed, int update_ms, int skip_frames);
  int (*step)(int frames);
  uint32_t (*current_time)();
  uint32_t (*total_time)();
  int (*seekable)();
  int (*no_audio)();
  int (*thumbnail)(const char* path, int ignored, int width, int height, uint16_t* out);
  uint32_t (*total_play_time)();
  // The frame-capture service: 1 when the picture was copied into buffer.
  uint32_t (*capture)(int height, int width, int one, int bytes_per_pixel, void* buffer);
  void (*start_measure)();
  void (*screen_size)();
  void (*tvout)(int mode);
  void (*destination)(int x, int y, int width, int height);
  int (*output_mode)(int mode);
  int (*dynamic_range)(int mode);
  void (*spdif)(int mode);
  int (*language)(int mode);
  int (*stream_info)(const char* path);
  int (*select_stream)(uint32_t type, uint32_t number, uint32_t word3, uint32_t word4);
  int (*change_stream)(uint32_t type, uint32_t number, uint32_t word3, uint32_t word4);
  void (*sleep_ms)(unsigned ms);  // the handlers' settling waits
};

// The running engine's table (the real engine unless a test set another).
const soc_video_engine& SOC_Video_Dec_Engine();
// null restores the real engine.
void SOC_Video_Dec_Set_Engine(const soc_video_engine* engine);
