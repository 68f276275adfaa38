// The VIQE driver: mapping and clocks, the block's set-up (format, configuration, DMA,
// deinterlacer defaults, histogram and gamut-mapper initialisation), the modes and the
// frame-end, read-DMA and film-mode status.
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "soc_log.h"
#include "soc_viqe_hw.h"
#include "sys/sys_reg.h"

// Programs the VIQE through two mapped windows, its own registers and the DDI page that holds its
// clock, reset and routing bits. soc_viqe_init maps both and must succeed first; viqe_init then
// loads a context's size, formats, buffers and defaults, and viqe_set_modes writes the function
// enables followed by the start bits. Register traffic goes through small helpers that do nothing
// while their window is null. The windows, the descriptor and the film state are file-wide, and a
// read-modify-write takes two accesses, so callers must not overlap.
volatile uint32_t* HwVIPET;
volatile uint32_t* pDDIConfigReg;
// -1 means closed; 0 is a valid descriptor, hence the >= 0 test in unmap_all.
int viqe_dev_fd = -1;
// The setters further down only store these flags; no register changes until some other code reads
// them.
uint32_t gDeintlOnOff, gOddFirstOnOff;

namespace {

// A count of register reads, not a time, so the real limit depends on how fast the bus answers.
constexpr int conPollLimit = 1000000;
constexpr uint32_t conFilmBits = 0x30;
// Film bits seen by the previous IsFilmModeErr call. Opening or closing the driver does not reset
// it.
uint32_t g_prev_film;

// Read-modify-write because these registers also carry the scalers' bits, which a plain write
// would overwrite.
void ddi_bit(uint32_t offset, uint32_t bit, bool on) {
  if (!pDDIConfigReg) return;
  volatile uint32_t* r = pDDIConfigReg + offset / 4;
  uint32_t v = sys_readl(r);
  sys_writel(on ? v | bit : v & ~bit, r);
}

void ddi_route(bool on) {
  if (!pDDIConfigReg) return;
  volatile uint32_t* r = pDDIConfigReg + VIQE_DDI_ROUTE / 4;
  uint32_t v = sys_readl(r) & ~VIQE_DDI_ROUTE_BITS;
  sys_writel(on ? v | VIQE_DDI_ROUTE_BITS : v, r);
}

// Each resource is tested on its own and then reset, so this works after a half-finished open and
// may be called repeatedly.
void unmap_all() {
  if (HwVIPET) munmap(const_cast<uint32_t*>(HwVIPET), VIQE_REG_SIZE);
  if (pDDIConfigReg) munmap(const_cast<uint32_t*>(pDDIConfigReg), VIQE_DDI_REG_SIZE);
  HwVIPET = pDDIConfigReg = nullptr;
  if (viqe_dev_fd >= 0) close(viqe_dev_fd);
  viqe_dev_fd = -1;
}

// MAP_SHARED is needed for writes to reach the device. MAP_FAILED is not null, so it is converted
// here to let callers test for null.
volatile uint32_t* map_window(uint32_t phys, uint32_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, viqe_dev_fd, phys);
  return p == MAP_FAILED ? nullptr : static_cast<volatile uint32_t*>(p);
}

// Polls until bit clears (or sets); false after the limit.
bool poll_bit(uint32_t offset, uint32_t bit, bool want_set) {
  // With no window viqe_rd gives 0, so a wait for clear would succeed at once and a wait for set
  // would run to the limit. Callers therefore check HwVIPET first.
  for (int i = 0; i < conPollLimit; ++i)
    if (((viqe_rd(offset) & bit) != 0) == want_set) return true;
  return false;
}

// Packs two 16-bit values, the first in the low half: pair(720, 480) is 0x01E002D0.
uint32_t pair(uint32_t lo, uint32_t hi) { return (lo & 0xFFFF) | hi << 16; }

}  // namespace

// The 0 for a closed window looks like a register that reads 0, so functions that must report
// failure test HwVIPET themselves.
uint32_t viqe_rd(uint32_t offset) { return HwVIPET ? sys_readl(HwVIPET + offset / 4) : 0; }

void viqe_wr(uint32_t offset, uint32_t value) {
  if (HwVIPET) sys_writel(value, HwVIPET + offset / 4);
}

// Bits outside the mask are dropped, so an oversized value cannot spill into neighbouring fields.
void viqe_rmw(uint32_t offset, uint32_t mask, uint32_t bits) {
  if (HwVIPET) viqe_wr(offset, (viqe_rd(offset) & ~mask) | (bits & mask));
}

// The argument may hold several bits, which are then all set or all cleared together.
void viqe_bit(uint32_t offset, uint32_t bit, bool on) { viqe_rmw(offset, bit, on ? bit : 0); }

void viqe_pulse(uint32_t offset, uint32_t bits) {
  viqe_bit(offset, bits, true);
  viqe_bit(offset, bits, false);
}

// ---- open, close, clocks ----

int soc_viqe_init() {
  // Releases an earlier open first, so that repeating the call does not leak the descriptor or the
  // windows.
  unmap_all();
  viqe_dev_fd = open("/dev/mem", O_RDWR | O_NONBLOCK);
  if (viqe_dev_fd < 0) {
    soc_log_error("physical memory open error!!\n");
    return -1;
  }
  HwVIPET = map_window(VIQE_REG_BASE, VIQE_REG_SIZE);
  if (!HwVIPET) {
    soc_log_error("VIQE BASE mmap fail!\n");
    unmap_all();
    return -1;
  }
  // The driver needs both windows, so a failure here also gives up the VIQE window already mapped.
  pDDIConfigReg = map_window(VIQE_DDI_REG_BASE, VIQE_DDI_REG_SIZE);
  if (!pDDIConfigReg) {
    soc_log_error("DDI Control register memory open error!!\n");
    unmap_all();
    return -1;
  }
  // The clock starts while reset is held, and reset is released before the first VIQE register is
  // touched.
  ddi_bit(VIQE_DDI_RESET, VIQE_DDI_VIQE_BIT, true);
  TurnOnOffVIQEClk(1);
  ddi_bit(VIQE_DDI_RESET, VIQE_DDI_VIQE_BIT, false);
  viqe_set_disable_all();
  viqe_clear_internal();
  // 0 is success here, unlike the 1 of most set-up calls. It covers the mappings only, as the two
  // results above are not checked.
  return 0;
}

void soc_viqe_deinit() {
  // A stopped VIQE feeds nothing: the scaler reads its own registers again.
  ddi_route(false);
  ddi_bit(VIQE_DDI_RESET, VIQE_DDI_VIQE_BIT, true);
  TurnOnOffVIQEClk(0);
  ddi_bit(VIQE_DDI_RESET, VIQE_DDI_VIQE_BIT, false);
  // Must come last: the clock and reset writes above go through the DDI page.
  unmap_all();
}

int viqe_swreset(int x) {
  ddi_bit(VIQE_DDI_RESET, VIQE_DDI_VIQE_BIT, true);
  ddi_bit(VIQE_DDI_RESET, VIQE_DDI_VIQE_BIT, false);
  return x;
}

// The register stops clocks, so turning one on means clearing its bit, hence the negation.
void TurnOnOffVIQEClk(int on) { ddi_bit(VIQE_DDI_CLOCK_STOP, VIQE_DDI_VIQE_BIT, !on); }
void TurnOnOffScaler0Clk(int on) { ddi_bit(VIQE_DDI_CLOCK_STOP, VIQE_DDI_SCALER0_BIT, !on); }
void TurnOnOffScaler1Clk(int on) { ddi_bit(VIQE_DDI_CLOCK_STOP, VIQE_DDI_SCALER1_BIT, !on); }

int viqe_set_disable_all() {
  if (!HwVIPET) return -1;
  viqe_pulse(VIQE_CONFIG, 1u << 24);
  // The mask is 0x714FF. It leaves out the denoise mode in bits 8-9, VIQE_CTRL_FIRST_DI and
  // VIQE_CTRL_HIS_LUT, which keep their values.
  constexpr uint32_t functions = 0xFFu | 1u << 10 | 1u << 12 | 7u << 16;
  viqe_bit(VIQE_CTRL, functions, false);
  return viqe_rd(VIQE_CTRL) & functions ? -1 : 1;
}

int viqe_clear_internal() {
  if (!HwVIPET) return -1;
  // The six clear bits stay raised while each sub-block's own bits are pulsed, and are dropped
  // only at the end.
  viqe_bit(VIQE_CLEAR, 0x3F, true);
  viqe_swreset(0);
  viqe_bit(VIQE_CONFIG, 7u << 29, true);
  viqe_bit(VIQE_DI_CTRL, 3u << 30, true);
  viqe_pulse(VIQE_DN_CTRL, 3u << 30);
  viqe_pulse(VIQE_RD_CTRL, 1u << 16);
  viqe_pulse(VIQE_DN_DMA_CTRL, 1u << 15);
  viqe_pulse(VIQE_HIS_CTRL, 1u << 31);
  viqe_pulse(VIQE_OUT_DMA_CTRL, 1u << 8 | 1u << 31);
  viqe_wr(VIQE_CLEAR, 0);
  // Reads back every bit touched above; a single one still set gives -1.
  bool left = (viqe_rd(VIQE_CLEAR) & 0x3F) || (viqe_rd(VIQE_CONFIG) & 7u << 29) || (viqe_rd(VIQE_DI_CTRL) & 3u << 30) ||
              (viqe_rd(VIQE_DN_CTRL) & 3u << 30) || (viqe_rd(VIQE_RD_CTRL) & 1u << 16) ||
              (viqe_rd(VIQE_DN_DMA_CTRL) & 1u << 15) || (viqe_rd(VIQE_HIS_CTRL) & 1u << 31) ||
              (viqe_rd(VIQE_OUT_DMA_CTRL) & (1u << 8 | 1u << 31));
  return left ? -1 : 1;
}

// ---- set-up ----

int viqe_init(viqe* c) {
  if (!HwVIPET) return -1;
  viqe_rmw(VIQE_IMGFMT, 0xFFFF0000u, 0xBACBu << 16);
  viqe_bit(VIQE_CONFIG, 1u << 27 | 1u << 24, true);
  viqe_wr(VIQE_SIZE, pair(c->width, c->height));
  viqe_wr(VIQE_OUT_SIZE, pair(c->width, c->height));
  viqe_wr(VIQE_PIXELS, c->width * c->height);
  viqe_wr(VIQE_PIXELS_QUARTER, c->width * c->height / 4);
  // The imgfmt, cfg and dma pointers are followed without a check, so the caller must have set all
  // three. The modes pointer is not used here.
  viqe_set_imgfmt(c->imgfmt);
  viqe_set_cfg(c->cfg);
  viqe_set_dma(c->dma);
  viqe_set_deintl_default_conf(0, c->width);
  viqe_set_gamut_map_init();
  viqe_set_histogram_basic_conf(c->width, c->height, 0, 0);
  // Has to follow viqe_set_gamut_map_init, which leaves bit 0 of this register set.
  viqe_wr(VIQE_GM_CTRL, 0);
  if (c->cfg->output_path == 1) ddi_route(true);
  // Says that the registers were written; the gamut and histogram polls may have timed out, as
  // their results are not looked at.
  return 1;
}

void viqe_set_imgfmt(const viqe_imgfmt* f) {
  // Bit 4 is outside the mask and is kept. Input format 5 with the height flag writes 0x25. The
  // output format is not handled here but by VIQE_SetOutput.
  viqe_rmw(VIQE_IMGFMT, 0x6F, (f->input_format & 0xF) | (f->height_flag ? 1u << 5 : 0) | (f->flag_a ? 1u << 6 : 0));
}

void viqe_set_cfg(const viqe_cfg* c) {
  viqe_rmw(VIQE_CONFIG, 1u << 23, c->fourth ? 1u << 23 : 0);
  // The second field is a ready-made bit mask, not a flag. It is ORed in, so a later call with 0
  // does not take its bits away.
  if (HwVIPET) viqe_wr(VIQE_CONFIG, viqe_rd(VIQE_CONFIG) | c->second);
  // The sense is inverted: a zero first field sets the bit in both DMA control registers.
  viqe_bit(VIQE_RD_CTRL, 1u << 7, !c->first);
  viqe_bit(VIQE_DN_DMA_CTRL, 1u << 6, !c->first);
}

// Writes addresses alone, leaving offsets and flags as they are, so a change of buffers needs
// nothing more. The three planes sit in consecutive 4-byte registers.
void viqe_set_dma_addr(const viqe_dma* d) {
  for (int i = 0; i < 3; ++i) {
    viqe_wr(VIQE_CUR_Y + 4 * i, d->cur[i]);
    viqe_wr(VIQE_PREV_Y + 4 * i, d->prev[i]);
    viqe_wr(VIQE_OUT_Y + 4 * i, d->out[i]);
  }
}

void viqe_set_dma(const viqe_dma* d) {
  viqe_set_dma_addr(d);
  // Current and previous pictures get the same offsets, so both must have the same line layout.
  uint32_t in = pair(d->in_luma_offset, d->in_chroma_offset);
  viqe_wr(VIQE_CUR_OFFSET, in);
  viqe_wr(VIQE_PREV_OFFSET, in);
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 3; ++i) {
      viqe_wr(VIQE_WORK + 12 * s + 4 * i, d->work[s][i]);
      // The other side reads the sets crossed when both are used.
      viqe_wr(VIQE_WORK_OTHER + 12 * s + 4 * i, d->work[d->two_sets ? 1 - s : s][i]);
    }
  viqe_bit(VIQE_RD_CTRL, 1u << 4, d->flag_a);
  viqe_bit(VIQE_RD_CTRL, 1u << 8, d->flag_b);
  viqe_bit(VIQE_RD_CTRL, 1u << 6, !d->two_sets);
  viqe_bit(VIQE_DN_DMA_CTRL, 1u << 4, d->flag_b);
  viqe_bit(VIQE_DN_DMA_CTRL, 1u << 5, !d->two_sets);
  viqe_wr(VIQE_OUT_OFFSET, pair(d->out_luma_offset, d->out_chroma_offset));
  viqe_bit(VIQE_OUT_CTRL, 1u << 6, true);
}

void viqe_set_resolution(viqe* c, uint32_t width, uint32_t height) {
  c->width = width;
  c->height = height;
  viqe_wr(VIQE_SIZE, pair(width, height));
  viqe_wr(VIQE_OUT_SIZE, pair(width, height));
}

// Any non-zero path sets bit 4, but only path 1 routes the picture to the scaler; every other
// value removes the route.
void VIQE_SetOutput(uint32_t path, uint32_t output_format, const viqe_dma* d) {
  viqe_bit(VIQE_OUT_CTRL, 1u << 4, path != 0);
  viqe_rmw(VIQE_OUT_CTRL, 0xF, output_format);
  viqe_wr(VIQE_OUT_OFFSET, pair(d->out_luma_offset, d->out_chroma_offset));
  ddi_route(path == 1);
}

void ODMAFlush() { viqe_pulse(VIQE_OUT_DMA_CTRL, 1u << 31); }

// The output DMA is disabled around the reset pulse and is enabled afterwards even if it was off
// before the call.
void ODMARST() {
  viqe_bit(VIQE_CTRL, VIQE_CTRL_OUTDMA, false);
  viqe_pulse(VIQE_OUT_DMA_CTRL, 1u << 8);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_OUTDMA, true);
}

// The first argument is unused. Only the last register depends on the width.
void viqe_set_deintl_default_conf(uint32_t, uint32_t width) {
  viqe_rmw(VIQE_DI_CTRL, 0x1FFu << 3, 0x1FFu << 3);
  viqe_wr(VIQE_DI_SET1, 0x10u | 0x04u << 8 | 0x04u << 16 | 0xFFu << 24);
  // Bits inside the mask but absent from the value are cleared, such as bit 4 here; bits outside
  // the mask survive.
  viqe_rmw(VIQE_DI_SET2, 0xFFFFFF13u, 3u | 0xFu << 8 | 1u << 12 | 0x04u << 16 | 0x10u << 24);
  viqe_rmw(VIQE_DI_SET3, 0x00F3BFFFu, 500u | 1u << 10 | 1u << 15);
  viqe_rmw(VIQE_DI_SET4, 0x00FFFFFFu, 0x0Fu | 0x14u << 8 | 0x1Eu << 16);
  // The width goes in as units of 64, rounded down: 720 gives 11. The 8-bit field holds widths up
  // to 16383.
  viqe_wr(VIQE_DI_SET5, ((width / 64) & 0xFF) | 8u << 8 | 8u << 12 | 0x40u << 16 | 0x6Fu << 24);
}

void viqe_set_deintl_bypass(uint32_t flag) { viqe_bit(VIQE_DI_CTRL, 1u << 29, flag != 0); }

// ---- modes ----

namespace {

// The denoise mode: 2 with DNTS and a spatial filter, 0 with DNTS alone, 1 with a spatial
// filter alone, unchanged with neither.
void denoise_mode(bool dnts, bool spatial) {
  // With no denoising the mode field keeps its last value.
  if (!dnts && !spatial) return;
  uint32_t mode = dnts ? (spatial ? 2 : 0) : 1;
  viqe_rmw(VIQE_CTRL, 3u << VIQE_DENOISE_MODE_SHIFT, mode << VIQE_DENOISE_MODE_SHIFT);
}

}  // namespace

void viqe_write_enables(bool di, bool spatial_only, bool dnts, bool dnsp, bool hpf) {
  // The HPF needs this bit too, so after HPF alone viqe_get_modes reports dnsp as 1 as well.
  viqe_bit(VIQE_CTRL, VIQE_CTRL_DNSP, dnsp || hpf);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_DNTS, dnts);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_DI, di);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_HPF, hpf);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_DI_SPATIAL, spatial_only);
}

void viqe_program_modes(bool di, bool second, bool dnts, bool dnsp, bool hpf) {
  denoise_mode(dnts, dnsp || hpf);
  // viqe_set_modes rejects this combination before getting here, so on that path the bit is always
  // cleared; only a direct caller can set it.
  viqe_bit(VIQE_CTRL, VIQE_CTRL_FIRST_DI, di && !second && hpf);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_TEMPORAL, (di && !second) || dnts);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_RDMA2, dnts);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_CDMA, dnts);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_OUTDMA, true);
  // The start bits go last because each viqe_bit is a separate register write; earlier, they would
  // take effect with the modes half written.
  viqe_bit(VIQE_CTRL, VIQE_CTRL_START1, true);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_START0, true);
}

int viqe_set_modes(const viqe_modes* m) {
  if (!HwVIPET) return -1;
  bool di = m->deintl, second = m->deintl_second, dnts = m->dnts, dnsp = m->dnsp, hpf = m->hpf;
  viqe_write_enables(di, second, dnts, dnsp, hpf);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_HIS, m->histogram != 0);
  viqe_bit(VIQE_CTRL, VIQE_CTRL_GAMUT, m->gamut != 0);
  // The full deinterlacer cannot be combined with a spatial filter: deintl with dnsp gives -101,
  // but passes once deintl_second is set. By now the enables are written; only the start sequence
  // is skipped.
  if (di && !second && (dnsp || hpf)) return -101;
  viqe_program_modes(di, second, dnts, dnsp, hpf);
  // Checked after the start bits, so -109 does not mean that the block was left unstarted.
  return viqe_rd(VIQE_STATUS) & 0xF000u ? -109 : 1;
}

void viqe_get_modes(viqe_modes* m) {
  uint32_t c = viqe_rd(VIQE_CTRL);
  m->deintl = (c & VIQE_CTRL_DI) != 0;
  m->deintl_second = (c & VIQE_CTRL_DI_SPATIAL) != 0;
  m->dnts = (c & VIQE_CTRL_DNTS) != 0;
  m->dnsp = (c & VIQE_CTRL_DNSP) != 0;
  m->hpf = (c & VIQE_CTRL_HPF) != 0;
  m->histogram = (c & VIQE_CTRL_HIS) != 0;
  m->gamut = (c & VIQE_CTRL_GAMUT) != 0;
}

void viqe_set_frm_restart() { viqe_bit(VIQE_FRM_RESTART, 1, true); }
int viqe_get_frame_end() { return viqe_rd(VIQE_OD_STATE) & VIQE_OD_FRAME_END ? 1 : 0; }
// Acknowledges by writing 1 to the same bit that viqe_get_frame_end tests.
void viqe_set_frame_end() { viqe_bit(VIQE_OD_STATE, VIQE_OD_FRAME_END, true); }
int viqe_get_rdma_done() { return viqe_rd(VIQE_RD_LINE_STATE1) & VIQE_RDMA_DONE ? 1 : 0; }
void VIQE_DeintlOnOff(uint32_t flag) { gDeintlOnOff = flag; }
void VIQE_OddfirstOnOff(uint32_t flag) { gOddFirstOnOff = flag; }

// Reports the moment film is lost, once: film bits of 0x10, 0, 0 on successive calls return 0, 1,
// 0. Bit 5 of the deinterlacer control is cleared while film is seen and set otherwise.
int IsFilmModeErr() {
  if (!HwVIPET) return 0;
  uint32_t film = viqe_rd(VIQE_FILM) & conFilmBits;
  viqe_rd(VIQE_PD_CNT0);
  viqe_rd(VIQE_PD_CNT3);
  int err = 0;
  if (film) {
    viqe_bit(VIQE_DI_CTRL, 1u << 5, false);
  } else {
    viqe_bit(VIQE_DI_CTRL, 1u << 5, true);
    err = g_prev_film ? 1 : 0;
  }
  g_prev_film = film;
  return err;
}

// -1 means no film rather than an error, and is also the answer while the window is closed. The
// state kept for IsFilmModeErr is not touched.
int VIQE_check_filmmode() { return viqe_rd(VIQE_FILM) & conFilmBits ? 1 : -1; }

// ---- histogram and gamut mapper ----

int viqe_set_histogram_enable(uint32_t a, uint32_t b, uint32_t c) {
  viqe_bit(VIQE_CTRL, VIQE_CTRL_HIS, a != 0);
  // One lookup bit serves both b and c, so it stays on while either is wanted.
  viqe_bit(VIQE_CTRL, VIQE_CTRL_HIS_LUT, b || c);
  viqe_bit(VIQE_HIS_CTRL, 1u << 4, b != 0);
  viqe_bit(VIQE_HIS_CTRL, 1u << 7, c != 0);
  return 1;
}

int viqe_set_histogram_basic_conf(uint32_t w, uint32_t h, uint32_t a, uint32_t b) {
  if (!HwVIPET) return -1;
  soc_log_debug("width = %d, height = %d\n", int(w), int(h));
  // Rows are rounded up and columns down: 720x272 gives 28 * 72 = 2016. The count goes into the
  // upper 16 bits of the register, so it must stay below 65536.
  uint32_t samples = (h % 10 == 0 ? h / 10 : h / 10 + 1) * (w / 10);
  soc_log_debug("SampleSize = %d\n", int(samples));
  viqe_wr(VIQE_HIS_CONFIG, 0x0Au | 0x0Au << 8 | samples << 16);
  viqe_rmw(VIQE_HIS_CTRL, 1u << 16 | 7u << 17, 1u << 16);
  for (uint32_t r = 0; r < 4; ++r) {
    uint32_t v = 0;
    // Builds boundaries in steps of 0x10, lowest byte first: the first word is 0x40302010. The
    // sixteenth value, 0x100, is masked to 0, so the last word is 0x00F0E0D0.
    for (uint32_t i = 0; i < 4; ++i) v |= (((4 * r + i + 1) * 0x10) & 0xFF) << (8 * i);
    viqe_wr(VIQE_HIS_SEGMENT + 4 * r, v);
    viqe_wr(VIQE_HIS_STRENGTH + 4 * r, 0xFFFFFFFFu);
  }
  viqe_bit(VIQE_CTRL, VIQE_CTRL_HIS_LUT, a || b);
  viqe_bit(VIQE_CLEAR, 1u << 5, true);
  viqe_bit(VIQE_HIS_CTRL, 1u << 9, true);
  // The clear bit is held until the status bit falls, and is released after a time-out too, so it
  // never stays raised.
  bool done = poll_bit(VIQE_HIS_STATUS, 1u << 4, false);
  viqe_bit(VIQE_CLEAR, 1u << 5, false);
  if (!done) return -1;
  viqe_bit(VIQE_HIS_CTRL, 1u << 4, a != 0);
  viqe_bit(VIQE_HIS_CTRL, 1u << 7, b != 0);
  return 1;
}

int viqe_set_gamut_map_init() {
  if (!HwVIPET) return -1;
  viqe_bit(VIQE_CLEAR, 1u << 5, true);
  viqe_bit(VIQE_GM_CTRL, 1, true);
  // Waits for the bit to rise, where the histogram waits for its bit to fall. Both use clear bit
  // 5, so the two initialisations must run one after the other.
  bool done = poll_bit(VIQE_GM_STATUS, 1, true);
  viqe_bit(VIQE_CLEAR, 1u << 5, false);
  return done ? 1 : -1;
}

// Bypass sits in the mapper's own register and enable in the main control register; neither call
// changes the other.
void viqe_bypass_gamut(uint32_t flag) { viqe_bit(VIQE_GM_CTRL, VIQE_GM_BYPASS, flag != 0); }
void viqe_set_gamut_enable(uint32_t flag) { viqe_bit(VIQE_CTRL, VIQE_CTRL_GAMUT, flag != 0); }

void viqe_set_deintl_region(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t enable) {
  // x1 is cut to 15 bits because its sixteenth would land on bit 31, the enable.
  viqe_wr(VIQE_DI_REGION0, (x0 & 0xFFFF) | (x1 & 0x7FFF) << 16 | (enable ? 1u << 31 : 0));
  viqe_wr(VIQE_DI_REGION1, pair(y0, y1));
}

void viqe_set_dnts_region(uint32_t x_end, uint32_t enable) {
  // The position takes 14 bits and bit 15 enables: 360 enabled gives 0x8168. The upper half of the
  // register is kept.
  viqe_rmw(VIQE_DNTS_REGION, 0xFFFF, (x_end & 0x3FFF) | (enable ? 1u << 15 : 0));
}

void viqe_set_dnsp_region(uint32_t x_end, uint32_t enable) {
  viqe_rmw(VIQE_DNSP_REGION, 0xFFFF, (x_end & 0x3FFF) | (enable ? 1u << 15 : 0));
}

void viqe_set_gamut_region(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t enable) {
  viqe_rmw(VIQE_GM_REGION0, 0x7FFFFFFFu, (x0 & 0xFFFF) | (x1 & 0x7FFF) << 16);
  // Bit 31 lies outside the mask above and is only ever set here, so enable 0 leaves its earlier
  // state.
  if (enable) viqe_bit(VIQE_GM_REGION0, 1u << 31, true);
  viqe_wr(VIQE_GM_REGION1, pair(y0, y1));
}

void viqe_set_his_region(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t enable) {
  viqe_wr(VIQE_HIS_REGION0, (x0 & 0xFFFF) | (x1 & 0x7FFF) << 16 | (enable ? 1u << 31 : 0));
  viqe_wr(VIQE_HIS_REGION1, pair(y0, y1));
}

// Finds one entry in each of eight tables, split by whether each coordinate is halved upwards or
// downwards. An upward half spans 5 entries and a downward one 4, which gives the strides; this
// fits coordinates 0 to 7. For (1, 2, 3) the results are 32, 25, 27, 21, 7, 5, 7, 5.
void gen_luts_addr(int out[8], int a, int b, int c) {
  int a1 = (a + 1) / 2, b1 = (b + 1) / 2, c1 = (c + 1) / 2, a0 = a / 2, b0 = b / 2, c0 = c / 2;
  out[0] = c1 + 5 * b1 + 25 * a1;
  out[1] = 4 * b1 + 20 * a1 + c0;
  out[2] = 20 * a1 + 5 * b0 + c1;
  out[3] = 4 * b0 + 16 * a1 + c0;
  out[4] = c1 + 5 * b1 + 25 * a0;
  out[5] = 4 * b1 + 20 * a0 + c0;
  out[6] = 5 * b0 + 20 * a0 + c1;
  out[7] = 4 * b0 + 16 * a0 + c0;
}

// Null while closed. Do not keep the pointer past soc_viqe_deinit or a new init, since both unmap
// the window.
volatile uint32_t* GetHwVIPET() { return HwVIPET; }
