// The LCD controller's picture: the video layer, then the two GUI layers, each read from its
// plane 0 with the layer's current stride and placed at its window, composed into the panel,
// the TV picture or the HDMI picture as the controller would show them.
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "board/board.h"
#include "board/board_chip.h"
#include "board/board_fb.h"
#include "board/board_mem.h"
#include "ycbcr.h"

namespace {

// Builds an RGB picture in the caller's buffer from a snapshot of the controller state.
// board_lcdc_canvas gives the size of an output and board_lcdc_compose fills a buffer of width x
// height x 3 bytes; both report whether the output is lit. Layers are drawn in index order, so a
// later one covers or blends with the earlier ones, and its keyed pixels leave them visible.
// Problems found while drawing are gathered locally and added to the shared state once at the end.
constexpr int conLcdPowerPort = 'E' - BOARD_GPIO_FIRST_PORT;

// The top bits are repeated in the low ones so that full scale stays full: a 5-bit 31 becomes 248
// | 7 = 255, and 16 becomes 128 | 4 = 132.
void rgb565_rgb(uint16_t p, uint8_t* out) {
  uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  out[0] = (uint8_t)(r << 3 | r >> 2);
  out[1] = (uint8_t)(g << 2 | g >> 4);
  out[2] = (uint8_t)(b << 3 | b >> 2);
}

// alpha must lie in 0 to 255, or the subtraction wraps. With source 200, destination 100 and alpha
// 128 the result is 38300 / 255 = 150.
void blend(uint8_t* dst, const uint8_t* src, uint32_t alpha) {
  for (int i = 0; i < 3; ++i) dst[i] = (uint8_t)((src[i] * alpha + dst[i] * (255 - alpha)) / 255);
}

bool layer_memory_holds(int layer, uint32_t phys, uint64_t bytes) {
  uint32_t base = board_fb_phys(layer);
  return phys >= base && phys + bytes <= uint64_t{base} + board_fb_memory_size(layer);
}

// Draws one layer; counts a window off the canvas (drawn clipped) and a plane outside the
// layer's memory (not drawn).
void draw_layer(int index, const board_lcdc_layer& l, uint8_t* rgb, uint32_t cw, uint32_t ch, uint32_t* off_canvas,
                uint32_t* outside) {
  uint32_t x0 = l.window[0], y0 = l.window[1], w = l.window[2], h = l.window[3];
  if (w == 0 || h == 0) return;
  if (uint64_t{x0} + w > cw || uint64_t{y0} + h > ch) ++*off_canvas;
  // The last row needs only its pixels, not a full stride: 800x480 at stride 1600 takes 1600 * 479
  // + 1600 = 768000 bytes.
  uint64_t bytes = uint64_t{l.stride} * (h - 1) + uint64_t{w} * 2;
  const uint8_t* src = layer_memory_holds(index, l.planes[0], bytes)
                           ? static_cast<const uint8_t*>(board_mem_ptr(l.planes[0], (uint32_t)bytes))
                           : nullptr;
  if (!src) {
    ++*outside;
    return;
  }
  if (l.format != LCDC_FORMAT_YCBCR422 && l.format != LCDC_FORMAT_RGB565) return;
  // A zero mask word compares all 16 bits of the key.
  uint32_t key = l.chroma_a[0] & 0xFFFF, mask = l.chroma_b[0] ? l.chroma_b[0] & 0xFFFF : 0xFFFF;
  for (uint32_t r = 0; r < h && y0 + r < ch; ++r) {
    const uint8_t* row = src + uint64_t{l.stride} * r;
    uint8_t* out = rgb + (uint64_t{y0 + r} * cw + x0) * 3;
    for (uint32_t c = 0; c < w && x0 + c < cw; ++c, out += 3) {
      uint8_t px[3];
      if (l.format == LCDC_FORMAT_YCBCR422) {
        // Two neighbouring pixels share four bytes: luma in 0 and 2, chroma in 1 and 3. Pixel 5
        // uses the group at byte 8 and takes its luma from byte 10.
        const uint8_t* pair = row + (c & ~1u) * 2;
        ycbcr_to_rgb(pair[(c & 1) * 2], pair[1], pair[3], px);
      } else {
        uint16_t v = (uint16_t)(row[c * 2] | row[c * 2 + 1] << 8);
        if (l.chroma_on && (v & mask) == (key & mask)) continue;
        rgb565_rgb(v, px);
      }
      if (l.alpha_on)
        blend(out, px, l.alpha > 255 ? 255 : l.alpha);
      else
        memcpy(out, px, 3);
    }
  }
}

// The panel needs both the controller and its power pin on; TV and HDMI depend only on their own
// flags.
bool output_lit(const board_lcdc_state& s, board_lcdc_output output) {
  switch (output) {
    case BOARD_LCDC_LCD: {
      board_chip_state* chip = board_chip();
      return s.controller_on && chip && (chip->gpio[conLcdPowerPort] & BOARD_GPIO_LCD_POWER);
    }
    case BOARD_LCDC_TV: return s.tv_on != 0;
    case BOARD_LCDC_HDMI: return s.hdmi_on != 0;
  }
  return false;
}

}  // namespace

// The size is filled in even when the result is false. It starts as the panel's; TV takes fb0's
// visible resolution and HDMI its stored mode, if these are nonzero.
bool board_lcdc_canvas(board_lcdc_output output, uint32_t* width, uint32_t* height) {
  board_lcdc_state s;
  *width = BOARD_FB_WIDTH;
  *height = BOARD_FB_HEIGHT;
  if (board_lcdc_get(&s) != 0) return false;
  if (output == BOARD_LCDC_TV) {
    fb_var_screeninfo var{};
    int fd = open("/dev/fb0", O_RDWR);
    if (fd >= 0 && ioctl(fd, FBIOGET_VSCREENINFO, &var) == 0 && var.xres && var.yres) {
      *width = var.xres;
      *height = var.yres;
    }
    if (fd >= 0) close(fd);
  } else if (output == BOARD_LCDC_HDMI && s.hdmi_width && s.hdmi_height) {
    *width = s.hdmi_width;
    *height = s.hdmi_height;
  }
  return output_lit(s, output);
}

bool board_lcdc_compose(board_lcdc_output output, uint8_t* rgb, uint32_t width, uint32_t height) {
  // Cleared before any check, so an unlit output leaves a black picture along with the false
  // result.
  memset(rgb, 0, uint64_t{width} * height * 3);
  board_lcdc_state s;
  if (board_lcdc_get(&s) != 0 || !output_lit(s, output)) return false;
  uint32_t off_canvas = 0, outside = 0;
  for (int i = 0; i < BOARD_FB_LAYERS; ++i)
    if (s.layers[i].on) draw_layer(i, s.layers[i], rgb, width, height, &off_canvas, &outside);
  board_lcdc_count(off_canvas, outside);
  return true;
}
