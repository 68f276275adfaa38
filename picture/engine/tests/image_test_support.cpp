/*
 * Builds test scenes, stores encoded pictures as device files and brings decoded pixels into one
 * form so that they can be compared. Scene colours, widened RGB565 words and the reference decode
 * share the 0xRRGGBB layout, so near_rgb can take two values from different sources.
 */
#include "image_test_support.h"

#include <cstdlib>

#include "ik_test_jpeg.h"
#include "test_support.h"

uint32_t quadrants(int x, int y) {
  const bool right = x >= QW / 2, bottom = y >= QH / 2;
  if (!bottom) return right ? 0x00FF00 : 0xFF0000;
  return right ? 0xFFFFFF : 0x0000FF;
}

std::string put_picture(const char* device_path, const bytes& data) {
  test_write_file(device_path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  return device_path;
}

// Copying a channel's top bits into its low ones makes full scale reach 255: red 31 gives 248 | 7,
// green 63 gives 252 | 3.
uint32_t rgb_of(uint16_t v) {
  uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

bool near_rgb(uint32_t a, uint32_t b, int tol) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
  return true;
}

std::vector<uint32_t> libjpeg_rgb(const bytes& jpeg, int* w, int* h) {
  ik_libjpeg lib(jpeg);
  jpeg_decompress_struct& d = lib.d;
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  *w = int(d.output_width), *h = int(d.output_height);
  std::vector<uint32_t> out;
  std::vector<uint8_t> row(size_t(*w) * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&d, &r, 1);
    for (int x = 0; x < *w; ++x) out.push_back(uint32_t(row[size_t(x) * 3]) << 16 | row[size_t(x) * 3 + 1] << 8 | row[size_t(x) * 3 + 2]);
  }
  jpeg_finish_decompress(&d);
  return out;
}
