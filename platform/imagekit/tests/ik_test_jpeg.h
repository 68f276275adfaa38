// Pictures for the tests of the image paths: a JPEG encoded in memory by libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// colour(x, y) gives 0xRRGGBB; null: mid grey everywhere.
std::vector<uint8_t> ik_test_jpeg(int width, int height, bool progressive, uint32_t (*colour)(int x, int y) = nullptr);

// libjpeg reading a JPEG held in memory, its header read; the caller sets the output and
// decodes through d.
struct ik_libjpeg {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  explicit ik_libjpeg(const std::vector<uint8_t>& file);
  ~ik_libjpeg();
  ik_libjpeg(const ik_libjpeg&) = delete;
  ik_libjpeg& operator=(const ik_libjpeg&) = delete;
};
