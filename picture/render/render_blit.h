// The renderer's pixel copies on RGB565 panes: plain, and scaled with rotation and box
// averaging when shrinking.
#pragma once

#include <cstdint>

#include "picture_surface.h"

inline constexpr uint32_t RENDER_SRCCOPY = 0xCC0020;

// The stored pixel under view pixel (col, row) of a w x h picture rotated by angle; 0 outside
// the rotated picture or for an angle that is not a right angle.
uint16_t StretchBlt_32_GetSrcPixel(const uint16_t* src, int w, int h, int col, int row, int angle);
// Copies src_rect of the rotated view of a src_w x src_h picture into dst_rect (stride in
// pixels); only RENDER_SRCCOPY draws. A shrink averages a box of up to 3 x 3 view pixels,
// clipped to the rotated picture. Returns 0.
int StretchBlt_16(uint16_t* dst, int dst_stride, RenderRect dst_rect, const uint16_t* src, int src_w, int src_h,
                  RenderRect src_rect, uint32_t rop, int angle);
void BitBlt_16(uint16_t* dst, int dst_stride, int x, int y, int w, int h, const uint16_t* src, int src_stride,
               int sx, int sy);
