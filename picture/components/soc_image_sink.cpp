/*
 * Stores decoded pixels one at a time into a single output picture, as RGB565, 32-bit words or
 * planar YUV. A soc_image_output_set_ function first fills the shared g_image_output with the base
 * address and plane offsets; a sink is then called for each pixel with its components, index,
 * position and colour space. Because the record is shared, two pictures cannot be written at once.
 * The sinks do not check the index, so the buffer's size has to be verified before decoding
 * starts.
 */
#include "soc_image_sink.h"

#include <cstring>
#include <type_traits>

#include "imagekit/soc_imagekit.h"
#include "soc_image_color.h"

soc_image_output g_image_output;

namespace {

// Components as RGB: converted from YCbCr (space 0), as given (space 1), else black.
inline soc_rgb rgb_of(int c0, int c1, int c2, int space) {
  if (space == 0) return soc_ycbcr_to_rgb(c0, c1, c2);
  if (space == 1) return {soc_clamp255(c0), soc_clamp255(c1), soc_clamp255(c2)};
  return {0, 0, 0};
}

// Components as YCbCr: converted from RGB (space 1) and limited, else as given.
inline soc_ycbcr ycbcr_of(int c0, int c1, int c2, int space) {
  if (space != 1) return {c0, c1, c2};
  soc_ycbcr c = soc_rgb_to_ycbcr(c0, c1, c2);
  return {soc_clamp255(c.y), soc_clamp255(c.cb), soc_clamp255(c.cr)};
}

// Offsets are in bytes. Copying the value lets base have any alignment and stores it in the
// machine's byte order.
inline void store16(uint32_t offset, uint16_t v) { memcpy(g_image_output.base + offset, &v, 2); }
inline void store32(uint32_t offset, uint32_t v) { memcpy(g_image_output.base + offset, &v, 4); }

void rgb565_at(int c0, int c1, int c2, int index, int space) {
  soc_rgb c = rgb_of(c0, c1, c2, space);
  store16(2u * static_cast<uint32_t>(index), soc_pack_rgb565(c.r, c.g, c.b));
}

void yuv420_at(int c0, int c1, int c2, int index, int x, int y, int space) {
  soc_ycbcr c = ycbcr_of(c0, c1, c2, space);
  const soc_image_output& o = g_image_output;
  o.base[index] = static_cast<uint8_t>(c.y);
  // Chroma is taken from the pixel at the even column and row of each 2 x 2 block, without
  // averaging; the other three contribute luma only.
  if ((x & 1) || (y & 1)) return;
  // At width 640 the chroma stride is 320, so pixel (10, 6) lands at 3 * 320 + 5 = 965 in both
  // chroma planes.
  uint32_t at = static_cast<uint32_t>(y / 2) * o.chroma_stride + static_cast<uint32_t>(x / 2);
  o.base[o.second + at] = static_cast<uint8_t>(c.cb);
  o.base[o.third + at] = static_cast<uint8_t>(c.cr);
}

void yuv444_at(int c0, int c1, int c2, int index, int space) {
  soc_ycbcr c = ycbcr_of(c0, c1, c2, space);
  const soc_image_output& o = g_image_output;
  o.base[index] = static_cast<uint8_t>(c.y);
  // Each pixel has its own chroma here, so one index serves all three planes.
  o.base[o.second + index] = static_cast<uint8_t>(c.cb);
  o.base[o.third + index] = static_cast<uint8_t>(c.cr);
}

// Fails the build if the sink signature drifts from the kit's type. One sink is tested; the others
// repeat its parameter types and must change with it.
static_assert(std::is_same_v<decltype(&SOC_CustomOutput_RGB565), SOCXXX_SINK>, "the kit's sink type");

}  // namespace

void soc_image_output_set_yuv420(void* base, int width, int height) {
  uint32_t area = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  // Cb follows the luma plane and Cr follows a quarter of the area later: 640 x 480 gives offsets
  // 307200 and 384000.
  g_image_output = {static_cast<uint8_t*>(base), area, area + area / 4, static_cast<uint32_t>(width) / 2};
}

// Packed sinks use base alone, so the plane offsets and stride are zero.
void soc_image_output_set_packed(void* base) { g_image_output = {static_cast<uint8_t*>(base), 0, 0, 0}; }

void SOC_CustomOutput_RGB565(int c0, int c1, int c2, int, int index, int, int, int space) {
  rgb565_at(c0, c1, c2, index, space);
}
void SOC_CustomOutput_PNG_RGB565(int c0, int c1, int c2, int, int index, int, int, int space) {
  rgb565_at(c0, c1, c2, index, space);
}
void SOC_CustomOutput_YUV420(int c0, int c1, int c2, int, int index, int x, int y, int space) {
  yuv420_at(c0, c1, c2, index, x, y, space);
}
void SOC_CustomOutput_PNG_YUV420(int c0, int c1, int c2, int, int index, int x, int y, int space) {
  yuv420_at(c0, c1, c2, index, x, y, space);
}

void SOC_CustomOutput_PNG_RGB888_With_Alpha(int c0, int c1, int c2, int alpha, int index, int, int, int space) {
  uint32_t a = static_cast<uint32_t>(soc_clamp255(alpha));
  uint32_t v = a;
  if (space == 1) {
    soc_rgb c = rgb_of(c0, c1, c2, 1);
    // Alpha was limited to 0..255 above, so it fits the top byte: alpha 255 with 10, 20, 30 stores
    // 0xFF0A141E.
    v = a << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
  }
  store32(4u * static_cast<uint32_t>(index), v);
}

void SOC_CustomOutput_RGB888(int c0, int c1, int c2, int, int index, int, int, int space) {
  soc_rgb c = rgb_of(c0, c1, c2, space);
  // Red goes in the top byte and the low byte stays zero: 10, 20, 30 store 0x0A141E00.
  store32(4u * static_cast<uint32_t>(index), uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8);
}

void SOC_CustomOutput_PNG_RGB888(int c0, int c1, int c2, int, int index, int, int, int space) {
  soc_rgb c = rgb_of(c0, c1, c2, space);
  // Red and blue trade places compared with SOC_CustomOutput_RGB888: 10, 20, 30 store 0x1E140A00.
  store32(4u * static_cast<uint32_t>(index), uint32_t(c.b) << 24 | uint32_t(c.g) << 16 | uint32_t(c.r) << 8);
}

void SOC_CustomOutput_YUV444(int c0, int c1, int c2, int, int index, int, int, int space) {
  yuv444_at(c0, c1, c2, index, space);
}
void SOC_CustomOutput_PNG_YUV444(int c0, int c1, int c2, int, int index, int, int, int space) {
  yuv444_at(c0, c1, c2, index, space);
}
