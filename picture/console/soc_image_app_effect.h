// The picture console's view bookkeeping: the effect record with its zoom level, rotation,
// pan and frame mode, the mode frame, and the size computation that gives the scaler its cut
// of the decoded picture and where it lands on the screen.
#pragma once

#include <cstdint>

struct soc_image_rect {
  int32_t width, height, left, top, right, bottom;
};

// The scaler's settings (plane offsets for YUV 4:2:0).
struct soc_image_scale_info {
  int32_t src_frame_width, src_frame_height;
  int32_t src_region_width, src_region_height;
  int32_t src_left, src_top;
  int32_t src_y, src_cb, src_cr;
  int32_t dst_left, dst_top;
  int32_t dst_region_width, dst_region_height;
  int32_t dst_frame_width, dst_frame_height;
  int32_t dst_y, dst_cb, dst_cr;
};
static_assert(sizeof(soc_image_scale_info) == 18 * 4);

struct soc_image_effect_info {
  int32_t zoom;    // 0-8, 4 = 100 percent: below enlarges (0 = 200), above shrinks (8 = 50)
  int32_t rotate;  // quarter turns 0-3
  int32_t move_x, move_y;  // requested pan, multiples of 32
  int32_t disp_width, disp_height;
  int32_t offset_x, offset_y;  // the working moves
  int32_t ratio_base, ratio_value;  // the picture is scaled by value / base
  int32_t image_width, image_height;
  int32_t dec_out_width, dec_out_height;
  int32_t frame_scaling;  // 1: the decoded picture is first scaled into the backup buffer
  int32_t mode_width, mode_height;
  int32_t frame_mode;  // 0 fit auto, 1 fit original, 2 fit screen, 3 fit width
  int32_t canvas_width, canvas_height;
  int32_t unused[2];
  soc_image_rect full;  // the whole scaled picture on the canvas
  soc_image_rect cut;   // the part shown: on the canvas, then in mode-frame coordinates
  int32_t out_frame_width, out_frame_height, out_width, out_height, out_left, out_top;
  soc_image_rect out_frame;
  int32_t center_x, center_y;
  int32_t total_x, total_y;
  int32_t limit_x, limit_y;
  soc_image_scale_info scale;
};
static_assert(sizeof(soc_image_effect_info) == 70 * 4);

enum : int32_t { SOC_IMAGE_ZOOM_MAX_IN = 0, SOC_IMAGE_ZOOM_NONE = 4, SOC_IMAGE_ZOOM_MAX_OUT = 8 };

// The record (made by soc_image_str_init, cleared with zoom 4; null before).
soc_image_effect_info* soc_image_app_get_image_str_ptr();
// 1, or 0 without memory.
int soc_image_str_init();
void soc_image_str_reset();
void soc_image_str_deinit();

// Level + 1 up to 8 (smaller): 1, or 0 at 8. Level - 1 down to 0 (larger): 1, or 0 at 0.
int soc_image_app_effect_str_set_zoom_in();
int soc_image_app_effect_str_set_zoom_out();
void soc_image_app_effect_str_set_zoom_none();
void soc_image_app_effect_str_set_rotate_clockwise();         // (index - 1) mod 4
void soc_image_app_effect_str_set_rotate_counterclockwise();  // (index + 1) mod 4
void soc_image_app_effect_str_set_rotate_none();
int32_t soc_image_app_effect_str_get_rotate_value();
// The requested move, its size rounded up to a multiple of 32 (the sign kept).
void soc_image_app_effect_str_set_move_x(int32_t v);
void soc_image_app_effect_str_set_move_y(int32_t v);
void soc_image_app_effect_str_set_out_width(int32_t w);
void soc_image_app_effect_str_set_out_height(int32_t h);
void soc_image_app_effect_str_set_dec_out_width(int32_t w, int32_t w2);
void soc_image_app_effect_str_set_dec_out_height(int32_t h);
void soc_image_app_effect_ser_set_frame_mode(int32_t mode);
void soc_image_app_effect_str_set_center_offset(int32_t x, int32_t y);

// The mode-frame size of the frame mode for the record's display and decoder sizes: the
// frame-scaling flag (1 when the decoded picture must first be scaled to it).
int soc_image_app_effect_set_mode_frame_value(int32_t* width, int32_t* height, int32_t rotation, int32_t zoom,
                                              int32_t frame_mode);
// The size computation over the record's mode frame: 1 when the view changed or was centred,
// 0 when a pan left it where it was (the edge).
int soc_image_app_effect_str_set_work(int32_t rotation, int32_t zoom, int32_t move_x, int32_t move_y, int32_t keep);
