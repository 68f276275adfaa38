/*
 * Converts whole pictures between 32-bit, RGB565 and planar YUV 4:2:0 pixels, and blends 32-bit
 * pictures over 32-bit or RGB565 ones. Each conversion is a single pass over tightly packed rows,
 * and the soc_image_app_ functions forward to it with the same arguments. No state is kept between
 * calls. The caller must provide buffers large enough for the dimensions given, since they are not
 * checked; a side of zero or less makes area return 0 and nothing is converted.
 */
#include "soc_image_convert.h"

#include <cstring>

#include "soc_image_color.h"
#include "soc_log.h"

namespace {

// Copying the bytes avoids an unaligned word access, so picture buffers may start at any address.
inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

size_t area(int width, int height) {
  // The sides are widened before multiplying, so the product is not computed in int.
  return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

// Both halves of an RGB565 pixel spread apart (green moved to bits 21-26) and back.
inline uint32_t spread565(uint32_t p) { return (p | p << 16) & 0x07E0F81Fu; }
// Blue and red come from the low half, green from the high half; the input must already be masked.
inline uint16_t fold565(uint32_t p) { return static_cast<uint16_t>((p & 0xFFFF) | (p >> 16)); }

}  // namespace

int rgb888_rgb565(const void* src, void* dst, int width, int height) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  size_t n = area(width, height);
  for (size_t i = 0; i < n; ++i, s += 4) {
    // Keeps the top 5, 6 and 5 bits and drops alpha: red 200, green 100, blue 50 become 0xC800 |
    // 0x0320 | 0x0006 = 0xCB26.
    uint16_t v = static_cast<uint16_t>((s[2] & 0xF8) << 8 | (s[1] >> 2) << 5 | s[0] >> 3);
    memcpy(d + 2 * i, &v, 2);
  }
  return static_cast<int>(n * 2);
}

void rgb888_yuv420(const void* src, void* dst, int width, int height) {
  soc_log_info("png_rgb888_yuv420\n");
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* y_plane = static_cast<uint8_t*>(dst);
  size_t n = area(width, height);
  if (n == 0) return;
  uint8_t* cb = y_plane + n;
  // The Cr plane starts n / 4 after Cb even for odd sides. A 5 x 3 picture has n = 15, so 3 bytes
  // are set aside and cw * ch = 2 of them are used.
  uint8_t* cr = cb + n / 4;
  size_t cw = static_cast<size_t>(width) / 2, ch = static_cast<size_t>(height) / 2;
  for (size_t y = 0; y < static_cast<size_t>(height); ++y)
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
      const uint8_t* p = s + 4 * (y * static_cast<size_t>(width) + x);
      soc_ycbcr c = soc_rgb_to_ycbcr(p[2], p[1], p[0]);
      // The luma coefficients are all positive, so there is no lower limit to apply. White gives
      // 76 + 149 + 29 = 254, because each term is cut separately.
      y_plane[y * static_cast<size_t>(width) + x] = static_cast<uint8_t>(c.y > 255 ? 255 : c.y);
      // One pixel of each 2 x 2 block inside the chroma planes (an odd last column or row has none).
      if ((x & 1) || (y & 1) || x / 2 >= cw || y / 2 >= ch) continue;
      cb[(y / 2) * cw + x / 2] = static_cast<uint8_t>(soc_clamp255(c.cb));
      cr[(y / 2) * cw + x / 2] = static_cast<uint8_t>(soc_clamp255(c.cr));
    }
}

void yuv420_rgb565(const void* src, void* dst, int width, int height) {
  const uint8_t* y_plane = static_cast<const uint8_t*>(src);
  size_t n = area(width, height);
  if (n == 0) return;
  const uint8_t* cb = y_plane + n;
  const uint8_t* cr = cb + n / 4;
  size_t cw = static_cast<size_t>(width) / 2, ch = static_cast<size_t>(height) / 2;
  uint8_t* d = static_cast<uint8_t*>(dst);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y)
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
      int Y = y_plane[y * static_cast<size_t>(width) + x], U = 128, V = 128;
      if (cw && ch) {
        // An odd last column or row borrows the nearest chroma sample: at width 5, cw is 2, so x =
        // 4 uses column 1. A picture one pixel wide or high has no chroma and keeps the neutral
        // 128.
        size_t at = (y / 2 < ch ? y / 2 : ch - 1) * cw + (x / 2 < cw ? x / 2 : cw - 1);
        U = cb[at];
        V = cr[at];
      }
      // The constants fold in the offsets 16 and 128 and a rounding half: 298 * 16 + 409 * 128 -
      // 128 = 56992. With U and V at 128, Y = 16 gives 0 and Y = 235 gives 255.
      int r = soc_clamp255((298 * Y + 409 * V - 56992) >> 8);
      int g = soc_clamp255((298 * Y - 100 * U - 208 * V + 34784) >> 8);
      int b = soc_clamp255((298 * Y + 516 * U - 70688) >> 8);
      uint16_t v = soc_pack_rgb565(r, g, b);
      memcpy(d + 2 * (y * static_cast<size_t>(width) + x), &v, 2);
    }
}

void BlitARGBtoRGBPixelAlpha(int width, int height, const void* src, void* dst) {
  soc_log_info("BlitARGBtoRGBPixelAlpha\n");
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  size_t n = area(width, height);
  for (size_t i = 0; i < n; ++i) {
    uint32_t sp = load32(s + 4 * i), dp = load32(d + 4 * i), a = sp >> 24;
    uint32_t srb = sp & 0x00FF00FFu, drb = dp & 0x00FF00FFu;
    uint32_t sg = sp & 0x0000FF00u, dg = dp & 0x0000FF00u;
    // Red and blue are blended in one word. A negative difference wraps modulo 2^32, and the mask
    // removes the bits that spill out of each field. The shift divides by 256, so 200 over 100
    // gives 150 at alpha 128 and 199 at alpha 255.
    uint32_t rb = (drb + ((a * (srb - drb)) >> 8)) & 0x00FF00FFu;
    uint32_t g = (dg + ((a * (sg - dg)) >> 8)) & 0x0000FF00u;
    uint32_t out = (dp & 0xFF000000u) | rb | g;
    memcpy(d + 4 * i, &out, 4);
  }
}

void BlitARGBto565PixelAlpha(int width, int height, const void* src, void* dst) {
  soc_log_info("BlitARGBto565PixelAlpha\n");
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  size_t n = area(width, height);
  for (size_t i = 0; i < n; ++i) {
    uint32_t sp = load32(s + 4 * i), a = sp >> 27;
    uint16_t dp;
    memcpy(&dp, d + 2 * i, 2);
    uint32_t s565 = ((sp >> 8) & 0xF800u) | ((sp >> 5) & 0x07E0u) | ((sp >> 3) & 0x001Fu);
    uint32_t ss = spread565(s565), ds = spread565(dp);
    // The spread layout leaves at least five free bits above each field, room for the product with
    // the 5-bit alpha, so all three channels blend in one multiplication. The mask must come
    // before folding, or leftover fraction bits would mix into neighbouring fields.
    uint16_t out = fold565((ds + ((a * (ss - ds)) >> 5)) & 0x07E0F81Fu);
    memcpy(d + 2 * i, &out, 2);
  }
}

long Imageflength(FILE* stream) {
  long at = ftell(stream);
  // Gives -1 when the position cannot be read or the end cannot be reached.
  if (at < 0 || fseek(stream, 0, SEEK_END) != 0) return -1;
  long end = ftell(stream);
  fseek(stream, at, SEEK_SET);
  return end;
}

int soc_image_app_rgb888_rgb565(const void* src, void* dst, int width, int height) {
  return rgb888_rgb565(src, dst, width, height);
}
void soc_image_app_rgb888_yuv420(const void* src, void* dst, int width, int height) {
  rgb888_yuv420(src, dst, width, height);
}
void soc_image_app_yuv420_rgb565(const void* src, void* dst, int width, int height) {
  yuv420_rgb565(src, dst, width, height);
}
void soc_image_app_Argb888_rgb888(int width, int height, const void* src, void* dst) {
  BlitARGBtoRGBPixelAlpha(width, height, src, dst);
}
void soc_image_app_Argb888_rgb565(int width, int height, const void* src, void* dst) {
  BlitARGBto565PixelAlpha(width, height, src, dst);
}
