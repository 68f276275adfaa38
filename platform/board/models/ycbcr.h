// ITU-R BT.601 video-range YCbCr to RGB in 16.16 fixed point, as the display blocks convert.
#pragma once

#include <cstdint>

inline uint8_t ycbcr_clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : (uint8_t)v; }

inline void ycbcr_to_rgb(int y, int cb, int cr, uint8_t* rgb) {
  int l = 76284 * (y - 16);
  cb -= 128;
  cr -= 128;
  rgb[0] = ycbcr_clamp((l + 104595 * cr) >> 16);
  rgb[1] = ycbcr_clamp((l - 53281 * cr - 25625 * cb) >> 16);
  rgb[2] = ycbcr_clamp((l + 132252 * cb) >> 16);
}

inline uint16_t ycbcr_to_rgb565(int y, int cb, int cr) {
  uint8_t c[3];
  ycbcr_to_rgb(y, cb, cr, c);
  return (uint16_t)((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3);
}
