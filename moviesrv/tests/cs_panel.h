// The composed LCD panel as the server's tests look at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/board_fb.h"

// Pixels of the composed panel brighter than black in any channel.
inline size_t cs_lit_pixels() {
  uint32_t w = 0, h = 0;
  if (!board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h)) return 0;
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h)) return 0;
  size_t lit = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) lit += rgb[i] > 40 || rgb[i + 1] > 40 || rgb[i + 2] > 40;
  return lit;
}
