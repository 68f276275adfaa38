/*
 * Programs two hardware scaler channels through mapped register windows and waits for a job to end
 * before returning. A channel must be initialised first, which fills its entry of g_M2M_ScalerCh
 * with the windows; without them run_job refuses. Callers then either pass sizes and plane
 * addresses directly, or store them with the setters and call M2M_Scaler_do, which derives the
 * plane addresses. Both ways end in run_job, which enables the channel, writes the registers,
 * starts, polls and disables it again. Deinitialising frees the windows mapped here and leaves
 * those supplied by the caller alone.
 */
#include "soc_m2m_scaler_ch.h"

#include <cstring>

#include "soc_log.h"
#include "soc_reg_wait.h"
#include "sys/sys_reg.h"

M2M_SCALER_CH g_M2M_ScalerCh[2];

namespace {

constexpr uint32_t conWindow = 4096;
constexpr uint32_t conChannelPhys[2] = {0xF0210000u, 0xF0220000u};
constexpr uint32_t conBusPhys = 0xF0251000u;
constexpr uint32_t conWin401 = 0xF0401000u, conWin400 = 0xF0400000u;
// Channel 0 has bit 5 and channel 1 bit 6, in the power word as in the reset word.
constexpr uint32_t conChannelBit[2] = {1u << 5, 1u << 6};
constexpr uint32_t conDone = 1u << 4, conError = 1u << 5;
// Serves both as the stored result and as the return value of a job that did not complete.
constexpr int conFailed = 2;

// Byte offsets from a window's base. BUS_POWER and BUS_RESET repeat the values of DST_OFF and
// DST_CFG but count from win_bus, so they belong to bus_bit and not to ch_write. Plane addresses
// take three consecutive words: 0, 4, 8 for the source and 32, 36, 40 for the destination.
enum : uint32_t {
  SRC_Y = 0, SRC_SIZE = 12, SRC_OFF = 16, SRC_CFG = 20, DST_Y = 32, DST_SIZE = 44, DST_OFF = 48, DST_CFG = 52,
  RATIO = 64, CONTROL = 68, STATUS = 72, BUS_POWER = 48, BUS_RESET = 52,
};

// Any non-zero number selects channel 1, so an odd argument cannot index past the array.
M2M_SCALER_CH& ch_of(int channel) { return g_M2M_ScalerCh[channel ? 1 : 0]; }

void ch_write(int channel, uint32_t offset, uint32_t value) { sys_writel(value, ch_of(channel).win_ch + offset); }

// Both channels share the bus words, so the word is read back and one bit changed, which keeps the
// other channel's setting. Without a bus window the call does nothing.
void bus_bit(int channel, uint32_t offset, bool set) {
  volatile uint8_t* bus = ch_of(channel).win_bus;
  if (!bus) return;
  uint32_t v = sys_readl(bus + offset), bit = conChannelBit[channel ? 1 : 0];
  sys_writel(set ? v | bit : v & ~bit, bus + offset);
}

// The power bit is switched while reset is held. It is clear for a running channel and set for a
// disabled one.
void enable(int channel) {
  bus_bit(channel, BUS_RESET, true);
  bus_bit(channel, BUS_POWER, false);
  bus_bit(channel, BUS_RESET, false);
}

void disable(int channel) {
  bus_bit(channel, BUS_RESET, true);
  bus_bit(channel, BUS_POWER, true);
  bus_bit(channel, BUS_RESET, false);
}

volatile uint8_t* map_window(M2M_SCALER_CH& c, uint32_t phys) {
  return static_cast<volatile uint8_t*>(SetVirtual(&c.mapping, phys, conWindow));
}

// The pointer is nulled even when the window is the caller's, so a repeated call does nothing.
void unmap(M2M_SCALER_CH& c, volatile uint8_t** w, bool own) {
  if (*w && own) FreeVirtual(&c.mapping, const_cast<uint8_t*>(*w), conWindow);
  *w = nullptr;
}

int init_register(int channel, const sys_virtual* map, void* win_401, void* win_400) {
  if (!map) return 3;
  M2M_SCALER_CH& c = ch_of(channel);
  c.mapping = *map;
  c.win_401 = static_cast<volatile uint8_t*>(win_401);
  c.win_400 = static_cast<volatile uint8_t*>(win_400);
  // A window passed in is used as it is. Otherwise it is mapped here, and own becomes true only if
  // that worked, which keeps deinit_register from freeing a caller's window.
  c.own[0] = !c.win_401 && (c.win_401 = map_window(c, conWin401)) != nullptr;
  c.own[1] = !c.win_400 && (c.win_400 = map_window(c, conWin400)) != nullptr;
  c.win_bus = map_window(c, conBusPhys);
  c.win_ch = map_window(c, conChannelPhys[channel ? 1 : 0]);
  if (c.win_401 && c.win_400 && c.win_bus && c.win_ch) return 0;
  // run_job tests win_ch, so dropping it keeps a partly mapped channel from being started.
  unmap(c, &c.win_ch, true);
  return 3;
}

void deinit_register(int channel) {
  M2M_SCALER_CH& c = ch_of(channel);
  unmap(c, &c.win_401, c.own[0]);
  unmap(c, &c.win_400, c.own[1]);
  unmap(c, &c.win_ch, true);
  unmap(c, &c.win_bus, true);
  c.own[0] = c.own[1] = false;
}

// One job in register terms. Planes 0 to 2 are the source's Y, Cb and Cr, 3 to 5 the
// destination's, and the two offset words arrive already packed. Callers fill it by position, so
// reordering the int fields would still compile but mix up the sizes.
struct scale_job {
  int sw, sh, dw, dh;
  uint32_t src_off_reg, dst_off_reg;
  uint32_t planes[6];
  int format;
};

// Programs, starts and waits for one job on the channel.
int run_job(int channel, const scale_job& j) {
  M2M_SCALER_CH& c = ch_of(channel);
  // Refused before enable, so no register is touched and a zero dw or dh never reaches the
  // divisions below.
  if (j.sw <= 0 || j.sh <= 0 || j.dw <= 0 || j.dh <= 0 || !c.win_ch) return c.result = conFailed;
  enable(channel);
  // The source word is 3 for 4:2:0 and 2 for 4:2:2. Any other format leaves both configuration
  // words unwritten.
  if (j.format == 1 || j.format == 4) {
    ch_write(channel, SRC_CFG, 3);
    ch_write(channel, DST_CFG, 3);
  } else if (j.format == 2 || j.format == 3) {
    ch_write(channel, SRC_CFG, 2);
    ch_write(channel, DST_CFG, 3);
  }
  for (uint32_t i = 0; i < 3; ++i) ch_write(channel, SRC_Y + 4 * i, j.planes[i]);
  ch_write(channel, SRC_SIZE, uint32_t(j.sh) << 16 | uint32_t(j.sw));
  ch_write(channel, SRC_OFF, j.src_off_reg);
  for (uint32_t i = 0; i < 3; ++i) ch_write(channel, DST_Y + 4 * i, j.planes[3 + i]);
  ch_write(channel, DST_SIZE, uint32_t(j.dh) << 16 | uint32_t(j.dw));
  ch_write(channel, DST_OFF, j.dst_off_reg);
  // Ratios carry 8 fraction bits and round down: 1600 to 800 gives 409600 / 800 = 512, which is
  // 2.0. The horizontal one is also the return value.
  uint32_t rh = (uint32_t(j.sw) << 8) / uint32_t(j.dw), rv = (uint32_t(j.sh) << 8) / uint32_t(j.dh);
  ch_write(channel, RATIO, rv << 16 | rh);
  // The start sequence follows the sizes, addresses and ratio, so the engine finds them all in
  // place.
  ch_write(channel, CONTROL, 0x80000000u);
  ch_write(channel, CONTROL, 0);
  ch_write(channel, CONTROL, 3);
  c.result = 0;
  uint32_t status = soc_reg_wait_any(c.win_ch + STATUS, conDone | conError, SOC_ENGINE_TIMEOUT_MS, false);
  if (!status) soc_log_error("M2M_Scaler_ch%d: no completion\n", channel ? 1 : 0);
  // The done bit wins if both are set. The error bit alone, or status 0 after a time-out, counts
  // as failed.
  c.result = status & conDone ? 1 : conFailed;
  if (status) ch_write(channel, STATUS, status);
  // Reached after a failure too, so the next job again begins from a stopped, disabled channel.
  ch_write(channel, CONTROL, 0);
  disable(channel);
  return c.result == 1 ? int(rh) : conFailed;
}

int scale(int channel, int sw, int sh, int sstride, int sspare, int dw, int dh, int dstride, int dspare, uint32_t sy,
          uint32_t scb, uint32_t scr, uint32_t dy, uint32_t dcb, uint32_t dcr, int format) {
  soc_log_info("M2M_Scaler_ch%d(%d,%d,%d,%d,%d,%d,%d,%d)\n", channel ? 1 : 0, sw, sh, sstride, sspare, dw, dh, dstride,
               dspare);
  soc_log_info("\t(0x%x,0x%x,0x%x,0x%x,0x%x,0x%x,%d)\n", sy, scb, scr, dy, dcb, dcr, format);
  // The luma stride goes in the low half and half of it, for the chroma planes, in the high half:
  // 1600 gives 800 << 16 | 1600.
  uint32_t ss = uint32_t(sstride), ds = uint32_t(dstride);
  return run_job(channel, {sw, sh, dw, dh, (ss / 2) << 16 | ss, (ds / 2) << 16 | ds, {sy, scb, scr, dy, dcb, dcr}, format});
}

void set_sizes(M2M_SCALER_CH& c, const M2M_SCALE_WORK* s) {
  c.src_frame_w = s->src_frame_w, c.src_frame_h = s->src_frame_h, c.src_stride = s->src_stride;
  c.src_spare = s->src_spare, c.src_w = s->src_w, c.src_h = s->src_h;
  c.dst_frame_w = s->dst_frame_w, c.dst_frame_h = s->dst_frame_h, c.dst_w = s->dst_w, c.dst_h = s->dst_h;
  c.dst_stride = s->dst_stride, c.dst_spare = s->dst_spare;
}

void set_offsets(M2M_SCALER_CH& c, const uint32_t src_off[3], const uint32_t dst_off[3]) {
  // The size comes from the member, since the array parameter is a pointer and its sizeof would be
  // too.
  memcpy(c.src_off, src_off, sizeof c.src_off);
  memcpy(c.dst_off, dst_off, sizeof c.dst_off);
}

void set_buffers(M2M_SCALER_CH& c, uint8_t* src_vir, uint32_t src_phys, uint8_t* dst_vir, uint32_t dst_phys) {
  c.src_vir = src_vir, c.src_phys = src_phys, c.dst_vir = dst_vir, c.dst_phys = dst_phys;
}

// Clears the settings and keeps the mappings.
void clear_settings(M2M_SCALER_CH& c) {
  // The mapping record and own flags must survive with the windows, as deinit_register needs them
  // to free what was mapped. The result goes back to 0.
  M2M_SCALER_CH keep = c;
  c = M2M_SCALER_CH{};
  c.mapping = keep.mapping;
  c.win_401 = keep.win_401, c.win_400 = keep.win_400, c.win_ch = keep.win_ch, c.win_bus = keep.win_bus;
  c.own[0] = keep.own[0], c.own[1] = keep.own[1];
}

}  // namespace

int M2M_Sacler_InitRegisterCh0(const sys_virtual* map, void* win_401, void* win_400) {
  return init_register(0, map, win_401, win_400);
}
int M2M_Sacler_InitRegisterCh1(const sys_virtual* map, void* win_401, void* win_400) {
  return init_register(1, map, win_401, win_400);
}
void M2M_Scaler_DeinitRegisterCh0() { deinit_register(0); }
void M2M_Scaler_DeinitRegisterCh1() { deinit_register(1); }

int M2M_Scaler_ch0(int sw, int sh, int sstride, int sspare, int dw, int dh, int dstride, int dspare, uint32_t sy,
                   uint32_t scb, uint32_t scr, uint32_t dy, uint32_t dcb, uint32_t dcr, int format) {
  return scale(0, sw, sh, sstride, sspare, dw, dh, dstride, dspare, sy, scb, scr, dy, dcb, dcr, format);
}

int M2M_Scaler_ch1(int sw, int sh, int sstride, int sspare, int dw, int dh, int dstride, int dspare, uint32_t sy,
                   uint32_t scb, uint32_t scr, uint32_t dy, uint32_t dcb, uint32_t dcr, int format) {
  return scale(1, sw, sh, sstride, sspare, dw, dh, dstride, dspare, sy, scb, scr, dy, dcb, dcr, format);
}

int M2M_Scaler_hwjpeg(int sw, int sh, int dw, int dh, int crop_x, int crop_y, uint32_t sy, uint32_t scb, uint32_t scr,
                      uint32_t dy, uint32_t dcb, uint32_t dcr, int format) {
  // Leaves before the division by dw; run_job then refuses the sizes and records the failure.
  if (sw <= 0 || dw <= 0) return run_job(0, {sw, sh, dw, dh, 0, 0, {}, format});
  uint32_t ratio = (uint32_t(sw) << 8) / uint32_t(dw);
  uint32_t cx = uint32_t(crop_x), cy = uint32_t(crop_y);
  // The offset words carry the crop origin here, 12 bits per coordinate, where scale packs
  // strides.
  uint32_t src_off = (cy & 0xFFF) << 16 | (cx & 0xFFF);
  // The origin is carried over to the destination through the horizontal ratio: x 100 at ratio 512
  // gives 25600 / 512 = 50. The ratio can round down to 0, as for 1 to 257, and the origin is then
  // 0.
  uint32_t dst_off = ratio ? (((cy << 8) / ratio) & 0xFFF) << 16 | (((cx << 8) / ratio) & 0xFFF) : 0;
  return run_job(0, {sw, sh, dw, dh, src_off, dst_off, {sy, scb, scr, dy, dcb, dcr}, format});
}

int M2M_Scale_work(uint8_t* src_vir, uint32_t src_phys, uint8_t* dst_vir, uint32_t dst_phys, const sys_virtual* map,
                   void* win_401, void* win_400, const M2M_SCALE_WORK* work) {
  if (M2M_Sacler_InitRegisterCh1(map, win_401, win_400) != 0) return conFailed;
  M2M_SCALER_CH& c = ch_of(1);
  set_buffers(c, src_vir, src_phys, dst_vir, dst_phys);
  set_sizes(c, work);
  set_offsets(c, work->src_off, work->dst_off);
  int r = M2M_Scaler_do(1);
  M2M_Scaler_DeinitRegisterCh1();
  return r;
}

int M2M_Scaler_do(int channel) {
  M2M_SCALER_CH& c = ch_of(channel);
  // Frame sizes are checked before the clear below; the scaled sizes are left to run_job.
  if (c.dst_frame_w <= 0 || c.dst_frame_h <= 0 || c.src_frame_w <= 0 || c.src_frame_h <= 0) return c.result = conFailed;
  size_t dframe = size_t(c.dst_frame_w) * size_t(c.dst_frame_h);
  if (c.dst_vir) {
    // The destination's three 4:2:0 planes: luma black, chroma neutral.
    memset(c.dst_vir, 0, dframe);
    memset(c.dst_vir + dframe, 128, dframe / 2);
  }
  // Planes lie back to back: in a 64 x 64 frame Cb starts at 4096 and Cr at 4096 + 1024 = 5120.
  // The stored offsets are then added plane by plane, in bytes.
  uint32_t sframe = uint32_t(c.src_frame_w) * uint32_t(c.src_frame_h), df = uint32_t(dframe);
  uint32_t sy = c.src_phys + c.src_off[0], scb = c.src_phys + sframe + c.src_off[1];
  uint32_t scr = c.src_phys + sframe + sframe / 4 + c.src_off[2];
  uint32_t dy = c.dst_phys + c.dst_off[0], dcb = c.dst_phys + df + c.dst_off[1];
  uint32_t dcr = c.dst_phys + df + df / 4 + c.dst_off[2];
  return scale(channel, c.src_w, c.src_h, c.src_stride, c.src_spare, c.dst_w, c.dst_h, c.dst_stride, c.dst_spare, sy,
               scb, scr, dy, dcb, dcr, 1);
}

void M2M_Scaler_set_StrBufCh0(uint8_t* src_vir, uint32_t src_phys, uint8_t* dst_vir, uint32_t dst_phys) {
  set_buffers(ch_of(0), src_vir, src_phys, dst_vir, dst_phys);
}
void M2M_Scaler_set_StrBufCh1(uint8_t* src_vir, uint32_t src_phys, uint8_t* dst_vir, uint32_t dst_phys) {
  set_buffers(ch_of(1), src_vir, src_phys, dst_vir, dst_phys);
}
void M2M_Scaler_set_StrSizeCh0(const M2M_SCALE_WORK* sizes) { set_sizes(ch_of(0), sizes); }
void M2M_Scaler_set_StrSizeCh1(const M2M_SCALE_WORK* sizes) { set_sizes(ch_of(1), sizes); }
void M2M_Scaler_set_StrBuf_offsetCh0(const uint32_t src_off[3], const uint32_t dst_off[3]) {
  set_offsets(ch_of(0), src_off, dst_off);
}
void M2M_Scaler_set_StrBuf_offsetCh1(const uint32_t src_off[3], const uint32_t dst_off[3]) {
  set_offsets(ch_of(1), src_off, dst_off);
}
void M2M_Scaler_set_StrInitCh0() { clear_settings(ch_of(0)); }
void M2M_Scaler_set_StrInitCh1() { clear_settings(ch_of(1)); }

// Pulses reset without touching the power bit.
void M2M_Scaler_SW_ResetCh0() {
  bus_bit(0, BUS_RESET, true);
  bus_bit(0, BUS_RESET, false);
}
void M2M_Scaler_SW_ResetCh1() {
  bus_bit(1, BUS_RESET, true);
  bus_bit(1, BUS_RESET, false);
}
void M2M_Scaler_EnableCh0() { enable(0); }
void M2M_Scaler_EnableCh1() { enable(1); }
void M2M_Scaler_DisableCh0() { disable(0); }
void M2M_Scaler_DisableCh1() { disable(1); }
