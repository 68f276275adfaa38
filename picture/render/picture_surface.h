// One slot of the viewer's picture ring: the header, followed in the same allocation by
// screen width x height x 4 pixel bytes (RGB565 once decoded).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int PICTURE_FILE_CHARS = 780;

enum PictureSurfaceState : int32_t {
  PICTURE_EMPTY = 0,
  PICTURE_DECODING = 1,
  PICTURE_DECODED = 2,
  PICTURE_WAITING = 3,
  PICTURE_FAILED = 4,
};

struct PictureSurface {
  int32_t x, y;
  char16_t file[PICTURE_FILE_CHARS];
  int32_t codec;  // 1 JPEG, 2 BMP, 3 PNG, 4 GIF, 0 unknown
  int32_t width, height;
  int32_t slide_clock_started;
  int32_t angle;  // 0, 90, 180 or 270
  int32_t zoom;   // percent
  int32_t state;
  int32_t buffer_bytes;
  uint16_t* pixels;
};
static_assert(offsetof(PictureSurface, codec) == 8 + 2 * PICTURE_FILE_CHARS);
static_assert(offsetof(PictureSurface, pixels) % alignof(uint16_t*) == 0);

struct RenderSize { int32_t w, h; };
struct RenderPoint { int32_t x, y; };
struct RenderRect { int32_t left, top, right, bottom; };
