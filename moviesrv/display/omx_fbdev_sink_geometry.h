// Where a frame goes on the video layer: the source rectangle, the scaled size, the layer
// window, line offsets and plane addresses for a display mode. A pure function of the frame,
// the output and the zoom and pan state, so the rules can be checked case by case.
#pragma once

#include <cstdint>

inline constexpr uint32_t FB_DISPMODE_FIT = 2;
inline constexpr uint32_t FB_DISPMODE_FULL = 3;
inline constexpr uint32_t FB_DISPMODE_FILL = 4;
inline constexpr uint32_t FB_DISPMODE_ZOOM2 = 5;
inline constexpr uint32_t FB_DISPMODE_ZOOM3 = 6;
inline constexpr uint32_t FB_DISPMODE_ZOOM4 = 7;
inline constexpr uint32_t FB_DISPMODE_ZOOM9 = 8;
inline constexpr uint32_t FB_DISPMODE_PANSCAN = 9;

// Largest picture one display buffer holds (the buffers are 4 MiB apart).
inline constexpr uint64_t FB_DISPLAY_BUFFER_BYTES = 4u << 20;

// Zoom and pan state that lives from frame to frame.
struct fb_zoom_state {
  uint32_t zoom_scale;        // g_current_ZoomScale
  int32_t offset_h, offset_v; // g_current_offsetH, g_current_offsetV
  uint32_t calculated_w, calculated_h;
  uint32_t first_panscan_cmd;
};

struct fb_frame_in {
  uint32_t W, H;          // the decoded frame (its planes' stride)
  uint32_t Wi, Hi;        // the picture size given at open (0: not given)
  uint32_t OW, OH;        // the output
  uint32_t mode, zoom_scale, pan_direction;
  bool window_set;        // an output window is in force
  uint32_t window_x, window_y;
  bool interleaved;       // chroma as one interleaved CbCr plane (hardware frames)
  uint32_t y, cb, cr;     // planes of the frame
  uint32_t D;             // the display buffer
};

enum fb_draw_result {
  FB_DRAW = 0,
  FB_DRAW_WRONG_MODE = 1,   // a mode the renderer does not know
  FB_DRAW_NO_ZOOM = 2,      // pan-scan before any zoom mode
  FB_DRAW_EMPTY = 3,        // a side rounded to 0: nothing to scale
  FB_DRAW_TOO_LARGE = 4,    // more than one display buffer holds
};

struct fb_draw_plan {
  fb_draw_result result;
  bool small;
  uint32_t sw, sh, dw, dh;   // scale (sw x sh) of the moved source to (dw x dh) at D
  uint32_t y, cb, cr;        // moved source planes
  bool has_window, has_offsets;
  uint32_t window[4];        // request 27
  uint32_t offsets[2];       // request 26
  uint32_t planes[3];        // request 24
};

// Fills plan for this frame; updates the zoom and pan state as the renderer does every frame.
void fb_plan_frame(const fb_frame_in& in, fb_zoom_state* zoom, fb_draw_plan* plan);
