// PNG writing and reading of composed pictures with libpng.
#include "panel_png.h"

#include <cstdio>
#include <png.h>

bool panel_save_png(board_lcdc_output output, const char* path) {
  uint32_t w, h;
  board_lcdc_canvas(output, &w, &h);
  // Three bytes a pixel with no padding between rows. The size_t cast keeps the product from being
  // computed in 32 bits.
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  board_lcdc_compose(output, rgb.data(), w, h);
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in the block below jumps back here with a nonzero value, which makes ok false;
  // the block is then skipped and the cleanup still runs.
  bool ok = info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (uint32_t y = 0; y < h; ++y) png_write_row(png, &rgb[size_t{y} * w * 3]);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // The file is closed whatever ok says, and a failed final flush also makes the result false.
  return fclose(f) == 0 && ok;
}

bool panel_load_png(const char* path, std::vector<uint8_t>* rgb, uint32_t* width, uint32_t* height) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    // No libpng conversions are set up, so only this format gives rows of exactly width * 3 bytes,
    // the size the buffer is laid out for. Width and height are already set when another format is
    // refused.
    ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    if (ok) {
      rgb->resize(size_t{*width} * *height * 3);
      for (uint32_t y = 0; y < *height; ++y) png_read_row(png, &(*rgb)[size_t{y} * *width * 3], nullptr);
    }
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  fclose(f);
  return ok;
}
