// The VIQE as the frame path drives it: switched on and initialised for a picture size when
// the display path opens, run on every frame (the VIQE then the scaler into the display
// buffer), shut down when the display path closes.
#pragma once

#include <cstdint>

inline constexpr uint32_t VIQE_REG_BASE = 0xF0252000u;
inline constexpr uint32_t VIQE_DDI_REG_BASE = 0xF0251000u;
// Registers the scaler reads when the VIQE hands it the picture (offsets from VIQE_REG_BASE).
enum : uint32_t {
  VIQE_SIZE = 0x004,        // width | height << 16
  VIQE_IMGFMT = 0x014,      // low bits: input format (0 planar 4:2:0, 4 interleaved CbCr)
  VIQE_CUR_Y = 0x180, VIQE_CUR_CB = 0x184, VIQE_CUR_CR = 0x188,
  VIQE_CUR_OFFSET = 0x18C,  // luma | chroma << 16
  VIQE_DDI_ROUTE = 0x38,    // of VIQE_DDI_REG_BASE: bits 0-1 both set, the VIQE feeds scaler 1
};

int SOC_TurnOnVIQE();
void SOC_InitalizeVIQE(uint32_t width, uint32_t height, uint32_t input_format);
int SOC_ExecuteVIQE(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb, uint32_t cr,
                    uint32_t prev_y, uint32_t prev_cb, uint32_t prev_cr, uint32_t dst, uint32_t horizontal_crop,
                    uint32_t vertical_crop, uint32_t stride);
void SOC_DeinitalizeVIQE();
