// The drawing rules of the video renderer by display mode.
#include "omx_fbdev_sink_geometry.h"
#include "soc_log.h"

#include <cstdio>

namespace {

// Turns a frame, an output size and a display mode into a drawing plan: source rectangle, scaled
// size, layer window, line offsets and plane addresses. fb_plan_frame first tries the
// small-picture rule, which overrides the mode, and otherwise branches by mode, with the helpers
// filling in parts of the plan. The zoom modes store their scale and centred offsets in
// fb_zoom_state, and pan-scan later moves from there, so a zoom frame must come first. Sizes are
// checked at the end, before the caller may draw.
uint32_t down16(uint32_t v) { return v & ~15u; }

void set4(uint32_t* out, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  out[0] = a, out[1] = b, out[2] = c, out[3] = d;
}

// The padded window: the scaled picture less the decoder's extra columns and rows, centred.
// Each product is computed in single precision (ratio first) and truncated.
uint32_t less_padding(uint32_t out, uint32_t pad, uint32_t out_side, uint32_t src_side) {
  float ratio = (float)out_side / (float)src_side;
  float product = (float)pad * ratio;
  float v = (float)out - product;
  // A negative float must not be converted to unsigned, hence the test. With out 1080, pad 8 and
  // sides 1080 and 1088, the product is about 7.94 and the result 1072.
  return v <= 0 ? 0 : (uint32_t)v;
}

void centred_window(fb_draw_plan* p, uint32_t OW, uint32_t OH, uint32_t w, uint32_t h) {
  p->has_window = true;
  // The window must not be larger than the output, or the unsigned differences wrap. A 960 x 720
  // window on 1280 x 720 starts at (160, 0).
  set4(p->window, (OW - w) >> 1, (OH - h) >> 1, w, h);
}

void offsets(fb_draw_plan* p, uint32_t width) {
  p->has_offsets = true;
  // The width is that of the scaled picture, not of the window: a padded window may show only part
  // of a line, yet the next line starts after the whole one.
  p->offsets[0] = 2 * width;
  p->offsets[1] = width;
}

// Moves the planes by (h, v) pixels of the frame: chroma by the frame's layout.
void move(const fb_frame_in& in, fb_draw_plan* p, uint32_t h, uint32_t v) {
  if (in.interleaved) h &= ~1u;  // an odd column would swap Cb and Cr
  p->y = in.y + in.W * v + h;
  // With W 1920, h 101 and v 51, an interleaved frame uses h 100 and moves luma by 98020 and
  // chroma by 48100. With separate planes h stays 101 and chroma moves by 24050.
  uint32_t c = in.interleaved ? in.W * (v / 2) + h : (in.W / 2) * (v / 2) + h / 2;
  p->cb = in.cb + c;
  p->cr = in.cr + c;
}

// The zoom rectangle for scale z; false for a scale the renderer does not know.
bool zoom_rect(uint32_t W, uint32_t H, uint32_t z, uint32_t* zw, uint32_t* zh) {
  // The scale counts area, so each side is divided by its square root: for 2, a frame of 1920 x
  // 1080 gives 1357 x 763, rounded down to 1344 x 752.
  switch (z) {
    case 2: case 3: {
      float s = z == 2 ? 1.414f : 1.732f;
      *zw = down16((uint32_t)((double)W / (double)s));
      *zh = down16((uint32_t)((double)H / (double)s));
      return true;
    }
    case 4: *zw = down16(W / 2), *zh = down16(H / 2); return true;
    case 9: *zw = down16(W / 3), *zh = down16(H / 3); return true;
    default:
      // The whole frame is returned, so a zoom mode with such a scale shows the picture unzoomed.
      soc_log_info("--Invalid Scale Value--\n");
      *zw = W, *zh = H;
      return false;
  }
}

bool known_zoom(uint32_t z) { return z == 2 || z == 3 || z == 4 || z == 9; }

void pan_step(const fb_frame_in& in, fb_zoom_state* z) {
  uint32_t zw, zh;
  zoom_rect(in.W, in.H, z->zoom_scale, &zw, &zh);
  // Steps are a fifth of the centred offset plus a small constant, and the results are held
  // between 0 and the largest offset. At scale 4 and W 1920, cH is 480 and maxH 960, so one step
  // goes 96 left or 97 right.
  int32_t cH = (int32_t)(in.W - zw) / 2, cV = (int32_t)(in.H - zh) / 2;
  int32_t maxH = (int32_t)(in.W - zw), maxV = (int32_t)(in.H - zh);
  switch (in.pan_direction) {
    case 0: z->offset_v = z->offset_v - cV / 5 - 2; if (z->offset_v < 0) z->offset_v = 0; break;
    case 1: z->offset_v = z->offset_v + cV / 5 + 2; if (z->offset_v > maxV) z->offset_v = maxV; break;
    case 2: z->offset_h = z->offset_h - cH / 5; if (z->offset_h < 0) z->offset_h = 0; break;
    case 3: z->offset_h = z->offset_h + cH / 5 + 1; if (z->offset_h > maxH) z->offset_h = maxH; break;
    default: z->offset_h = cH, z->offset_v = cV; break;
  }
  z->calculated_w = zw;
  z->calculated_h = zh;
  // Clearing the flag makes one command move one step; later frames reuse the stored rectangle
  // until it is set again.
  z->first_panscan_cmd = 0;
}

void source_is_whole(const fb_frame_in& in, fb_draw_plan* p) {
  p->sw = in.W, p->sh = in.H;
  p->y = in.y, p->cb = in.cb, p->cr = in.cr;
}

void planes_of_three(fb_draw_plan* p, uint32_t D, uint32_t w, uint32_t h) {
  p->planes[0] = D;
  // For 1280 x 720, Cb starts at D + 921600 and Cr at D + 1382400. The three planes take 2 * w * h
  // bytes, the amount the final size check uses.
  p->planes[1] = D + w * h;
  p->planes[2] = D + w * h + w * h / 2;
}

}  // namespace

void fb_plan_frame(const fb_frame_in& in, fb_zoom_state* zoom, fb_draw_plan* p) {
  *p = fb_draw_plan{};
  const uint32_t W = in.W, H = in.H, OW = in.OW, OH = in.OH, D = in.D;
  bool padded = (in.Hi && H > in.Hi) || (in.Wi && W > in.Wi);
  // Padding is what the decoder added beyond the picture size: 1088 rows for a picture of 1080
  // give dH 8. A size not given counts as no padding.
  uint32_t dW = in.Wi && W > in.Wi ? W - in.Wi : 0, dH = in.Hi && H > in.Hi ? H - in.Hi : 0;
  // The small-picture rule only where three times the width and twice the height fit.
  p->small = (W < OW / 4 || H < OH / 4) && 3 * W <= OW && 2 * H <= OH;
  p->planes[0] = D;

  if (p->small) {
    source_is_whole(in, p);
    p->dw = 3 * W, p->dh = 2 * H;
    p->planes[1] = D + 6 * W * H;
    p->planes[2] = D + 6 * W * H + 3 * W * H;
    if (padded) {
      // Padding is scaled like the picture, so each extra column takes 3 off the window and each
      // extra row takes 2.
      centred_window(p, OW, OH, 3 * W - 3 * dW, 2 * H - 2 * dH);
      offsets(p, 3 * W);
    } else {
      centred_window(p, OW, OH, 3 * W, 2 * H);
    }
  } else {
    switch (in.mode) {
      case FB_DISPMODE_FULL:
        source_is_whole(in, p);
        p->dw = OW, p->dh = OH;
        planes_of_three(p, D, OW, OH);
        // A configured window keeps its place and full size; padding then affects the line offsets
        // only.
        if (in.window_set) {
          p->has_window = true;
          set4(p->window, in.window_x, in.window_y, OW, OH);
          if (padded) offsets(p, OW);
        } else if (padded) {
          centred_window(p, OW, OH, less_padding(OW, dW, OW, W), less_padding(OH, dH, OH, H));
          offsets(p, OW);
        } else {
          p->has_window = true;
          set4(p->window, 0, 0, OW, OH);
        }
        break;
      case FB_DISPMODE_FIT: {
        source_is_whole(in, p);
        uint32_t w, h, x, y;
        // The wider shape takes the full output width, the other the full height. A 1920 x 800
        // frame on 1280 x 720 gives h 533, rounded down to 528, and y 96.
        if (H && OH && (float)W / (float)H > (float)OW / (float)OH) {
          w = OW, h = down16(H * OW / W), x = 0, y = (uint32_t)((int32_t)(OH - h) / 2);
        } else {
          h = OH, w = H ? down16(W * OH / H) : 0, x = (OW - w) / 2, y = 0;
        }
        p->dw = w, p->dh = h;
        planes_of_three(p, D, w, h);
        if (padded) {
          centred_window(p, OW, OH, less_padding(w, dW, w, W), less_padding(h, dH, h, H));
          offsets(p, w);
        } else {
          p->has_window = true;
          set4(p->window, x, y, w, h);
        }
        break;
      }
      case FB_DISPMODE_FILL: {
        uint32_t sw, sh, x0, y0;
        // The reverse of the fit: the source is cut to the output's shape. A 1920 x 800 frame on
        // 1280 x 720 keeps all rows and 1408 of its columns, starting at column 256.
        if (H && OH && (float)W / (float)H > (float)OW / (float)OH) {
          sh = H, sw = down16(H * OW / OH), x0 = (W > sw ? W - sw : sw - W) / 2, y0 = 0;
        } else {
          sw = W, sh = OW ? down16(W * OH / OW) : 0, y0 = (H > sh ? H - sh : sh - H) / 2, x0 = 0;
        }
        if (sw > W) sw = W;  // the source rectangle stays inside the frame
        if (sh > H) sh = H;
        p->sw = sw, p->sh = sh, p->dw = OW, p->dh = OH;
        move(in, p, x0, y0);
        if (padded) {
          centred_window(p, OW, OH, sw ? less_padding(OW, dW, OW, sw) : 0, sh ? less_padding(OH, dH, OH, sh) : 0);
          offsets(p, OW);
        } else {
          p->has_window = true;
          set4(p->window, 0, 0, OW, OH);
        }
        break;
      }
      case FB_DISPMODE_ZOOM2: case FB_DISPMODE_ZOOM3: case FB_DISPMODE_ZOOM4: case FB_DISPMODE_ZOOM9: {
        uint32_t zw, zh;
        zoom_rect(W, H, in.zoom_scale, &zw, &zh);
        // Stored for pan-scan, which takes its scale and starting offsets from here and not from
        // the frame's input.
        zoom->zoom_scale = in.zoom_scale;
        zoom->offset_h = (int32_t)(W - zw) / 2;
        zoom->offset_v = (int32_t)(H - zh) / 2;
        p->sw = zw, p->sh = zh, p->dw = OW, p->dh = OH;
        move(in, p, (uint32_t)zoom->offset_h, (uint32_t)zoom->offset_v);
        // The whole output: a narrower window left by a fit must not crop the zoomed picture.
        p->has_window = true;
        set4(p->window, 0, 0, OW, OH);
        break;
      }
      case FB_DISPMODE_PANSCAN:
        if (!known_zoom(zoom->zoom_scale)) {
          p->result = FB_DRAW_NO_ZOOM;
          return;
        }
        if (zoom->first_panscan_cmd) pan_step(in, zoom);
        p->sw = zoom->calculated_w, p->sh = zoom->calculated_h, p->dw = OW, p->dh = OH;
        move(in, p, (uint32_t)zoom->offset_h, (uint32_t)zoom->offset_v);
        p->has_window = true;
        set4(p->window, 0, 0, OW, OH);
        break;
      default:
        p->result = FB_DRAW_WRONG_MODE;
        return;
    }
  }
  // The product is taken in 64 bits so that it cannot wrap below the limit. At two bytes a pixel
  // 1920 x 1088 needs 4177920 bytes and fits in 4194304, while 2048 x 1088 does not.
  if (p->sw == 0 || p->sh == 0 || p->dw == 0 || p->dh == 0)
    p->result = FB_DRAW_EMPTY;
  else if (uint64_t{p->dw} * p->dh * 2 > FB_DISPLAY_BUFFER_BYTES)
    p->result = FB_DRAW_TOO_LARGE;
}
