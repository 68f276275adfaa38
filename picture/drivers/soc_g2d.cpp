/*
 * Runs one blocking engine operation at a time: register windows are mapped, the source,
 * destination and formats are gathered in a single settings record, the registers are programmed
 * from it, and the windows are released once the engine reports done or times out. That record,
 * g_G2dSt, is shared by the steps and register writers without a lock, so callers must not overlap
 * operations. Mapping clears the record, so sizes, addresses and formats have to be stored after
 * it. G2D_Init and G2D_Deinit keep a separate mapping of their own, while operations use the one
 * passed by the caller.
 */
#include "soc_g2d.h"

#include <cstddef>
#include <initializer_list>

#include "soc_log.h"
#include "soc_reg_wait.h"
#include "sys/sys_reg.h"

namespace {

constexpr uint32_t conWindow = 4096;
constexpr uint32_t conG2dPhys = 0xF0010000u, conBusPhys = 0xF0004000u;
constexpr uint32_t conWin401 = 0xF0401000u, conWin400 = 0xF0400000u;
constexpr int conBackEndChannel = 6;

// Front-end channel register blocks (addresses, size pair, offset, control).
struct front_regs {
  // Byte offsets from the engine window; addr is the first of three consecutive words, one per
  // plane.
  uint32_t addr, size, size2, off, ctrl;
};
// The blocks lie 32 bytes apart with the same layout, so channel 1's control is 32 + 28 = 60.
constexpr front_regs conFront[3] = {{0, 12, 20, 16, 28}, {32, 44, 52, 48, 60}, {64, 76, 84, 80, 92}};
// Source-control fields per channel: bit positions of the 3-, 1-, 2-, 1- and 2-bit fields.
constexpr int conSourceBits[3][5] = {{19, 16, 9, 6, 0}, {22, 17, 11, 7, 2}, {25, 18, 13, 8, 4}};
enum : uint32_t { SRC_CTRL = 120, OP_CTRL = 136, BE_ADDR = 144, BE_SIZE = 156, BE_OFF = 160, BE_CTRL = 164, GE_CTRL = 192, STATUS = 196 };

// Holds the window pointers too; once they are released, the register helpers turn into no-ops
// instead of touching unmapped memory.
G2D_SETTINGS g_G2dSt;
sys_virtual g_G2dDriverMap;
bool g_G2dDriverOpen;

void reg_write(uint32_t offset, uint32_t value) {
  if (g_G2dSt.win_g2d) sys_writel(value, g_G2dSt.win_g2d + offset);
}

void bus_write(uint32_t offset, uint32_t value) {
  if (g_G2dSt.win_bus) sys_writel(value, g_G2dSt.win_bus + offset);
}

uint32_t bus_read(uint32_t offset) { return g_G2dSt.win_bus ? sys_readl(g_G2dSt.win_bus + offset) : 0; }

// Width goes in bits 0-11 and height in bits 16-27, so 800 x 480 packs to 0x01E00320. A dimension
// above 4095 loses its high bits: 4096 becomes 0.
uint32_t pair(uint32_t w, uint32_t h) { return (w & 0xFFF) | (h & 0xFFF) << 16; }

volatile uint8_t* map_window(sys_virtual* map, uint32_t phys) {
  return static_cast<volatile uint8_t*>(map ? SetVirtual(map, phys, conWindow) : nullptr);
}

// Planes of a YUV 4:2:0 picture at base with a frame of w x h.
void yuv_planes(uint32_t base, uint32_t w, uint32_t h, uint32_t out[3]) {
  // Planes are placed by the frame size, not the region. For 800 x 480 the frame is 384000 bytes,
  // so the second plane starts at base + 384000 and the third at base + 480000.
  uint32_t frame = w * h;
  out[0] = base;
  out[1] = base + frame;
  out[2] = base + frame + frame / 4;
}

// Programs channel 0 into the back end for the settings' operation, starts it and waits.
int run_operation(bool from_yuv, bool rgb_to_yuv) {
  // Everything is programmed before G2D_ChOn, because that write starts the engine with whatever
  // the registers then hold.
  G2D_SETTINGS& s = g_G2dSt;
  G2D_DMAAddrSetFront(0, s.src_addr, s.src_off);
  G2D_DMAAddrSetBack(s.dst_addr, s.dst_off);
  G2D_CTRLSetFrontEnd(0, s.op, 0, s.src_fmt);
  G2D_SetRgn(0, s.size.src_rgn_w, s.size.src_rgn_h);
  reg_write(BE_SIZE, pair(s.size.dst_rgn_w, s.size.dst_rgn_h));
  // The 1-bit field is set only for operation 1 from YUV, giving 0x90001; rotations 5 to 7 and RGB
  // sources give 0x80001.
  G2D_CTRLSetSource(0, 1, from_yuv && s.op == 1 ? 1 : 0, 0, 0, 1);
  G2D_CTRLSetOP(0, 6, 0, 6);
  // RGB to YUV raises the fields at bits 15 and 13: with format 3 the word is 0xA103. YUV to RGB
  // with format 18 gives 0x112.
  G2D_CTRLSetBackEnd(0, 0, rgb_to_yuv ? 1 : 0, rgb_to_yuv ? 1 : 0, 1, s.dst_fmt);
  G2D_ChOn(0);
  return G2D_Done();
}


// One whole operation: map, pulse, store, program, wait, unmap.
int operation(sys_virtual* map, void* w401, void* w400, void* wg2d, const G2D_SIZES& sizes, int op, int src_fmt,
              int dst_fmt, const uint32_t src[3], uint32_t dst) {
  // On failure the step has already released what it mapped, so there is nothing to undo here.
  if (!G2D_API_SetValue_reg(map, w401, w400, wg2d)) {
    soc_log_error("G2D: register windows cannot be mapped\n");
    return 0;
  }
  // Needs the bus window, so it can only come after the mapping.
  G2D_API_InitSGbusReg();
  G2D_API_SetValue_ImgSize(&sizes);
  G2D_API_SetValueSepYUV_Addr(src[0], src[1], src[2], dst);
  // Must follow the line above, which zeroes the second and third destination addresses; a YUV
  // destination needs all three.
  if (dst_fmt == G2D_FMT_YUV420) yuv_planes(dst, sizes.dst_frame_w, sizes.dst_frame_h, g_G2dSt.dst_addr);
  G2D_API_SetValue_Func(op, 0, src_fmt, conBackEndChannel, dst_fmt);
  // The source format decides first, then the operation. The last two functions make the same
  // call, so an unrotated YUV to YUV request passing through G2D_Yuv2RgbFunc is programmed from
  // its stored formats all the same.
  int r = src_fmt == G2D_FMT_RGB565 ? G2D_Rgb2YuvFunc() : op == 1 ? G2D_Yuv2RgbFunc() : G2D_RotateFunc();
  // Runs after a time-out as well, so r is kept until the windows are gone.
  G2D_API_FreeValue_reg();
  return r;
}

}  // namespace

// Windows passed as null are mapped here. The bus window is mapped regardless, so a null map fails
// even when the other three are given.
int G2D_API_SetValue_reg(sys_virtual* map, void* win_401, void* win_400, void* win_g2d) {
  volatile uint8_t* w[3] = {static_cast<volatile uint8_t*>(win_401), static_cast<volatile uint8_t*>(win_400),
                            static_cast<volatile uint8_t*>(win_g2d)};
  constexpr uint32_t phys[3] = {conWin401, conWin400, conG2dPhys};
  bool own[3] = {};
  for (int i = 0; i < 3; ++i)
    if (!w[i]) own[i] = (w[i] = map_window(map, phys[i])) != nullptr;
  volatile uint8_t* bus = map_window(map, conBusPhys);
  G2D_API_InitSt(map, const_cast<uint8_t*>(w[0]), const_cast<uint8_t*>(w[1]), const_cast<uint8_t*>(w[2]),
                 const_cast<uint8_t*>(bus));
  // Has to come after G2D_API_InitSt, which clears the flags. Without them the windows mapped here
  // would never be unmapped.
  for (int i = 0; i < 3; ++i) g_G2dSt.own[i] = own[i];
  if (w[0] && w[1] && w[2] && bus) return 1;
  // Undoes a partial mapping; windows given by the caller are left mapped.
  G2D_API_FreeValue_reg();
  return 0;
}

void G2D_API_InitSt(const sys_virtual* map, void* win_401, void* win_400, void* win_g2d, void* win_bus) {
  // Also zeroes both offsets and the region bytes, so a whole operation runs with offsets of 0.
  g_G2dSt = G2D_SETTINGS{};
  if (map) g_G2dSt.mapping = *map;
  g_G2dSt.win_401 = static_cast<volatile uint8_t*>(win_401);
  g_G2dSt.win_400 = static_cast<volatile uint8_t*>(win_400);
  g_G2dSt.win_g2d = static_cast<volatile uint8_t*>(win_g2d);
  g_G2dSt.win_bus = static_cast<volatile uint8_t*>(win_bus);
}

void G2D_API_SetValue_ImgSize(const G2D_SIZES* sizes) { g_G2dSt.size = *sizes; }

// Derives the planes from the stored frame sizes, so G2D_API_SetValue_ImgSize must come first.
void G2D_API_SetValue_Addr(uint32_t src, uint32_t dst) {
  yuv_planes(src, g_G2dSt.size.src_frame_w, g_G2dSt.size.src_frame_h, g_G2dSt.src_addr);
  yuv_planes(dst, g_G2dSt.size.dst_frame_w, g_G2dSt.size.dst_frame_h, g_G2dSt.dst_addr);
}

void G2D_API_SetValue_AddrRgb2Yuv(uint32_t src, uint32_t dst) {
  g_G2dSt.src_addr[0] = src;
  g_G2dSt.src_addr[1] = g_G2dSt.src_addr[2] = 0;
  yuv_planes(dst, g_G2dSt.size.dst_frame_w, g_G2dSt.size.dst_frame_h, g_G2dSt.dst_addr);
}

void G2D_API_SetValueSepYUV_Addr(uint32_t y, uint32_t cb, uint32_t cr, uint32_t dst) {
  g_G2dSt.src_addr[0] = y;
  g_G2dSt.src_addr[1] = cb;
  g_G2dSt.src_addr[2] = cr;
  g_G2dSt.dst_addr[0] = dst;
  g_G2dSt.dst_addr[1] = g_G2dSt.dst_addr[2] = 0;
}

// A zero set keeps the stored offsets; otherwise only the low 12 bits are taken.
void G2D_API_SetValue_Off(int set, uint32_t src_off, uint32_t dst_off) {
  if (!set) return;
  g_G2dSt.src_off = src_off & 0xFFF;
  g_G2dSt.dst_off = dst_off & 0xFFF;
}

void G2D_API_SetValue_Rgn(const uint8_t rgn[5]) {
  if (rgn[0] == 0) return;
  for (int i = 0; i < 5; ++i) g_G2dSt.rgn[i] = rgn[i];
}

void G2D_API_SetValue_Func(int op, int fe_ch, int src_fmt, int be_ch, int dst_fmt) {
  g_G2dSt.op = op;
  g_G2dSt.fe_ch = fe_ch;
  g_G2dSt.src_fmt = src_fmt;
  g_G2dSt.be_ch = be_ch;
  g_G2dSt.dst_fmt = dst_fmt;
}

// Unmaps only the windows flagged as own, plus the bus window, and forgets the rest. Clearing the
// pointers makes a second call harmless.
void G2D_API_FreeValue_reg() {
  G2D_SETTINGS& s = g_G2dSt;
  volatile uint8_t** w[3] = {&s.win_401, &s.win_400, &s.win_g2d};
  for (int i = 0; i < 3; ++i) {
    if (s.own[i] && *w[i]) FreeVirtual(&s.mapping, const_cast<uint8_t*>(*w[i]), conWindow);
    *w[i] = nullptr;
    s.own[i] = false;
  }
  if (s.win_bus) FreeVirtual(&s.mapping, const_cast<uint8_t*>(s.win_bus), conWindow);
  s.win_bus = nullptr;
}

// Raises and then drops bit 1 in the first two bus words.
void G2D_API_InitSGbusReg() {
  G2D_IOSet();
  G2D_IODisable();
}

G2D_SETTINGS* G2D_API_GetVideoRotateSt() { return &g_G2dSt; }

int G2D_Rgb2YuvFunc() { return run_operation(false, true); }
int G2D_Yuv2RgbFunc() { return run_operation(true, false); }
int G2D_RotateFunc() { return run_operation(true, false); }

void G2D_DMAAddrSetFront(int ch, const uint32_t addr[3], uint32_t off) {
  // A channel outside 0 to 2 falls back to channel 0, here and in the other front-end writers.
  const front_regs& r = conFront[ch < 0 || ch > 2 ? 0 : ch];
  for (uint32_t i = 0; i < 3; ++i) reg_write(r.addr + 4 * i, addr[i]);
  reg_write(r.off, off & 0xFFF);
}

void G2D_DMAAddrSetBack(const uint32_t addr[3], uint32_t off) {
  for (uint32_t i = 0; i < 3; ++i) reg_write(BE_ADDR + 4 * i, addr[i]);
  reg_write(BE_OFF, off & 0xFFF);
}

void G2D_SetRgn(int ch, uint32_t w, uint32_t h) {
  const front_regs& r = conFront[ch < 0 || ch > 2 ? 0 : ch];
  reg_write(r.size, pair(w, h));
  reg_write(r.size2, pair(w, h));
}

void G2D_CTRLSetFrontEnd(int ch, int op, int bit5, int fmt) {
  const front_regs& r = conFront[ch < 0 || ch > 2 ? 0 : ch];
  reg_write(r.ctrl, uint32_t(op & 7) << 8 | uint32_t(bit5 & 1) << 5 | uint32_t(fmt & 0x1F));
}

void G2D_CTRLSetSource(int ch, int f3, int f1a, int f2a, int f1b, int f2b) {
  const int* b = conSourceBits[ch < 0 || ch > 2 ? 0 : ch];
  reg_write(SRC_CTRL, uint32_t(f3 & 7) << b[0] | uint32_t(f1a & 1) << b[1] | uint32_t(f2a & 3) << b[2] |
                          uint32_t(f1b & 1) << b[3] | uint32_t(f2b & 3) << b[4]);
}

void G2D_CTRLSetOP(int a, int b, int c, int d) {
  reg_write(OP_CTRL, uint32_t(a & 3) << 21 | uint32_t(b & 0x1F) << 16 | uint32_t(c & 3) << 5 | uint32_t(d & 0x1F));
}

void G2D_CTRLSetBackEnd(int b18, int b16, int b15, int b13, int b8, int fmt) {
  reg_write(BE_CTRL, uint32_t(b18 & 1) << 18 | uint32_t(b16 & 3) << 16 | uint32_t(b15 & 1) << 15 |
                         uint32_t(b13 & 3) << 13 | uint32_t(b8 & 7) << 8 | uint32_t(fmt & 0x1F));
}

void G2D_CTRLSetGE(uint32_t value) { reg_write(GE_CTRL, value); }

// Bit 16 is combined with a start code: channel 0 writes 0x10001, channels 2 and 3 both write
// 0x10003.
void G2D_ChOn(int ch) {
  constexpr uint32_t start[5] = {1, 2, 3, 3, 0};
  G2D_CTRLSetGE(1u << 16 | start[ch < 0 || ch > 4 ? 0 : ch]);
}

void G2D_ChOff() { G2D_CTRLSetGE(0); }

int G2D_Done() {
  if (!g_G2dSt.win_g2d) return 0;
  // Waits for bit 16 of the status; v is zero on a time-out, and the engine is then switched off.
  uint32_t v = soc_reg_wait_any(g_G2dSt.win_g2d + STATUS, 1u << 16, SOC_ENGINE_TIMEOUT_MS, true);
  if (!v) {
    soc_log_error("G2D: the engine did not report done\n");
    G2D_ChOff();
    return 0;
  }
  reg_write(STATUS, v);
  return 1;
}

void G2D_IOSet() {
  // Read-modify-write keeps the other bits of the two words.
  for (uint32_t off : {0u, 4u}) bus_write(off, bus_read(off) | 2);
}

void G2D_IODisable() {
  for (uint32_t off : {0u, 4u}) bus_write(off, bus_read(off) & ~2u);
}

// Repeated calls succeed without reopening; after a failure the next call tries again.
int G2D_Init() {
  if (g_G2dDriverOpen) return 1;
  g_G2dDriverOpen = Init_Virtual(&g_G2dDriverMap, "/dev/mem") != 0;
  return g_G2dDriverOpen ? 1 : 0;
}

void G2D_Deinit() {
  if (!g_G2dDriverOpen) return;
  // Operations drop their bus window when they end, so the pulse needs a temporary one. If it
  // cannot be mapped, the pulse is skipped and the driver mapping still closes.
  volatile uint8_t* bus = map_window(&g_G2dDriverMap, conBusPhys);
  if (bus) {
    for (uint32_t off : {0u, 4u}) {
      sys_writel(sys_readl(bus + off) | 2, bus + off);
      sys_writel(sys_readl(bus + off) & ~2u, bus + off);
    }
    FreeVirtual(&g_G2dDriverMap, const_cast<uint8_t*>(bus), conWindow);
  }
  DeInit_Virtual(&g_G2dDriverMap);
  g_G2dDriverOpen = false;
}

int G2D_Rgb2Yuv(uint32_t src, uint32_t dst, sys_virtual* map, void* win_401, void* win_400, void* win_g2d,
                uint32_t sfw, uint32_t sfh, uint32_t srw, uint32_t srh, uint32_t dfw, uint32_t dfh, uint32_t drw,
                uint32_t drh) {
  const uint32_t planes[3] = {src, 0, 0};
  return operation(map, win_401, win_400, win_g2d, {sfw, sfh, srw, srh, dfw, dfh, drw, drh}, 1, G2D_FMT_RGB565,
                   G2D_FMT_YUV420, planes, dst);
}

int G2D_Yuv2Rgb(uint32_t src, uint32_t dst, sys_virtual* map, void* win_401, void* win_400, void* win_g2d,
                uint32_t sfw, uint32_t sfh, uint32_t srw, uint32_t srh, uint32_t dfw, uint32_t dfh, uint32_t drw,
                uint32_t drh) {
  uint32_t planes[3];
  yuv_planes(src, sfw, sfh, planes);
  return operation(map, win_401, win_400, win_g2d, {sfw, sfh, srw, srh, dfw, dfh, drw, drh}, 1, G2D_FMT_YUV420,
                   G2D_FMT_RGB565, planes, dst);
}

int G2D_SepYuv2Rgb(uint32_t src_y, uint32_t src_cb, uint32_t src_cr, uint32_t dst, sys_virtual* map, void* win_401,
                   void* win_400, void* win_g2d, uint32_t sfw, uint32_t sfh, uint32_t srw, uint32_t srh, uint32_t dfw,
                   uint32_t dfh, uint32_t drw, uint32_t drh) {
  const uint32_t planes[3] = {src_y, src_cb, src_cr};
  return operation(map, win_401, win_400, win_g2d, {sfw, sfh, srw, srh, dfw, dfh, drw, drh}, 1, G2D_FMT_YUV420,
                   G2D_FMT_RGB565, planes, dst);
}

int G2D_Rotate(uint32_t src, uint32_t dst, int angle, sys_virtual* map, void* win_401, void* win_400, void* win_g2d,
               uint32_t sfw, uint32_t sfh, uint32_t srw, uint32_t srh, uint32_t dfw, uint32_t dfh, uint32_t drw,
               uint32_t drh) {
  // Nothing is copied for angle 0: dst stays as it was although the result is 1.
  if (angle == 0) return 1;
  // Angles 1, 2 and 3 become operations 5, 6 and 7.
  int op = angle >= 1 && angle <= 3 ? 4 + angle : 1;
  uint32_t planes[3];
  yuv_planes(src, sfw, sfh, planes);
  return operation(map, win_401, win_400, win_g2d, {sfw, sfh, srw, srh, dfw, dfh, drw, drh}, op, G2D_FMT_YUV420,
                   G2D_FMT_YUV420, planes, dst);
}

// The result is height wide and width high, a counter-clockwise turn: 3 x 2 rows "abc", "def"
// become "cf", "be", "ad". dst must hold width * height bytes and not overlap src, as pixels are
// written out of reading order.
void Software_Rotate(int width, uint8_t* dst, const uint8_t* src, int height) {
  if (width <= 0 || height <= 0) return;
  size_t w = size_t(width), h = size_t(height);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) dst[(w - 1 - x) * h + y] = src[y * w + x];
}
