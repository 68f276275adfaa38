// The video engine as the server sees it: one process-wide context per play and the calls the
// server makes on it. Results are 0 or a 32-bit error code.
#pragma once

#include <cstdint>

inline constexpr uint32_t SOC_VIDEO_ERROR_CONTAINER = 0x90001000;    // container not supported
inline constexpr uint32_t SOC_VIDEO_ERROR_NOT_ALLOWED = 0x90001013;  // not in this application state
inline constexpr int SOC_VIDEO_PATH_SIZE = 1024;

// The engine context (one allocation, zero at creation).
struct OMX_Video_Dec_AppPriv {
  uint32_t total_time;     // ms
  uint32_t current_time;   // ms
  int32_t graph_state;     // 0 none, 1 Loaded, 2 Idle, 3 Executing, 4 Pause
  int32_t display_mode;    // renderer display mode last sent; 2 at creation
  char path[SOC_VIDEO_PATH_SIZE];
  int32_t video_codec;     // -3 before a probe
  int32_t audio_codec;     // -4 before a probe
  uint32_t width;          // picture
  uint32_t height;
  int32_t app_state;       // 0 closed
  int32_t seekable;
};

// The process-wide context; null while none exists.
extern OMX_Video_Dec_AppPriv* g_pOMX_Video_Dec_AppPriv;

// Releases the current context (closing an open graph first) and creates a fresh one; 0, or
// an error code with the pointer left null.
int soc_video_omx_socdec_initialize();
void soc_video_omx_socdec_deinitialize();
// The path's length, or -1 when it has SOC_VIDEO_PATH_SIZE bytes or more.
int soc_video_omx_socdec_set_filepath(const char* path);
int soc_video_omx_socdec_play(uint32_t start_ms);
int soc_video_omx_socdec_stop();
int soc_video_omx_socdec_pause(uint32_t ms);
int soc_video_omx_socdec_seek(int ms);
// 0 after tearing an open graph down, 1 when already closed.
int soc_video_omx_socdec_close();
int soc_video_omx_socdec_get_is_seekable();
uint32_t soc_video_omx_socdec_get_current_time();
uint32_t soc_video_omx_socdec_get_total_time();
