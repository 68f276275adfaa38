/*
 * Turns zoom, rotation, pan and frame mode into the numbers a scaler needs: which part of the
 * source to read and where to write it. One heap record, g_effect, holds the state, and the
 * setters do nothing while it is null. The mode frame size must be in the record before
 * soc_image_app_effect_str_set_work runs; that call derives ratio, canvas, pan, rectangles and
 * scaler settings in this order, since later steps read what earlier ones stored. The pan total
 * survives between calls, so a result can depend on earlier moves.
 */
#include "soc_image_app_effect.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "sys/soc_image_util.h"
#include "sys/soc_mem.h"

namespace {

soc_image_effect_info* g_effect;

// Rounds up only for v of zero or more, because integer division truncates toward zero; move_of
// therefore rounds the magnitude and puts the sign back: 33 becomes 64, -1 becomes -32.
int32_t up(int32_t v, int32_t to) { return (v + to - 1) / to * to; }
int32_t down(int32_t v, int32_t to) { return v / to * to; }
// The product is formed in 64 bits so that it cannot overflow before the division. A base of zero
// or less gives 0 instead of a division by zero.
int32_t scaled(int32_t v, int32_t value, int32_t base) {
  return base > 0 ? static_cast<int32_t>(int64_t(v) * value / base) : 0;
}
int32_t move_of(int32_t v) { return v >= 0 ? up(v, 32) : -up(-v, 32); }

void finish(soc_image_rect* r) {
  r->right = r->left + r->width;
  r->bottom = r->top + r->height;
}

// Step 2: the scale of the zoom level.
void set_ratio(soc_image_effect_info* e, int32_t rotation, int32_t zoom, int32_t keep) {
  // A nonzero frame mode overrides the caller's keep, so a turned picture at level 4 stays 1:1
  // with its mode frame.
  if (e->frame_mode != 0) {
    printf("Set ratioKeepvalue by ModeSet \n");
    keep = 1;
  }
  const int32_t w = e->mode_width, h = e->mode_height;
  const bool turned = rotation == 1 || rotation == 3;
  switch (zoom) {
    case 0: e->ratio_base = w, e->ratio_value = 2 * w; break;
    case 1: e->ratio_base = w, e->ratio_value = w + 3 * (w >> 2); break;
    case 2: e->ratio_base = w, e->ratio_value = w + 2 * (w >> 2); break;
    case 3: e->ratio_base = w, e->ratio_value = w + (w >> 2); break;
    case 4:
      if (!turned) {
        e->ratio_base = w, e->ratio_value = w;
      } else if (keep) {
        printf("ratioKeepvalue_TRUE");
        e->ratio_base = h, e->ratio_value = h;
      } else {
        // Fits the mode width to the mode height: 1920x1080 gets the ratio 1080 / 1920 and so
        // scales to 1080x607.
        e->ratio_base = w, e->ratio_value = h;
      }
      break;
    default: {
      const int32_t s = turned ? h : w;
      const int32_t eighth = s >> 3, half = s >> 1;
      // Seven, six, five and four eighths of the side for levels 5 to 8: with s = 1920, level 5
      // gives 3 * 240 + 960 = 1680. The index is clamped so that no level can read outside the
      // table.
      const int32_t values[] = {3 * eighth + half, 2 * eighth + half, half + eighth, half};
      e->ratio_base = s;
      e->ratio_value = values[(zoom < 5 ? 5 : zoom > 8 ? 8 : zoom) - 5];
      break;
    }
  }
}

// Step 4: the pan, held to the picture.
int set_move_offset(soc_image_effect_info* e, int32_t rotation, int32_t zoom) {
  const int32_t before_x = e->total_x, before_y = e->total_y;
  if (zoom > SOC_IMAGE_ZOOM_NONE) {
    e->center_x = image_get_image_dec_default_width() / 2;
    e->center_y = image_get_image_dec_default_height() / 2;
    e->total_x = e->total_y = 0;
  } else {
    // The pan is applied before the picture is turned, so the requested move is mapped to the
    // unturned axes: (32, 0) becomes (-32, 0) at rotation 0 and (0, 32) at rotation 1.
    int32_t x = e->offset_x, y = e->offset_y;
    switch (rotation) {
      case 0: x = -x; break;
      case 1: std::swap(x, y); break;
      case 2: y = -y; break;
      case 3: {
        const int32_t t = x;
        x = -y;
        y = -t;
        break;
      }
      default: break;
    }
    // A centre of (0, 0) means the view is not placed yet: this call only centres it and drops the
    // requested move. Setting the centre offset to (0, 0) brings that state back.
    if (e->center_x == 0 && e->center_y == 0) {
      e->center_x = e->canvas_width / 2;
      e->center_y = e->canvas_height / 2;
      e->total_x = e->total_y = 0;
    } else {
      e->total_x += x;
      e->total_y += y;
      // Taking off 1 keeps the limit below half the scaled width even when that half is a multiple
      // of 32: 1920 gives 959 and then 928, not 960.
      const int32_t half = scaled(e->mode_width, e->ratio_value, e->ratio_base) / 2 - 1;
      e->limit_x = half > 0 ? down(half, 32) : 0;
      // The vertical limit is also held to the picture's own height, so a wide picture is
      // never panned off the screen (nor its cut past the decoded rows).
      const int32_t half_height = scaled(e->mode_height, e->ratio_value, e->ratio_base) / 2 - 1;
      e->limit_y = std::min(e->limit_x - 32, half_height > 0 ? down(half_height, 32) : 0);
      if (e->limit_y < 0) e->limit_y = 0;
      if (std::abs(e->total_x) > e->limit_x) e->total_x = e->total_x < 0 ? -e->limit_x : e->limit_x;
      if (std::abs(e->total_y) > e->limit_y) e->total_y = e->total_y < 0 ? -e->limit_y : e->limit_y;
    }
  }
  // From here the offsets hold the accumulated pan instead of this call's move; set_rectangles
  // depends on that.
  e->offset_x = e->total_x;
  e->offset_y = e->total_y;
  // A total of (0, 0) beforehand counts as a change even if it stays there, so 0 means that an
  // existing pan did not move.
  return (before_x == 0 && before_y == 0) || before_x != e->total_x || before_y != e->total_y ? 1 : 0;
}

void centre(soc_image_rect* r, int32_t canvas_w, int32_t canvas_h) {
  r->left = (canvas_w - r->width) / 2;
  r->top = (canvas_h - r->height) / 2;
  finish(r);
}

// Steps 5 to 9: the shown part of the picture and where it lands.
void set_rectangles(soc_image_effect_info* e, int32_t rotation) {
  // With display and mode frame 1920x1080, canvas 3840x2160, level 0 and no pan, full fills the
  // canvas, the frame sits at (960, 540), and the overlap ends as a source cut of 960x540 at (480,
  // 270).
  soc_image_rect& full = e->full;
  full.width = std::min(scaled(e->mode_width, e->ratio_value, e->ratio_base), e->canvas_width);
  full.height = std::min(scaled(e->mode_height, e->ratio_value, e->ratio_base), e->canvas_height);
  centre(&full, e->canvas_width, e->canvas_height);

  soc_image_rect& frame = e->out_frame;
  const bool turned = rotation == 1 || rotation == 3;
  // The frame has the orientation from before the turn, so quarter turns exchange its sides.
  frame.width = turned ? e->disp_height : e->disp_width;
  frame.height = turned ? e->disp_width : e->disp_height;
  centre(&frame, e->canvas_width, e->canvas_height);
  frame.left = std::max(frame.left + e->offset_x, 0);
  frame.top = std::max(frame.top + e->offset_y, 0);
  finish(&frame);

  soc_image_rect& cut = e->cut;
  cut.left = std::max(full.left, frame.left);
  cut.top = std::max(full.top, frame.top);
  cut.right = std::min(full.right, frame.right);
  cut.bottom = std::min(full.bottom, frame.bottom);
  // Without an overlap the difference is negative; 0 makes the cut empty.
  cut.width = std::max(cut.right - cut.left, 0);
  cut.height = std::max(cut.bottom - cut.top, 0);

  e->out_frame_width = frame.width;
  e->out_frame_height = frame.height;
  // Must be read before cut is converted below: these sizes are in output pixels, while cut ends
  // in mode-frame units.
  e->out_width = cut.width;
  e->out_height = cut.height;
  e->out_left = std::max(full.left - frame.left, 0);
  e->out_top = std::max(full.top - frame.top, 0);

  const int32_t cut_left = cut.left - full.left, cut_top = cut.top - full.top;
  // Swapping base and value undoes the zoom.
  cut.left = cut_left > 0 ? scaled(cut_left, e->ratio_base, e->ratio_value) : 0;
  cut.top = cut_top > 0 ? scaled(cut_top, e->ratio_base, e->ratio_value) : 0;
  cut.width = scaled(cut.width, e->ratio_base, e->ratio_value);
  cut.height = scaled(cut.height, e->ratio_base, e->ratio_value);
  finish(&cut);
}

// Steps 10 and 11: the scaler's settings, held inside both frames.
void set_scale_info(soc_image_effect_info* e) {
  soc_image_scale_info& s = e->scale;
  s.src_frame_width = e->mode_width;
  s.src_frame_height = e->mode_height;
  // Source values round down and destination values round up to the alignment; each region is then
  // limited to what its frame has left.
  s.src_left = std::min(down(e->cut.left, 2), s.src_frame_width);
  s.src_top = std::min(down(e->cut.top, 2), s.src_frame_height);
  s.src_region_width = std::min(down(e->cut.width, 32), std::max(s.src_frame_width - s.src_left, 0));
  s.src_region_height = std::min(down(e->cut.height, 2), std::max(s.src_frame_height - s.src_top, 0));
  s.dst_frame_width = e->out_frame_width;
  s.dst_frame_height = e->out_frame_height;
  s.dst_left = up(e->out_left, 2);
  s.dst_top = up(e->out_top, 2);
  s.dst_region_width = std::min(up(e->out_width, 16), std::max(s.dst_frame_width - s.dst_left, 0));
  s.dst_region_height = std::min(up(e->out_height, 2), std::max(s.dst_frame_height - s.dst_top, 0));
  // Chroma has half the rows at half the width, hence the / 4, and 8 samples for each 16 of luma.
  // For (480, 270) in a 1920-wide frame, luma starts at 518400 + 480 = 518880 and chroma at 240 +
  // 129600 = 129840.
  s.src_y = s.src_top * s.src_frame_width + down(s.src_left, 16);
  s.src_cb = s.src_cr = (s.src_left / 16) * 8 + s.src_top * s.src_frame_width / 4;
  s.dst_y = s.dst_top * s.dst_frame_width + up(s.dst_left, 16);
  s.dst_cb = s.dst_cr = ((s.dst_left + 15) / 16) * 8 + s.dst_top * s.dst_frame_width / 4;
}

}  // namespace

soc_image_effect_info* soc_image_app_get_image_str_ptr() { return g_effect; }

int soc_image_str_init() {
  // A repeated call keeps the existing record but still clears it.
  if (!g_effect) g_effect = static_cast<soc_image_effect_info*>(SOC_calloc(1, sizeof(soc_image_effect_info)));
  if (!g_effect) return 0;
  soc_image_str_reset();
  return 1;
}

void soc_image_str_reset() {
  if (!g_effect) return;
  *g_effect = soc_image_effect_info{};
  // Needed after the clearing, because level 0 is the largest enlargement, not a neutral value.
  g_effect->zoom = SOC_IMAGE_ZOOM_NONE;
}

void soc_image_str_deinit() {
  SOC_free(g_effect);
  g_effect = nullptr;
}

int soc_image_app_effect_str_set_zoom_in() {
  if (!g_effect || g_effect->zoom >= SOC_IMAGE_ZOOM_MAX_OUT) return 0;
  ++g_effect->zoom;
  return 1;
}

int soc_image_app_effect_str_set_zoom_out() {
  if (!g_effect || g_effect->zoom <= SOC_IMAGE_ZOOM_MAX_IN) return 0;
  --g_effect->zoom;
  return 1;
}

void soc_image_app_effect_str_set_zoom_none() {
  if (g_effect) g_effect->zoom = SOC_IMAGE_ZOOM_NONE;
}
void soc_image_app_effect_str_set_rotate_clockwise() {
  // Adding 3 steps back by one without a negative remainder: 0 becomes 3.
  if (g_effect) g_effect->rotate = (g_effect->rotate + 3) % 4;
}
void soc_image_app_effect_str_set_rotate_counterclockwise() {
  if (g_effect) g_effect->rotate = (g_effect->rotate + 1) % 4;
}
void soc_image_app_effect_str_set_rotate_none() {
  if (g_effect) g_effect->rotate = 0;
}
int32_t soc_image_app_effect_str_get_rotate_value() { return g_effect ? g_effect->rotate : 0; }
void soc_image_app_effect_str_set_move_x(int32_t v) {
  if (g_effect) g_effect->move_x = move_of(v);
}
void soc_image_app_effect_str_set_move_y(int32_t v) {
  if (g_effect) g_effect->move_y = move_of(v);
}
void soc_image_app_effect_str_set_out_width(int32_t w) {
  // Both widths are set together, which makes the canvas, their sum, twice the display width.
  if (g_effect) g_effect->disp_width = g_effect->image_width = w;
}
void soc_image_app_effect_str_set_out_height(int32_t h) {
  if (g_effect) g_effect->disp_height = g_effect->image_height = h;
}
void soc_image_app_effect_str_set_dec_out_width(int32_t w, int32_t) {
  if (g_effect) g_effect->dec_out_width = w;
}
void soc_image_app_effect_str_set_dec_out_height(int32_t h) {
  if (g_effect) g_effect->dec_out_height = h;
}
void soc_image_app_effect_ser_set_frame_mode(int32_t mode) {
  if (g_effect) g_effect->frame_mode = mode;
}
void soc_image_app_effect_str_set_center_offset(int32_t x, int32_t y) {
  if (!g_effect) return;
  g_effect->center_x = x;
  g_effect->center_y = y;
}

int soc_image_app_effect_set_mode_frame_value(int32_t* width, int32_t* height, int32_t rotation, int32_t,
                                              int32_t frame_mode) {
  const soc_image_effect_info* e = g_effect;
  if (!e) return 0;
  const bool turned = rotation == 1 || rotation == 3;
  const int32_t dw = e->disp_width, dh = e->disp_height, ow = e->dec_out_width, oh = e->dec_out_height;
  int scaling = 0;
  *width = ow;
  *height = oh;
  switch (frame_mode) {
    case 0: printf("PHOTO_DEC_DISPLAY_MODE_AUTOFIT "); break;
    case 1:
      if (!turned) printf("PHOTO_DEC_DISPLAY_MODE_ORGFIT ");
      break;
    case 2:
      if (!turned) printf("PHOTO_DEC_DISPLAY_MODE_SCREENFIT ");
      *width = turned ? dh : dw;
      *height = turned ? dw : dh;
      scaling = 1;
      break;
    // The picture's width fills the display width and the other side follows the aspect ratio:
    // 1920x1080 on a 1280-wide display gives 720, rounded up to 736. For quarter turns the mode
    // height takes the display width instead.
    case 3:
      if (ow <= 0 || oh <= 0) break;  // nothing decoded: the decoder's size stands
      if (!turned) printf("PHOTO_DEC_DISPLAY_MODE_WIDTHFIT ");
      *width = turned ? up(scaled(dw, ow, oh), 32) : dw;
      *height = turned ? dw : up(scaled(dw, oh, ow), 32);
      scaling = 1;
      break;
    default: break;
  }
  printf("pInd_mode->ModeFrameWidth\t:%d\n", *width);
  printf("pInd_mode->ModeFrameHeight\t:%d\n", *height);
  return scaling;
}

int soc_image_app_effect_str_set_work(int32_t rotation, int32_t zoom, int32_t move_x, int32_t move_y, int32_t keep) {
  soc_image_effect_info* e = g_effect;
  if (!e) return 0;
  // set_move_offset takes the move from these fields and overwrites them with the total, so they
  // are refilled on each call.
  e->offset_x = move_x;
  e->offset_y = move_y;
  set_ratio(e, rotation, zoom, keep);
  e->canvas_width = e->disp_width + e->image_width;
  e->canvas_height = e->disp_height + e->image_height;
  const int moved = set_move_offset(e, rotation, zoom);
  set_rectangles(e, rotation);
  set_scale_info(e);
  return moved;
}
