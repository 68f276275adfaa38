/*
 * Encodes a generated picture to a JPEG in memory, row by row from a colour function, and opens
 * such a JPEG for reading with plain libjpeg.
 */
#include "ik_test_jpeg.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<uint8_t> ik_test_jpeg(int width, int height, bool progressive, uint32_t (*colour)(int x, int y)) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  // The quality and progressive settings must be in place before this call, which fixes them for
  // the picture.
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(width) * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < width; ++x) {
      uint32_t rgb = colour ? colour(x, int(c.next_scanline)) : 0x808080u;
      row[size_t(x) * 3] = uint8_t(rgb >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(rgb >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(rgb);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // mem and size are final only after jpeg_finish_compress. The buffer was allocated by libjpeg
  // and belongs to the caller, so it is copied and then freed.
  std::vector<uint8_t> out(mem, mem + size);
  free(mem);
  return out;
}

ik_libjpeg::ik_libjpeg(const std::vector<uint8_t>& file) {
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  // libjpeg reads straight from the vector without copying it, so the vector must outlive this
  // object.
  jpeg_mem_src(&d, file.data(), file.size());
  jpeg_read_header(&d, TRUE);
}

ik_libjpeg::~ik_libjpeg() { jpeg_destroy_decompress(&d); }
