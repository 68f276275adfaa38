// The memory-to-memory scaler: two channels that really scale and convert between places of
// physical memory, their completion devices and knobs (board/board_scaler.h).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

#include "../board_held.h"
#include "../board_internal.h"
#include "board/board_knob.h"
#include "board/board_mem.h"
#include "board/board_scaler.h"
#include "board/board_viqe.h"
#include "scaler_job.h"
#include "ycbcr.h"

namespace {

// Carries out a scaling job inside the register write that starts it. channel_write hands the
// channel's registers to run_job, which decodes source and target, checks that the planes lie in
// memory, and scales with scaler_filter_job, copy_interleaved or scale_rows. It then sets the
// status bit, counts the job in the shared state and signals the eventfds that completion_open
// gave out. A write to STATUS clears bits and empties those eventfds again. g_fds belongs to this
// process and is guarded by g_fd_lock.
constexpr uint32_t conChannelBase[2] = {0xF0210000u, 0xF0220000u};
constexpr uint32_t conClockBase = 0xF0251000u;
// The channel's bit in both POWER_DOWN and SW_RESET of the clock block; either one set keeps the
// channel from running.
constexpr uint32_t conChannelBit[2] = {0x20, 0x40};
// STATUS bits set at the end of a job: conDone when it was carried out, conOther when it was
// refused.
constexpr uint32_t conDone = 0x10, conOther = 0x20;
constexpr const char* conCompletion[2] = {"/dev/soc-intr-sc", "/dev/soc-intr-sc1"};

// Byte offsets. The last three belong to the clock block at conClockBase, which is why 0x30 and
// 0x34 appear twice.
enum : uint32_t {
  SRC_Y = 0x00, SRC_SIZE = 0x0C, SRC_OFFSET = 0x10, SRC_FORMAT = 0x14, DST_Y = 0x20, DST_SIZE = 0x2C,
  DST_OFFSET = 0x30, DST_CONFIG = 0x34, RATIO = 0x40, CONTROL = 0x44, STATUS = 0x48,
  POWER_DOWN = 0x30, SW_RESET = 0x34, ROUTE = 0x38,
};

// Completion descriptors this process opened, per channel.
std::mutex g_fd_lock;
std::vector<int> g_fds[2];

// ---- counts (board/scaler.state, shared by the device's processes) ----

struct scaler_state {
  board_scaler_counts counts;
};

// The callbacks return true after changing the counts and false after only reading them.
template <typename F>
int with_state(F f) {
  return board_state_with<scaler_state>("scaler.state", f);
}

// ---- the picture ----

using picture = scaler_picture;
using target = scaler_target;
constexpr scaler_chroma PLANAR_420 = SCALER_PLANAR_420, PLANAR_422 = SCALER_PLANAR_422,
                        INTERLEAVED_420 = SCALER_INTERLEAVED_420;
// Control bit 24, set by the video start sequence: the channel filters; without it it takes the
// nearest source pixel.
constexpr uint32_t conControlFilter = 0x01000000u;

// The range must lie wholly within one of the two regions. The 64-bit arguments keep the end of a
// plane near the top of the 32-bit space from wrapping round. An empty range passes at any
// address.
bool ram(uint64_t phys, uint64_t bytes) {
  auto in = [&](uint64_t base, uint64_t size) { return phys >= base && phys + bytes <= base + size; };
  return bytes == 0 || in(BOARD_VCODEC_BASE, uint64_t{BOARD_VCODEC_MIB} << 20) || in(BOARD_FB_BASE, BOARD_FB_SIZE);
}

uint32_t word(const volatile uint32_t* regs, uint32_t offset) { return regs[offset / 4]; }

// Where the channel reads from; false for a format the block does not know.
bool source_of(int ch, const volatile uint32_t* regs, picture* p, const char** why, bool* routed) {
  const volatile uint32_t* clock = static_cast<volatile uint32_t*>(board_mem_ptr(conClockBase, 0x1000));
  uint32_t size = word(regs, SRC_SIZE), offsets = word(regs, SRC_OFFSET);
  // Channel 1 can be fed by the VIQE instead of memory. routed is set before the format is
  // checked, so run_job reports the output as done even when the job is then refused.
  if (ch == 1 && clock && (word(clock, ROUTE) & 3) == 3) {
    *routed = true;
    board_viqe_picture v;
    board_viqe_output(&v);
    uint32_t fmt = v.format;
    for (int i = 0; i < 3; ++i) p->planes[i] = v.planes[i];
    p->luma_stride = v.luma_stride;
    p->chroma_stride = v.chroma_stride;
    // On this route the width limit is the low half of SRC_OFFSET and the height limit the high
    // half of SRC_SIZE, each capped by the picture the VIQE delivers.
    p->width = std::min(offsets & 0xFFFF, v.width);
    p->height = std::min(size >> 16, v.height);
    if (fmt == 0) p->chroma = PLANAR_420;
    else if (fmt == 4 || fmt == 5) p->chroma = INTERLEAVED_420;
    else return *why = "VIQE input format", false;
    return true;
  }
  for (int i = 0; i < 3; ++i) p->planes[i] = word(regs, SRC_Y + 4 * i);
  p->width = size & 0xFFFF;
  p->height = size >> 16;
  p->luma_stride = offsets & 0xFFFF;
  p->chroma_stride = offsets >> 16;
  switch (word(regs, SRC_FORMAT)) {
    // A chroma stride of 0 is derived from the luma stride: 720 gives 360 for separate planes, but
    // 720 for interleaved CbCr, whose rows hold two bytes per pair of pixels.
    case 0: case 3: p->chroma = PLANAR_420; if (!p->chroma_stride) p->chroma_stride = p->luma_stride / 2; break;
    case 2: p->chroma = PLANAR_422; if (!p->chroma_stride) p->chroma_stride = p->luma_stride / 2; break;
    case 11: p->chroma = INTERLEAVED_420; if (!p->chroma_stride) p->chroma_stride = p->luma_stride; break;
    // The comma expression stores the reason for run_job's message and returns false.
    default: return *why = "source format", false;
  }
  return true;
}

bool target_of(const volatile uint32_t* regs, target* t, const char** why) {
  for (int i = 0; i < 3; ++i) t->planes[i] = word(regs, DST_Y + 4 * i);
  uint32_t size = word(regs, DST_SIZE), offsets = word(regs, DST_OFFSET);
  t->width = size & 0xFFFF;
  t->height = size >> 16;
  t->luma_stride = offsets & 0xFFFF;
  t->chroma_stride = offsets >> 16;
  t->format = word(regs, DST_CONFIG) & 0xF;
  if (t->format != 0 && t->format != 3 && t->format != 4) return *why = "destination format", false;
  // Only format 3 has chroma planes of its own, so only there does a missing stride matter; a
  // width of 640 gives 320.
  if (t->format == 3 && !t->chroma_stride) t->chroma_stride = t->width / 2;
  return true;
}

// Bytes of a plane of rows rows, each row_bytes long, stride apart.
uint64_t extent(uint32_t stride, uint32_t rows, uint64_t row_bytes) {
  // The last row counts only its own bytes, so a picture may end right at the end of memory. With
  // stride 1024, 3 rows and 720 bytes a row the result is 2 x 1024 + 720 = 2768.
  return rows == 0 ? 0 : uint64_t{stride} * (rows - 1) + row_bytes;
}

bool memory_holds(const picture& p, const target& t) {
  // Odd sizes round up: 5 luma rows in 4:2:0 need 3 chroma rows, and a width of 5 needs 3 bytes
  // per planar chroma row or 6 bytes of interleaved pairs.
  uint32_t chroma_rows = p.chroma == PLANAR_422 ? p.height : (p.height + 1) / 2;
  uint32_t chroma_row = p.chroma == INTERLEAVED_420 ? (p.width + 1) & ~1u : (p.width + 1) / 2;
  if (!ram(p.planes[0], extent(p.luma_stride, p.height, p.width))) return false;
  if (!ram(p.planes[1], extent(p.chroma_stride, chroma_rows, chroma_row))) return false;
  if (p.chroma != INTERLEAVED_420 && !ram(p.planes[2], extent(p.chroma_stride, chroma_rows, chroma_row))) return false;
  // Formats 0 and 4 both take two bytes per pixel in a single plane.
  uint64_t row = t.format == 3 ? t.width : uint64_t{t.width} * 2;
  if (!ram(t.planes[0], extent(t.luma_stride, t.height, row))) return false;
  if (t.format == 3)
    for (int i = 1; i < 3; ++i)
      if (!ram(t.planes[i], extent(t.chroma_stride, (t.height + 1) / 2, (t.width + 1) / 2))) return false;
  return true;
}

// Asks for one byte only, so the pointer says nothing about the plane's length; memory_holds has
// to pass first.
uint8_t* mem(uint32_t phys) { return static_cast<uint8_t*>(board_mem_ptr(phys, 1)); }

struct source_rows {
  const uint8_t* y;
  const uint8_t* cb;
  const uint8_t* cr;  // null for interleaved CbCr (at cb)
};

// Per destination column, the source column (stepped by the ratio, clamped to the picture).
thread_local std::vector<uint32_t> t_columns;

template <bool Interleaved>
inline void chroma_at(const source_rows& r, uint32_t sx, int* cb, int* cr) {
  // Clearing the low bit finds the start of the pair: column 5 reads bytes 4 and 5 of an
  // interleaved row, or byte 2 of each separate plane.
  if (Interleaved) {
    const uint8_t* c = r.cb + (sx & ~1u);
    *cb = c[0];
    *cr = c[1];
  } else {
    *cb = r.cb[sx >> 1];
    *cr = r.cr[sx >> 1];
  }
}

template <bool Interleaved>
void scale_rows(const picture& p, const target& t, uint32_t ratio) {
  uint32_t rh = ratio & 0xFFFF, rv = ratio >> 16;
  t_columns.resize(t.width + 1);
  // The ratio is 8.8 fixed point, so 512 picks columns 0, 2, 4 and 128 picks 0, 0, 1, 1. The clamp
  // repeats the last column once the steps pass the edge; the width must not be 0 here, which
  // run_job ensures.
  for (uint32_t x = 0; x <= t.width; ++x) t_columns[x] = std::min<uint32_t>((uint64_t{x} * rh) >> 8, p.width - 1);
  const uint32_t* cols = t_columns.data();
  const uint8_t *sy = mem(p.planes[0]), *scb = mem(p.planes[1]), *scr = mem(p.planes[2]);
  uint8_t *dy = mem(t.planes[0]), *dcb = mem(t.planes[1]), *dcr = mem(t.planes[2]);
  for (uint32_t y = 0; y < t.height; ++y) {
    uint32_t row = std::min<uint32_t>((uint64_t{y} * rv) >> 8, p.height - 1);
    // 4:2:2 has a chroma row for each luma row, 4:2:0 one for every two.
    uint32_t crow = p.chroma == PLANAR_422 ? row : row >> 1;
    source_rows r{sy + uint64_t{row} * p.luma_stride, scb + uint64_t{crow} * p.chroma_stride,
                  Interleaved ? nullptr : scr + uint64_t{crow} * p.chroma_stride};
    uint8_t* out = dy + uint64_t{y} * t.luma_stride;
    if (t.format == 0) {
      // Two pixels share four bytes in the order Y, Cb, Y, Cr, with the chroma taken at the first
      // pixel's column.
      for (uint32_t x = 0; x + 1 < t.width + 1; x += 2) {
        int cb, cr;
        chroma_at<Interleaved>(r, cols[x], &cb, &cr);
        out[0] = r.y[cols[x]];
        out[1] = (uint8_t)cb;
        // With an odd width the last pair has no second pixel, so it repeats the first one's luma.
        out[2] = x + 1 < t.width ? r.y[cols[x + 1]] : r.y[cols[x]];
        out[3] = (uint8_t)cr;
        out += 4;
      }
    } else if (t.format == 4) {
      uint16_t* px = reinterpret_cast<uint16_t*>(out);
      for (uint32_t x = 0; x < t.width; ++x) {
        int cb, cr;
        chroma_at<Interleaved>(r, cols[x], &cb, &cr);
        px[x] = ycbcr_to_rgb565(r.y[cols[x]], cb, cr);
      }
    } else {
      for (uint32_t x = 0; x < t.width; ++x) out[x] = r.y[cols[x]];
      // The 4:2:0 target has half the chroma rows: target rows 0 and 2 fill chroma rows 0 and 1,
      // and odd rows write luma only.
      if ((y & 1) == 0) {
        uint8_t* ocb = dcb + uint64_t{y / 2} * t.chroma_stride;
        uint8_t* ocr = dcr + uint64_t{y / 2} * t.chroma_stride;
        for (uint32_t x = 0; x < t.width; x += 2) {
          int cb, cr;
          chroma_at<Interleaved>(r, cols[x], &cb, &cr);
          ocb[x / 2] = (uint8_t)cb;
          ocr[x / 2] = (uint8_t)cr;
        }
      }
    }
  }
}

// A 1:1 job from luma and interleaved CbCr into 4:2:2 interleaved (the video path's copy): each
// output row is the luma row and the CbCr row interleaved byte by byte.
using bytes16 = uint8_t __attribute__((vector_size(16)));
// Shuffle indices 0 to 15 pick luma bytes and 16 to 31 CbCr bytes, so conLow yields y0, uv0, y1,
// uv1 up to y7, uv7 and conHigh the other eight pairs.
constexpr bytes16 conLow = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
constexpr bytes16 conHigh = {8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31};

bool copy_interleaved(const picture& p, const target& t, uint32_t ratio) {
  // The ratio must be exactly 256 in both halves, one source pixel per target pixel.
  if (ratio != (256u | 256u << 16) || p.chroma != INTERLEAVED_420 || t.format != 0) return false;
  const uint8_t *sy = mem(p.planes[0]), *suv = mem(p.planes[1]);
  uint8_t* dy = mem(t.planes[0]);
  // An even width keeps each Cb together with its Cr, and the smaller of the two sizes keeps the
  // copy inside both pictures.
  uint32_t w = std::min(t.width, p.width) & ~1u, rows = std::min(t.height, p.height);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* y = sy + uint64_t{r} * p.luma_stride;
    const uint8_t* uv = suv + uint64_t{r / 2} * p.chroma_stride;
    uint8_t* out = dy + uint64_t{r} * t.luma_stride;
    uint32_t k = 0;
    // Sixteen pixels become 32 output bytes per round; the loop below finishes the rest. A width
    // of 40 takes two rounds and then 8 single pixels.
    for (; k + 16 <= w; k += 16) {
      bytes16 a, b;
      memcpy(&a, y + k, 16);
      memcpy(&b, uv + k, 16);
      bytes16 lo = __builtin_shuffle(a, b, conLow), hi = __builtin_shuffle(a, b, conHigh);
      memcpy(out + 2 * k, &lo, 16);
      memcpy(out + 2 * k + 16, &hi, 16);
    }
    for (; k < w; ++k) {
      out[2 * k] = y[k];
      out[2 * k + 1] = uv[k];
    }
  }
  // False when part of the target was left unwritten, for example with an odd width or a target
  // larger than the picture. run_job then does the whole job again with scale_rows, which clamps
  // at the edges.
  return w == t.width && rows == t.height;
}

void signal_completion(int ch) {
  std::lock_guard<std::mutex> hold(g_fd_lock);
  uint64_t one = 1;
  // Adding 1 to an eventfd makes it readable, which wakes a caller polling the completion device.
  for (int fd : g_fds[ch])
    if (write(fd, &one, sizeof one) != (ssize_t)sizeof one) perror("board: scaler completion");
}

void drain_completion(int ch) {
  std::lock_guard<std::mutex> hold(g_fd_lock);
  uint64_t v;
  // A read takes the whole counter and resets it to 0; the next one fails because the descriptor
  // does not block, and that ends the loop.
  for (int fd : g_fds[ch])
    while (read(fd, &v, sizeof v) == (ssize_t)sizeof v) {
    }
}

void run_job(int ch, volatile uint32_t* regs, bool filter) {
  // A stalled job leaves no trace: no status bit, no count and no signal, so a waiting caller runs
  // into its own timeout.
  if (board_knob_on("scaler", "stall")) return;
  picture p{};
  target t{};
  const char* why = nullptr;
  uint32_t ratio = word(regs, RATIO);
  bool routed = false;
  bool ok = source_of(ch, regs, &p, &why, &routed) && target_of(regs, &t, &why);
  // A size of 0 must stop here, as scale_rows clamps to width - 1 and height - 1, which would wrap
  // to a huge index.
  if (ok && (p.width == 0 || p.height == 0 || t.width == 0 || t.height == 0 || (ratio & 0xFFFF) == 0 || (ratio >> 16) == 0))
    ok = false, why = "empty picture or ratio";
  if (ok && !memory_holds(p, t)) ok = false, why = "a plane outside physical memory";
  // The three ways are tried in order. The filter declines when there is nothing to scale or
  // libswscale refuses, the plain copy when the job is not 1:1 in its formats, and scale_rows
  // takes whatever remains.
  if (ok && !(filter && scaler_filter_job(p, t, ratio)) && !copy_interleaved(p, t, ratio)) {
    if (p.chroma == INTERLEAVED_420)
      scale_rows<true>(p, t, ratio);
    else
      scale_rows<false>(p, t, ratio);
  } else if (!ok) {
    fprintf(stderr, "board: scaler channel %d refused a job: %s (src %08x %ux%u, dst %08x %ux%u)\n", ch, why,
            p.planes[0], p.width, p.height, t.planes[0], t.width, t.height);
  }
  // The VIQE's output is given back only after its pixels have been read.
  if (routed) board_viqe_output_done();
  // The status bit is set before the signal so that a woken caller finds it. Refused jobs are
  // signalled too, with conOther in place of conDone.
  regs[STATUS / 4] = regs[STATUS / 4] | (ok ? conDone : conOther);
  with_state([&](scaler_state& s) {
    ++(ok ? s.counts.jobs : s.counts.refused)[ch];
    return true;
  });
  signal_completion(ch);
}

bool channel_running(int ch) {
  const volatile uint32_t* clock = static_cast<volatile uint32_t*>(board_mem_ptr(conClockBase, 0x1000));
  // Both the power-down and the reset bit must be clear; without the clock registers the channel
  // does not run.
  return clock && !(word(clock, POWER_DOWN) & conChannelBit[ch]) && !(word(clock, SW_RESET) & conChannelBit[ch]);
}

template <int Ch>
void channel_write(uint32_t phys, uint32_t value, volatile uint32_t* reg) {
  uint32_t offset = phys - conChannelBase[Ch];
  // Writing 1 to a STATUS bit clears it: 0x30 with 0x10 written leaves 0x20. Pending signals are
  // dropped as well, so the next wake-up belongs to a later job.
  if (offset == STATUS) {
    *reg = *reg & ~value;
    drain_completion(Ch);
    return;
  }
  *reg = value;
  // A job starts only when both low bits are written together. The new value is already stored,
  // and stepping back CONTROL / 4 words from this register gives run_job the start of the window.
  if (offset == CONTROL && (value & 3) == 3 && channel_running(Ch))
    run_job(Ch, reg - CONTROL / 4, (value & conControlFilter) != 0);
}

constexpr board_reg_window conScaler0 = {"scaler0", conChannelBase[0], 0x1000, nullptr, channel_write<0>};
constexpr board_reg_window conScaler1 = {"scaler1", conChannelBase[1], 0x1000, nullptr, channel_write<1>};
BOARD_REG_WINDOW(conScaler0)
BOARD_REG_WINDOW(conScaler1)

// ---- completion devices ----

int channel_of(const char* path) { return strcmp(path, conCompletion[1]) == 0 ? 1 : 0; }

int completion_present(const char*) { return board_knob_on("scaler", "missing") ? 0 : 1; }

int completion_open(const char* path, int) {
  if (!completion_present(path)) {
    errno = ENOENT;
    return -1;
  }
  // EFD_NONBLOCK is essential: drain_completion reads until a read fails, and a blocking
  // descriptor would hang it while it holds g_fd_lock.
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> hold(g_fd_lock);
  g_fds[channel_of(path)].push_back(fd);
  return fd;
}

void completion_close(int fd) {
  std::lock_guard<std::mutex> hold(g_fd_lock);
  // The path is not known here, so both lists are searched. A number left behind could later
  // belong to another file, and signal_completion would write into it.
  for (auto& list : g_fds) list.erase(std::remove(list.begin(), list.end(), fd), list.end());
}

constexpr board_model conCompletion0 = {"/dev/soc-intr-sc", completion_open, nullptr, completion_close,
                                        completion_present, nullptr};
constexpr board_model conCompletion1 = {"/dev/soc-intr-sc1", completion_open, nullptr, completion_close,
                                        completion_present, nullptr};
BOARD_MODEL(conCompletion0)
BOARD_MODEL(conCompletion1)

}  // namespace

int board_scaler_set_stall(bool on) { return board_knob_set_on("scaler", "stall", on); }

int board_scaler_set_missing(bool on) { return board_knob_set_on("scaler", "missing", on); }

int board_scaler_counts_get(board_scaler_counts* out) {
  return with_state([&](scaler_state& s) { return *out = s.counts, false; });
}
