// The 2D graphic engine: colour conversion and rotation between places of physical memory.
#include <cstdio>
#include <cstring>

#include "../board_internal.h"
#include "board/board_g2d.h"
#include "board/board_knob.h"
#include "board/board_mem.h"

namespace {

// A start word written to GE_CTRL runs a whole job inside g2d_write, on the writer's thread. run
// decodes the source and destination from the registers, checks formats and memory ranges, then
// copies, converts or rotates the planes in place in physical memory. The pixel functions check
// nothing themselves, so they depend on run having gone first. The outcome is left in STATUS,
// which the driver clears by writing ones and which bus_write zeroes on a reset pulse.
constexpr uint32_t conG2dBase = 0xF0010000u;
constexpr uint32_t conBusBase = 0xF0004000u;

enum : uint32_t {
  FE_Y = 0, FE_CB = 4, FE_CR = 8, FE_SIZE = 12, FE_CTRL = 28,
  BE_Y = 144, BE_CB = 148, BE_CR = 152, BE_SIZE = 156, BE_CTRL = 164,
  GE_CTRL = 192, STATUS = 196,
};
// Start and done are both bit 16 but of different registers: start belongs to GE_CTRL, done and
// refused to STATUS.
constexpr uint32_t conStart = 1u << 16, conDone = 1u << 16, conRefused = 1u << 17;
constexpr uint32_t conRgb565 = 18, conYuv420 = 3;

struct plane_set {
  uint32_t phys[3];
  uint32_t w, h, format;
};

// The range must lie wholly in one of the two regions. 64-bit arguments keep phys + bytes from
// wrapping for addresses near 4 GiB. An empty range passes at any address, which a picture one
// pixel wide needs for its chroma.
bool ram(uint64_t phys, uint64_t bytes) {
  auto in = [&](uint64_t base, uint64_t size) { return phys >= base && phys + bytes <= base + size; };
  return bytes == 0 || in(BOARD_VCODEC_BASE, uint64_t{BOARD_VCODEC_MIB} << 20) || in(BOARD_FB_BASE, BOARD_FB_SIZE);
}

bool holds(const plane_set& p) {
  // RGB565 uses only the first address, at two bytes a pixel. Planar chroma halves round down, so
  // a 5x3 picture has 2x1 chroma samples.
  uint64_t area = uint64_t{p.w} * p.h;
  if (p.format == conRgb565) return ram(p.phys[0], area * 2);
  uint64_t chroma = uint64_t{p.w / 2} * (p.h / 2);
  return ram(p.phys[0], area) && ram(p.phys[1], chroma) && ram(p.phys[2], chroma);
}

// Asks for one byte only; the full extent of the plane has to be checked with holds beforehand.
uint8_t* at(uint32_t phys) { return static_cast<uint8_t*>(board_mem_ptr(phys, 1)); }

inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Full-range (JFIF) conversion in 20-bit fixed point, each product shifted on its own.
void rgb_to_ycbcr(int r, int g, int b, uint8_t* ycc) {
  // Shifting each product separately drops each fraction: white (255, 255, 255) gives 76 + 149 +
  // 29 = 254, not 255. Summing before the shift would change the results.
  ycc[0] = uint8_t(clamp255(((313524 * r) >> 20) + ((615514 * g) >> 20) + ((119537 * b) >> 20)));
  ycc[1] = uint8_t(clamp255(((-177209 * r) >> 20) + ((-347078 * g) >> 20) + (b >> 1) + 128));
  ycc[2] = uint8_t(clamp255((r >> 1) + ((-439353 * g) >> 20) + ((-84934 * b) >> 20) + 128));
}

uint16_t ycbcr_to_rgb565(int y, int cb, int cr) {
  // Chroma is centred on 128, so 128 in both leaves three equal components, a pure grey.
  int u = cb - 128, v = cr - 128;
  int r = clamp255(y + ((1470103 * v) >> 20));
  int g = clamp255(y - ((360857 * u) >> 20) - ((748830 * v) >> 20));
  int b = clamp255(y + ((1858076 * u) >> 20));
  return uint16_t((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

// The component's 8-bit sample at the 5:6:5 level.
inline int widen(uint32_t v, int bits) { return int(v << (8 - bits) | v >> (2 * bits - 8)); }

void rgb565_to_yuv(const plane_set& s, const plane_set& d) {
  const uint8_t* src = at(s.phys[0]);
  uint8_t *y = at(d.phys[0]), *cb = at(d.phys[1]), *cr = at(d.phys[2]);
  uint32_t cw = d.w / 2;
  for (uint32_t row = 0; row < d.h; ++row)
    for (uint32_t x = 0; x < d.w; ++x) {
      uint16_t p;
      memcpy(&p, src + 2 * (uint64_t{row} * s.w + x), 2);
      uint8_t c[3];
      // widen repeats the top bits in the low ones, so full scale stays full scale: 31 of 5 bits
      // becomes 248 | 7 = 255.
      rgb_to_ycbcr(widen(p >> 11, 5), widen(p >> 5 & 0x3F, 6), widen(p & 0x1F, 5), c);
      y[uint64_t{row} * d.w + x] = c[0];
      // Chroma comes from the top left pixel of each 2x2 block, without averaging. The last column
      // of an odd width has no sample: at width 5, cw is 2 and x = 4 would index 2.
      if ((row & 1) || (x & 1) || x / 2 >= cw || row / 2 >= d.h / 2) continue;
      cb[uint64_t{row / 2} * cw + x / 2] = c[1];
      cr[uint64_t{row / 2} * cw + x / 2] = c[2];
    }
}

void yuv_to_rgb565(const plane_set& s, const plane_set& d) {
  const uint8_t *y = at(s.phys[0]), *cb = at(s.phys[1]), *cr = at(s.phys[2]);
  uint8_t* dst = at(d.phys[0]);
  uint32_t cw = s.w / 2, ch = s.h / 2;
  for (uint32_t row = 0; row < d.h; ++row)
    for (uint32_t x = 0; x < d.w; ++x) {
      // An odd last column or row reuses the nearest chroma sample: at width 5, x = 4 gives 2,
      // held to 1. Without any chroma (a side of 1) the neutral 128 is used.
      uint64_t c = cw && ch ? uint64_t{row / 2 < ch ? row / 2 : ch - 1} * cw + (x / 2 < cw ? x / 2 : cw - 1) : 0;
      uint16_t p = cw && ch ? ycbcr_to_rgb565(y[uint64_t{row} * s.w + x], cb[c], cr[c])
                            : ycbcr_to_rgb565(y[uint64_t{row} * s.w + x], 128, 128);
      memcpy(dst + 2 * (uint64_t{row} * d.w + x), &p, 2);
    }
}

// One 8-bit plane of w x h rotated by quarter turns clockwise into dst.
void rotate_plane(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, int turns) {
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint64_t to;
      // w and h are the source's; for odd turns a destination line is h long. In a 4x2 plane the
      // top left byte goes to index 1 (top right) for one turn, 7 for two and 6 (bottom left) for
      // three.
      if (turns == 1) to = uint64_t{x} * h + (h - 1 - y);
      else if (turns == 2) to = uint64_t{h - 1 - y} * w + (w - 1 - x);
      else to = uint64_t{w - 1 - x} * h + y;
      dst[to] = src[uint64_t{y} * w + x];
    }
}

void copy(const plane_set& s, const plane_set& d) {
  if (s.format == conRgb565) {
    // memmove lets source and destination of a plane overlap.
    memmove(at(d.phys[0]), at(s.phys[0]), uint64_t{s.w} * s.h * 2);
    return;
  }
  memmove(at(d.phys[0]), at(s.phys[0]), uint64_t{s.w} * s.h);
  for (int i = 1; i < 3; ++i) memmove(at(d.phys[i]), at(s.phys[i]), uint64_t{s.w / 2} * (s.h / 2));
}

plane_set planes_of(const volatile uint32_t* regs, uint32_t y, uint32_t size, uint32_t ctrl) {
  // Width is in the low 12 bits and height in bits 16 to 27: 0x01E00280 is 640x480.
  uint32_t sz = regs[size / 4];
  return {{regs[y / 4], regs[y / 4 + 1], regs[y / 4 + 2]}, sz & 0xFFF, sz >> 16 & 0xFFF, regs[ctrl / 4] & 0x1F};
}

// Runs the job; the reason it was refused, or null.
const char* run(const volatile uint32_t* regs) {
  plane_set s = planes_of(regs, FE_Y, FE_SIZE, FE_CTRL), d = planes_of(regs, BE_Y, BE_SIZE, BE_CTRL);
  uint32_t op = regs[FE_CTRL / 4] >> 8 & 7;
  if (!s.w || !s.h || !d.w || !d.h) return "empty region";
  bool known = (s.format == conRgb565 || s.format == conYuv420) && (d.format == conRgb565 || d.format == conYuv420);
  if (!known) return "format";
  // Has to follow the format check, since holds takes whatever is not RGB565 as planar.
  if (!holds(s) || !holds(d)) return "a plane outside physical memory";
  if (op == 1) {
    if (s.w != d.w || s.h != d.h) return "conversion sizes differ";
    if (s.format == d.format) copy(s, d);
    else if (s.format == conRgb565) rgb565_to_yuv(s, d);
    else yuv_to_rgb565(s, d);
    return nullptr;
  }
  if (op >= 5 && op <= 7) {
    // Operations 5, 6 and 7 are one, two and three quarter turns; only the half turn keeps width
    // and height in place.
    int turns = int(op) - 4;
    bool swap = turns != 2;
    if (s.format != conYuv420 || d.format != conYuv420) return "rotation format";
    if ((swap ? d.w != s.h || d.h != s.w : d.w != s.w || d.h != s.h)) return "rotation sizes";
    // Halved chroma of an odd side would no longer line up with the rotated luma.
    if ((s.w | s.h) & 1) return "rotation of an odd size";
    rotate_plane(at(s.phys[0]), at(d.phys[0]), s.w, s.h, turns);
    for (int i = 1; i < 3; ++i) rotate_plane(at(s.phys[i]), at(d.phys[i]), s.w / 2, s.h / 2, turns);
    return nullptr;
  }
  return "operation";
}

void g2d_write(uint32_t phys, uint32_t value, volatile uint32_t* reg) {
  uint32_t offset = phys - conG2dBase;
  if (offset == STATUS) {
    *reg = *reg & ~value;
    return;
  }
  *reg = value;
  if (offset != GE_CTRL || !(value & conStart) || (value & 7) == 0) return;
  // reg points at GE_CTRL, so stepping back its word index reaches the register at offset 0.
  volatile uint32_t* regs = reg - GE_CTRL / 4;
  // The old outcome goes before the job runs, so a stalled job shows neither done nor refused.
  regs[STATUS / 4] = regs[STATUS / 4] & ~(conDone | conRefused);
  if (board_knob_on("g2d", "stall")) return;
  const char* why = run(regs);
  if (why) fprintf(stderr, "board: g2d refused a job: %s\n", why);
  // A refused job is done as well, so a caller polling for done does not wait forever.
  regs[STATUS / 4] = regs[STATUS / 4] | conDone | (why ? conRefused : 0);
}

// A reset pulse (bit 1 at 0 or 4) clears the engine's status.
void bus_write(uint32_t phys, uint32_t value, volatile uint32_t* reg) {
  *reg = value;
  uint32_t offset = phys - conBusBase;
  if ((offset == 0 || offset == 4) && (value & 2)) {
    // The status belongs to the other register window, so it is reached by its physical address.
    volatile uint32_t* status = static_cast<volatile uint32_t*>(board_mem_ptr(conG2dBase + STATUS, 4));
    if (status) *status = 0;
  }
}

constexpr board_reg_window conG2d = {"g2d", conG2dBase, 0x1000, nullptr, g2d_write};
constexpr board_reg_window conG2dBus = {"g2d_bus", conBusBase, 0x1000, nullptr, bus_write};
BOARD_REG_WINDOW(conG2d)
BOARD_REG_WINDOW(conG2dBus)

}  // namespace

int board_g2d_set_stall(bool on) { return board_knob_set_on("g2d", "stall", on); }
