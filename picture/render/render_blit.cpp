// Scaled and rotated copies of 16-bit pixels.
#include "render_blit.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies RGB565 pixels either row by row or scaled through a rotated view. StretchBlt_16 walks the
// destination, maps each position to a view pixel and reads it through StretchBlt_32_GetSrcPixel,
// which turns view coordinates into a stored index. When an axis shrinks to half or less, average
// mixes a small box of view pixels instead.
constexpr int conMaxBox = 3;

RenderSize rotated(int w, int h, int angle) {
  return angle == 90 || angle == 270 ? RenderSize{h, w} : RenderSize{w, h};
}

uint16_t average(const uint16_t* src, int w, int h, int col, int row, int bw, int bh, int angle) {
  RenderSize view = rotated(w, h, angle);
  // The caller has checked that col and row lie inside the view, so both counts are at least 1 and
  // n below is never 0.
  int cols = std::min(bw, view.w - col), rows = std::min(bh, view.h - row);
  uint32_t r = 0, g = 0, b = 0;
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < cols; ++j) {
      uint16_t p = StretchBlt_32_GetSrcPixel(src, w, h, col + j, row + k, angle);
      r += p & 0xF800u;
      g += p & 0x07E0u;
      b += p & 0x001Fu;
    }
  uint32_t n = (uint32_t)(cols * rows);
  // The fields are summed in place, so the masks must drop the fractions: reds 1 and 2 average to
  // 0x0C00, and the stray 0x0400 would land in green.
  return (uint16_t)(((r / n) & 0xF800u) | ((g / n) & 0x07E0u) | ((b / n) & 0x001Fu));
}

}  // namespace

uint16_t StretchBlt_32_GetSrcPixel(const uint16_t* src, int w, int h, int col, int row, int angle) {
  RenderSize view = rotated(w, h, angle);
  if (col < 0 || row < 0 || col >= view.w || row >= view.h) return 0;
  switch (angle) {
    case 0: return src[(size_t)row * w + col];
    // For a 2 x 3 picture, view pixel (0, 0) reads src[1]: the stored right column becomes the top
    // row.
    case 90: return src[(size_t)col * w + (w - 1 - row)];
    case 180: return src[(size_t)(h - 1 - row) * w + (w - 1 - col)];
    case 270: return src[(size_t)(h - 1 - col) * w + row];
    default: return 0;
  }
}

int StretchBlt_16(uint16_t* dst, int dst_stride, RenderRect dst_rect, const uint16_t* src, int src_w, int src_h,
                  RenderRect src_rect, uint32_t rop, int angle) {
  int dw = dst_rect.right - dst_rect.left, dh = dst_rect.bottom - dst_rect.top;
  int sw = src_rect.right - src_rect.left, sh = src_rect.bottom - src_rect.top;
  if (dw < 1 || dh < 1 || rop != RENDER_SRCCOPY) return 0;
  // 1600 onto 800 gives a box of 2; an enlargement gives 0, raised to 1 below.
  int bw = std::min(sw / dw, conMaxBox), bh = std::min(sh / dh, conMaxBox);
  bool box = bw >= 2 || bh >= 2;
  bw = std::max(bw, 1);
  bh = std::max(bh, 1);
  RenderSize view = rotated(src_w, src_h, angle);
  for (int r = 0; r < dh; ++r) {
    uint16_t* out = dst + (size_t)(dst_rect.top + r) * dst_stride + dst_rect.left;
    int row = (int)((int64_t)r * sh / dh) + src_rect.top;
    for (int c = 0; c < dw; ++c) {
      int col = (int)((int64_t)c * sw / dw) + src_rect.left;
      if (col < 0 || row < 0 || col >= view.w || row >= view.h)
        out[c] = 0;
      else
        out[c] = box ? average(src, src_w, src_h, col, row, bw, bh, angle)
                     : StretchBlt_32_GetSrcPixel(src, src_w, src_h, col, row, angle);
    }
  }
  return 0;
}

void BitBlt_16(uint16_t* dst, int dst_stride, int x, int y, int w, int h, const uint16_t* src, int src_stride,
               int sx, int sy) {
  // A negative w would become a huge byte count in memcpy.
  if (w < 1) return;
  for (int r = 0; r < h; ++r)
    memcpy(dst + (size_t)(y + r) * dst_stride + x, src + (size_t)(sy + r) * src_stride + sx, (size_t)w * 2);
}
