// The VIQE passed through: no deinterlacing or enhancement yet, the picture goes to the scaler
// as the block hands it on (its input planes, line offsets, size and format in the VIQE's
// registers, the route to scaler 1 set), then the scaler writes the display buffer.
#include "soc_viqe.h"

#include "soc_m2m_scaler.h"
#include "sys_physical.h"
#include "sys_reg.h"

namespace {

constexpr uint32_t conViqeWindow = 0x2000;
constexpr uint32_t conDdiWindow = 0x1000;
constexpr uint32_t conRouteBits = 3;

sys_virtual g_viqe_map;
volatile uint32_t* g_viqe;
volatile uint32_t* g_ddi;
uint32_t g_input_format;

void viqe_write(uint32_t offset, uint32_t value) { sys_writel(value, g_viqe + offset / 4); }

void route(bool on) {
  volatile uint32_t* r = g_ddi + VIQE_DDI_ROUTE / 4;
  uint32_t v = sys_readl(r);
  sys_writel(on ? v | conRouteBits : v & ~conRouteBits, r);
}

}  // namespace

int SOC_TurnOnVIQE() {
  if (g_viqe) return 0;
  if (!Init_Virtual(&g_viqe_map, "/dev/mem")) return -1;
  g_viqe = static_cast<volatile uint32_t*>(SetVirtual(&g_viqe_map, VIQE_REG_BASE, conViqeWindow));
  g_ddi = static_cast<volatile uint32_t*>(SetVirtual(&g_viqe_map, VIQE_DDI_REG_BASE, conDdiWindow));
  if (!g_viqe || !g_ddi) {
    SOC_DeinitalizeVIQE();
    return -1;
  }
  return 0;
}

void SOC_InitalizeVIQE(uint32_t width, uint32_t height, uint32_t input_format) {
  g_input_format = input_format;
  if (!g_viqe) return;
  viqe_write(VIQE_SIZE, (width & 0xFFFF) | height << 16);
  viqe_write(VIQE_IMGFMT, input_format);
  route(true);
}

int SOC_ExecuteVIQE(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb, uint32_t cr,
                    uint32_t, uint32_t, uint32_t, uint32_t dst, uint32_t horizontal_crop, uint32_t vertical_crop,
                    uint32_t stride) {
  if (g_viqe) {
    uint32_t chroma = g_input_format == 0 ? stride / 2 : stride;
    viqe_write(VIQE_SIZE, (sw & 0xFFFF) | sh << 16);
    viqe_write(VIQE_IMGFMT, g_input_format);
    viqe_write(VIQE_CUR_Y, y);
    viqe_write(VIQE_CUR_CB, cb);
    viqe_write(VIQE_CUR_CR, cr);
    viqe_write(VIQE_CUR_OFFSET, (stride & 0xFFFF) | chroma << 16);
    route(true);
  }
  M2M_ScalerForVideo_With_Address(sw, sh, dw, dh, y, cb, cr, dst, vertical_crop, horizontal_crop, 0);
  return 0;
}

void SOC_DeinitalizeVIQE() {
  if (g_ddi) route(false);
  if (g_viqe) FreeVirtual(&g_viqe_map, const_cast<uint32_t*>(g_viqe), conViqeWindow);
  if (g_ddi) FreeVirtual(&g_viqe_map, const_cast<uint32_t*>(g_ddi), conDdiWindow);
  g_viqe = g_ddi = nullptr;
  DeInit_Virtual(&g_viqe_map);
}
