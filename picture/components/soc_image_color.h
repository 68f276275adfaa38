// Colour conversion in 20-bit fixed point: a coefficient c is the integer c x 2^20, each product
// is shifted right by 20 (arithmetically) before the terms are added.
#pragma once

#include <cstdint>

struct soc_rgb {
  int r, g, b;
};
struct soc_ycbcr {
  int y, cb, cr;
};

inline constexpr int soc_clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// JFIF YCbCr to RGB, each limited to 0..255.
inline constexpr soc_rgb soc_ycbcr_to_rgb(int y, int cb, int cr) {
  int u = cb - 128, v = cr - 128;
  return {soc_clamp255(y + ((1470103 * v) >> 20)),
          soc_clamp255(y - ((360857 * u) >> 20) - ((748830 * v) >> 20)),
          soc_clamp255(y + ((1858076 * u) >> 20))};
}

// BT.601 full-range RGB to YCbCr with three-decimal coefficients; not limited.
inline constexpr soc_ycbcr soc_rgb_to_ycbcr(int r, int g, int b) {
  return {((313524 * r) >> 20) + ((615514 * g) >> 20) + ((119537 * b) >> 20),
          ((-177209 * r) >> 20) + ((-347078 * g) >> 20) + (b >> 1) + 128,
          (r >> 1) + ((-439353 * g) >> 20) + ((-84934 * b) >> 20) + 128};
}

inline constexpr uint16_t soc_pack_rgb565(int r, int g, int b) {
  return static_cast<uint16_t>((b >> 3) | ((g & 0xFC) << 3) | ((r & 0xF8) << 8));
}
