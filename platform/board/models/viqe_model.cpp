// The VIQE: status bits that end the driver's waits, and the picture it hands the scaler,
// deinterlaced and gamut-mapped as its registers say (board/board_viqe.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "../board_held.h"
#include "board/board.h"
#include "board/board_knob.h"
#include "board/board_mem.h"
#include "board/board_viqe.h"

namespace {

constexpr uint32_t conBase = 0xF0252000u, conSize = 0x2000;
constexpr uint32_t conDdiBase = 0xF0251000u;
constexpr uint32_t conViqeBit = 1u << 1;

enum : uint32_t {
  CTRL = 0x000, SIZE = 0x004, FIELD = 0x010, FORMAT = 0x014, CONFIG = 0x018, RESTART = 0x01C, STATUS = 0x020,
  DI_CTRL = 0x080, FILM = 0x0A4, DI_REGION = 0x0A8, PLANES = 0x180, OFFSETS = 0x18C, LINE_STATE1 = 0x1CC,
  WORK = 0x1A0, OD_STATE = 0x2A8, GM_CTRL = 0x400, GM_STATUS = 0x404, GM_REGION = 0x408, GM_TABLE = 0x1000,
  DDI_CLOCK = 0x30, DDI_RESET = 0x34,
};
constexpr uint32_t conFrameEnd = 1u << 2, conRdmaDone = 1u << 31;
constexpr uint32_t conDeintl = 1u << 4, conGamut = 1u << 17, conBypass = 1u << 31;

// ---- counts (board/viqe.state, shared by the device's processes) ----

struct viqe_state {
  board_viqe_counts counts;
};

template <typename F>
int with_state(F f) {
  // The callbacks that change the counts return true, and the one that just copies them out
  // returns false.
  return board_state_with<viqe_state>("viqe.state", f);
}

// The result can be null, so board_viqe_output and board_viqe_output_done test it before they
// touch a register.
volatile uint32_t* regs() { return static_cast<volatile uint32_t*>(board_mem_ptr(conBase, conSize)); }
// Offsets are in bytes while the pointer steps in words: GM_CTRL, 0x400, is index 256.
uint32_t word(const volatile uint32_t* r, uint32_t offset) { return r[offset / 4]; }

// A frame started and not yet handed to the scaler (the writing process is the one driving it).
bool g_started;

// Both end bits are cleared here and stay clear until board_viqe_output_done sets them, so a wait
// begun after the start cannot end on the bits of the frame before.
void frame_start(volatile uint32_t* r) {
  r[OD_STATE / 4] = word(r, OD_STATE) & ~conFrameEnd;
  r[LINE_STATE1 / 4] = word(r, LINE_STATE1) & ~conRdmaDone;
  g_started = true;
  with_state([](viqe_state& s) { return ++s.counts.starts, true; });
}

void viqe_write(uint32_t phys, uint32_t value, volatile uint32_t* reg) {
  // Steps back from the written word to the start of the window, so that other registers can be
  // reached: for OD_STATE, 0x2A8 / 4 = 170 words.
  volatile uint32_t* r = reg - (phys - conBase) / 4;
  switch (phys - conBase) {
    case CTRL: {
      // The old value must be read before the store, because a frame starts when bit 0 goes from 0
      // to 1. Writing CTRL again with bit 0 still set changes the options without starting another
      // frame.
      uint32_t old = *reg;
      *reg = value;
      if (!(old & 1) && (value & 1)) frame_start(r);
      break;
    }
    // Bit 0 is a trigger and is not stored, so it reads back as 0 and a second write of 1 starts
    // another frame with no need to write 0 in between.
    case RESTART:
      *reg = value & ~1u;
      if (value & 1) frame_start(r);
      break;
    // Bits 29 to 31 are dropped from the stored value, so they read back as 0 whatever was
    // written; DI_CTRL does the same with bits 30 and 31.
    case CONFIG: *reg = value & ~(7u << 29); break;
    case DI_CTRL: *reg = value & ~(3u << 30); break;
    // Writing 1 clears, and it acts on conFrameEnd alone: with 0x5 stored, a write of 0x4 leaves
    // 0x1, and a write of 0 changes nothing.
    case OD_STATE: *reg = *reg & ~(value & conFrameEnd); break;
    case GM_CTRL:
      *reg = value;
      // The status bit is raised within the same write, so a driver that polls GM_STATUS after
      // setting bit 0 finds it on the first read.
      if (value & 1) r[GM_STATUS / 4] = word(r, GM_STATUS) | 1;
      break;
    default: *reg = value;
  }
}

uint32_t viqe_read(uint32_t phys, volatile uint32_t* reg) {
  uint32_t offset = phys - conBase;
  if (offset != FILM && offset != STATUS) return *reg;
  // The knob decides bits 4 and 5 at the time of the read: 0x10 when on, 0 when off. The stored
  // register is left alone, so a knob changed by another process shows on the next read.
  if (offset == FILM) return (*reg & ~0x30u) | (board_knob_on("viqe", "film") ? 0x10u : 0);
  return (*reg & ~0xF000u) | (board_knob_on("viqe", "status_error") ? 0xF000u : 0);
}

constexpr board_reg_window conWindow = {"viqe", conBase, conSize, viqe_read, viqe_write};
BOARD_REG_WINDOW(conWindow)

// ---- the picture ----

bool ram(uint64_t phys, uint64_t bytes) {
  // The whole range has to lie inside one of the two areas; a range that runs out of one is
  // refused. The sum is made in 64 bits, so an address near 4 GiB does not wrap round and pass.
  auto in = [&](uint64_t base, uint64_t size) { return phys >= base && phys + bytes <= base + size; };
  return bytes == 0 || in(BOARD_VCODEC_BASE, uint64_t{BOARD_VCODEC_MIB} << 20) || in(BOARD_FB_BASE, BOARD_FB_SIZE);
}

uint64_t extent(uint32_t stride, uint32_t rows, uint64_t row_bytes) {
  // The last row counts by its pixels and not by its stride, so a picture may end flush with the
  // end of memory: stride 1024, 3 rows of 720 bytes give 2 * 1024 + 720 = 2768.
  return rows == 0 ? 0 : uint64_t{stride} * (rows - 1) + row_bytes;
}

bool input_in_memory(const board_viqe_picture& p) {
  bool interleaved = p.format != 0;
  // Interleaved rows hold two bytes for each chroma column, hence the width rounded up to even:
  // width 5 has 3 columns, so 6 bytes interleaved and 3 in a separate plane.
  uint32_t crow = interleaved ? (p.width + 1) & ~1u : (p.width + 1) / 2, crows = (p.height + 1) / 2;
  return ram(p.planes[0], extent(p.luma_stride, p.height, p.width)) &&
         ram(p.planes[1], extent(p.chroma_stride, crows, crow)) &&
         (interleaved || ram(p.planes[2], extent(p.chroma_stride, crows, crow)));
}

// Asks for one byte at the address, so the full length must have been checked first;
// board_viqe_output does that with input_in_memory and ram.
uint8_t* mem(uint32_t phys) { return static_cast<uint8_t*>(board_mem_ptr(phys, 1)); }

// Columns [x0, x1) of a region register pair; the whole width when not limited.
void region(uint32_t reg, bool limited, uint32_t width, uint32_t* x0, uint32_t* x1) {
  *x0 = 0, *x1 = width;
  if (!limited) return;
  // The start is in the low 16 bits and the end in bits 16 to 30; bit 31 is the limit flag, which
  // callers pass as limited. With 0x80C80032 and width 160 the start is 50 and the end 200, cut to
  // 160. An end of 0 keeps the whole width.
  uint32_t s = reg & 0xFFFF, e = (reg >> 16) & 0x7FFF;
  if (e == 0) return;
  *x0 = std::min(s, width);
  *x1 = std::min(e, width);
}

// One plane's rows: the kept field's rows copied, the others the mean of their neighbours.
void bob_plane(const uint8_t* src, uint32_t src_stride, uint32_t step, uint8_t* dst, uint32_t width, uint32_t rows,
               bool deintl, uint32_t keep, uint32_t x0, uint32_t x1) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + uint64_t{y} * src_stride;
    uint8_t* d = dst + uint64_t{y} * width;
    // The row is copied in full first, so a rebuilt row keeps its source pixels outside [x0, x1).
    // A step of 2 takes every second byte, which picks one component out of interleaved chroma.
    for (uint32_t x = 0; x < width; ++x) d[x] = s[uint64_t{x} * step];
    if (!deintl || (y & 1) == keep) continue;
    // At the top and bottom edge the one neighbour that exists is used for both sides, so the mean
    // is a plain copy of it. A plane of one row has no neighbour and stays as copied.
    bool up = y > 0, down = y + 1 < rows;
    const uint8_t* a = src + uint64_t{up ? y - 1 : y + 1} * src_stride;
    const uint8_t* b = src + uint64_t{down ? y + 1 : y - 1} * src_stride;
    if (!up && !down) continue;
    // The neighbours come from the source and not from the output. The mean rounds up at a half:
    // 10 and 13 give 24 / 2 = 12.
    for (uint32_t x = x0; x < x1; ++x) d[x] = (uint8_t)((a[uint64_t{x} * step] + b[uint64_t{x} * step] + 1) / 2);
  }
}

// Bank and word of grid point (i, j, k) in the table memory.
uint32_t table_word(const volatile uint32_t* r, int i, int j, int k) {
  // The grid has 9 points on an axis, 0 to 8: five even and four odd. The bank is picked by the
  // parity of the three indexes, so the eight corners of a cell lie in eight different banks.
  // Point (3, 4, 5) is bank 5, word (1 * 5 + 2) * 4 + 2 = 30. The largest word is 124 in bank 0,
  // which fits the 512 bytes of a bank.
  int nj = j % 2 ? 4 : 5, nk = k % 2 ? 4 : 5;
  int bank = 4 * (i % 2) + 2 * (j % 2) + k % 2;
  int w = ((i / 2) * nj + j / 2) * nk + k / 2;
  return word(r, GM_TABLE + 512 * bank + 4 * w);
}

void gamut_map(const volatile uint32_t* r, uint8_t* ycc) {
  int idx[3], frac[3];
  // The top three bits choose the cell and the low five the place within it: 200 is cell 6,
  // fraction 8.
  for (int c = 0; c < 3; ++c) idx[c] = ycc[c] >> 5, frac[c] = ycc[c] & 31;
  int sum[3] = {0, 0, 0};
  for (int corner = 0; corner < 8; ++corner) {
    int di = corner >> 2 & 1, dj = corner >> 1 & 1, dk = corner & 1;
    // The weight is the product of three distances in 32nds, so the eight weights add up to 32 *
    // 32 * 32 = 32768. That is why the sum is shifted by 15 at the end, with 16384 added to round.
    int weight = (di ? frac[0] : 32 - frac[0]) * (dj ? frac[1] : 32 - frac[1]) * (dk ? frac[2] : 32 - frac[2]);
    if (!weight) continue;
    uint32_t v = table_word(r, idx[0] + di, idx[1] + dj, idx[2] + dk);
    sum[0] += weight * int(v >> 16 & 0xFF);
    sum[1] += weight * int(v >> 8 & 0xFF);
    sum[2] += weight * int(v & 0xFF);
  }
  for (int c = 0; c < 3; ++c) ycc[c] = (uint8_t)((sum[c] + 16384) >> 15);
}

// Every pixel of the 4:2:0 picture through the table: luma by its own value with its block's
// chroma, chroma as the mean of the block's mapped chroma.
void gamut_plane(const volatile uint32_t* r, uint8_t* y, uint8_t* cb, uint8_t* cr, uint32_t w, uint32_t h,
                 uint32_t x0, uint32_t x1) {
  uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  // Work goes by 2x2 blocks, so an odd limit takes in the whole block it falls in: x0 = 5 starts
  // at chroma column 2, and luma column 4 is mapped too.
  for (uint32_t cy = 0; cy < ch; ++cy)
    for (uint32_t cx = x0 / 2; cx < std::min(cw, (x1 + 1) / 2); ++cx) {
      int acc[2] = {0, 0}, n = 0;
      for (uint32_t py = 2 * cy; py < std::min(h, 2 * cy + 2); ++py)
        for (uint32_t px = 2 * cx; px < std::min(w, 2 * cx + 2); ++px) {
          // Chroma is written back after the block is finished, so its pixels all see the same
          // unmapped chroma. Writing it inside the loop would map it several times over.
          uint8_t v[3] = {y[uint64_t{py} * w + px], cb[cy * cw + cx], cr[cy * cw + cx]};
          gamut_map(r, v);
          y[uint64_t{py} * w + px] = v[0];
          acc[0] += v[1], acc[1] += v[2], ++n;
        }
      // At an odd right or bottom edge the block has 2 pixels or 1, so the mean divides by the
      // pixels counted. It cannot divide by zero, since 2 * cx stays below w and 2 * cy below h.
      cb[cy * cw + cx] = (uint8_t)((acc[0] + n / 2) / n);
      cr[cy * cw + cx] = (uint8_t)((acc[1] + n / 2) / n);
    }
}

void input_of(const volatile uint32_t* r, board_viqe_picture* p) {
  for (int i = 0; i < 3; ++i) p->planes[i] = word(r, PLANES + 4 * i);
  // Both registers hold two 16-bit halves: a SIZE of 0x02D00500 is 1280 wide and 720 high.
  uint32_t size = word(r, SIZE), offsets = word(r, OFFSETS);
  p->width = size & 0xFFFF;
  p->height = size >> 16;
  p->luma_stride = offsets & 0xFFFF;
  p->chroma_stride = offsets >> 16;
  p->format = word(r, FORMAT) & 0xF;
}

// The block counts as running when its bit is clear in both the clock and the reset register, and
// not when that window has no memory.
bool running() {
  const volatile uint32_t* ddi = static_cast<volatile uint32_t*>(board_mem_ptr(conDdiBase, 0x1000));
  return ddi && !(word(ddi, DDI_CLOCK) & conViqeBit) && !(word(ddi, DDI_RESET) & conViqeBit);
}

}  // namespace

// The caller gets a picture to scan in every case but one: the input as the registers give it when
// there is nothing to do or it cannot be done, the work picture otherwise. Without a register
// window the picture is all zero.
void board_viqe_output(board_viqe_picture* out) {
  *out = board_viqe_picture{};
  const volatile uint32_t* r = regs();
  if (!r) return;
  input_of(r, out);
  uint32_t ctrl = word(r, CTRL);
  bool deintl = ctrl & conDeintl, gamut = (ctrl & conGamut) && !(word(r, GM_CTRL) & conBypass);
  // g_started is tested but not cleared here; board_viqe_output_done does that once the picture
  // was used.
  if (!g_started || !running() || (!deintl && !gamut)) return;
  board_viqe_picture in = *out;
  uint32_t w = in.width, h = in.height, cw = (w + 1) / 2, chh = (h + 1) / 2;
  uint32_t dst = word(r, WORK);
  uint64_t luma = uint64_t{w} * h, chroma = uint64_t{cw} * chh;
  if (w == 0 || h == 0 || !input_in_memory(in) || !ram(dst, luma + 2 * chroma)) {
    fprintf(stderr, "board: VIQE passed a frame unprocessed (planes %08x, work %08x, %ux%u)\n", in.planes[0], dst, w, h);
    return;
  }
  // The three output planes lie back to back without padding. At 720x480, cb starts 345600 bytes
  // after y, and cr another 86400 after that.
  uint8_t *y = mem(dst), *cb = y + luma, *cr = cb + chroma;
  uint32_t x0, x1;
  region(word(r, DI_REGION), word(r, DI_REGION) >> 31, w, &x0, &x1);
  uint32_t keep = word(r, FIELD) & 1;
  bob_plane(mem(in.planes[0]), in.luma_stride, 1, y, w, h, deintl, keep, x0, x1);
  uint32_t step = in.format == 0 ? 1 : 2;
  const uint8_t* scb = mem(in.planes[1]);
  // Any format other than 0 is read as interleaved, with the second component one byte after the
  // first, and planes[2] is not used.
  const uint8_t* scr = in.format == 0 ? mem(in.planes[2]) : scb + 1;
  bob_plane(scb, in.chroma_stride, step, cb, cw, chh, deintl, keep, x0 / 2, (x1 + 1) / 2);
  bob_plane(scr, in.chroma_stride, step, cr, cw, chh, deintl, keep, x0 / 2, (x1 + 1) / 2);
  if (gamut) {
    // Reuses x0 and x1, so the deinterlacing above must be finished with them. The mapping changes
    // the work picture in place and therefore has to follow bob_plane; the input stays untouched.
    region(word(r, GM_REGION), word(r, GM_REGION) >> 31, w, &x0, &x1);
    gamut_plane(r, y, cb, cr, w, h, x0, x1);
  }
  *out = {{dst, dst + uint32_t(luma), dst + uint32_t(luma + chroma)}, w, h, w, cw, 0};
  with_state([&](viqe_state& s) {
    s.counts.deinterlaced += deintl;
    s.counts.gamut_mapped += gamut;
    return true;
  });
}

void board_viqe_output_done() {
  // Cleared ahead of the stall test, so a stalled frame is over for board_viqe_output as well,
  // while its end bits stay clear and the driver's wait finds nothing.
  g_started = false;
  volatile uint32_t* r = regs();
  if (!r || board_knob_on("viqe", "stall")) return;
  r[OD_STATE / 4] = word(r, OD_STATE) | conFrameEnd;
  r[LINE_STATE1 / 4] = word(r, LINE_STATE1) | conRdmaDone;
}

int board_viqe_set_stall(bool on) { return board_knob_set_on("viqe", "stall", on); }

int board_viqe_set_film(bool on) { return board_knob_set_on("viqe", "film", on); }

int board_viqe_set_status_error(bool on) { return board_knob_set_on("viqe", "status_error", on); }

// Acts on the address range of the window, where the three setters above set knobs.
int board_viqe_set_map_fail(bool on) { return board_mem_set_refused(conBase, conSize, on); }

int board_viqe_counts_get(board_viqe_counts* out) {
  // The comma copies the counts first and then returns false, since nothing was changed.
  return with_state([&](viqe_state& s) { return *out = s.counts, false; });
}
