// The scaler channels: enable and disable of the three contexts, one register programming
// shared by every variant, and the completion wait on the channel's completion device.
#include "soc_log.h"
#include "soc_m2m_scaler.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fb.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "sys/sys_reg.h"

// Drives a hardware scaler through mapped registers, using three contexts: video, capture and a
// spare one. An enable call maps the clock and channel registers and powers the channel up; each
// scaling call then fills an m2m_job, and run writes it to the registers, starts the channel and
// waits for the end. Video and capture wait by polling a completion device, while the spare
// context watches the status register. The matching disable call powers the channel down and
// removes the mappings, after which run refuses work until the next enable.
sys_virtual vM2MScaler;
volatile uint32_t* pClockReg;
volatile uint32_t* M2MBaseAddress;
sys_virtual vM2MScalerCapture;
volatile uint32_t* pClockRegCapture;
volatile uint32_t* M2MBaseAddressforCapture;
// Minus 1 stands for no open device, here and in g_video_fd; run and context_close both test for
// it.
int Capture_fd = -1;
sys_virtual vM2MScaler1;
volatile uint32_t* pClockReg1;
volatile uint32_t* M2MBaseAddress1;
// Zero means not mapped, which is how the disable call knows what to free.
uintptr_t M2MSrcAddress;
uintptr_t M2MDstAddress;
uint32_t FB2_PAddr;

namespace {

constexpr uint32_t conAreaSize = 4u << 20;

int g_video_fd = -1;
pollfd g_video_poll;
pollfd g_capture_poll;

// One context: the named globals it lives in, its channel and its messages.
struct m2m_context {
  // References and not copies: opening or closing a context changes the named globals themselves,
  // so code using those names sees the same pointers.
  sys_virtual& map;
  volatile uint32_t*& clock;
  volatile uint32_t*& regs;
  int* fd;  // null: no completion device
  pollfd& poll_rec;
  uint32_t bit;
  uint32_t base;
  const char* device;
  const char* prefix;      // "m2m" or "m2m #1"
  const char* map_error;   // the channel window cannot be mapped
};

m2m_context g_video{vM2MScaler, pClockReg, M2MBaseAddress, &g_video_fd, g_video_poll, M2M_CH1_BIT,
                    M2M_CH1_REG_BASE, "/dev/soc-intr-sc1", "m2m", "M2MBaseAddress Alloc Error!"};
// Capture and the spare context use the same channel, bit and register base through separate
// mappings. Powering one down therefore powers down the channel of the other too.
m2m_context g_capture{vM2MScalerCapture, pClockRegCapture, M2MBaseAddressforCapture, &Capture_fd, g_capture_poll,
                      M2M_CH0_BIT, M2M_CH0_REG_BASE, "/dev/soc-intr-sc", "m2m #1",
                      "M2MBaseAddressCapture Alloc Error!"};
// Exists because the context's reference must bind to something; the spare context has no device
// to poll.
pollfd g_spare_poll;
m2m_context g_spare{vM2MScaler1, pClockReg1, M2MBaseAddress1, nullptr, g_spare_poll, M2M_CH0_BIT,
                    M2M_CH0_REG_BASE, nullptr, "m2m", "M2MBaseAddress Alloc Error!"};

// Offsets are given in bytes while the pointer steps in 32-bit words, so 0x34 becomes word 13.
volatile uint32_t* reg(volatile uint32_t* base, uint32_t offset) { return base + offset / 4; }

// One read-modify-write of a channel's bit in the power (0x30) or reset (0x34) register.
void clock_bit(const m2m_context& c, uint32_t offset, bool set) {
  volatile uint32_t* r = reg(c.clock, offset);
  // The register holds bits of more than this channel, so the others are written back as they were
  // read.
  uint32_t v = sys_readl(r);
  sys_writel(set ? v | c.bit : v & ~c.bit, r);
}

// Power up: reset set, power-down cleared, reset cleared. Down: reset, power-down set, reset cleared.
void channel_power(const m2m_context& c, bool up) {
  clock_bit(c, M2M_SW_RESET, true);
  clock_bit(c, M2M_POWER_DOWN, !up);
  clock_bit(c, M2M_SW_RESET, false);
}

// Maps both windows and powers the channel up; false when a step failed (messages printed,
// what was mapped stays until the disable).
bool context_open(m2m_context& c) {
  if (!Init_Virtual(&c.map, "/dev/mem")) {
    soc_log_error("Init_Virtual Alloc Error!\n");
    return false;
  }
  c.clock = static_cast<volatile uint32_t*>(SetVirtual(&c.map, M2M_CLOCK_REG_BASE, M2M_REG_WINDOW));
  if (!c.clock) {
    soc_log_error("pCKCReg Alloc Error!\n");
    return false;
  }
  c.regs = static_cast<volatile uint32_t*>(SetVirtual(&c.map, c.base, M2M_REG_WINDOW));
  if (!c.regs) {
    soc_log_error("%s\n", c.map_error);
    return false;
  }
  // Powering up goes through the clock window, and it is left until both windows are mapped so
  // that a failed open does not switch the channel on.
  channel_power(c, true);
  return true;
}

// Also works on a half-opened context, because each part is tested before it is released. The
// channel must be powered down while the clock window is still mapped.
void context_close(m2m_context& c) {
  if (c.fd && *c.fd >= 0) {
    close(*c.fd);
    *c.fd = -1;
  }
  if (c.clock) channel_power(c, false);
  if (c.clock) FreeVirtual(&c.map, const_cast<uint32_t*>(c.clock), M2M_REG_WINDOW);
  if (c.regs) FreeVirtual(&c.map, const_cast<uint32_t*>(c.regs), M2M_REG_WINDOW);
  // Null pointers make run return 0 and let a second close skip the power-down and the unmapping.
  c.clock = nullptr;
  c.regs = nullptr;
  DeInit_Virtual(&c.map);
}

int open_completion(m2m_context& c) {
  *c.fd = open(c.device, O_RDWR);
  // After a failed open the channel stays mapped and powered until the disable call, and the
  // negative descriptor is what the enable call returns.
  if (*c.fd < 0) soc_log_error("%s fd open error\n", c.prefix);
  return *c.fd;
}

enum wait_kind { WAIT_POLL, WAIT_BUSY };

// What one call writes, in the order the channel takes it.
struct m2m_job {
  uint32_t src_format;
  uint32_t src[3];
  // Sizes and offsets are packed in pairs, the first value in the low 16 bits and the second in
  // the high 16.
  uint32_t src_size, src_offsets;
  uint32_t dst_format;
  uint32_t dst[3];
  uint32_t dst_size, dst_offsets;
  // Kept apart from src_size because the ratio may use the cropped width while the size register
  // gets the full one.
  uint32_t in_w, in_h, out_w, out_h;  // the ratio's terms
  // Must point at storage that outlives the job; the constant arrays below do.
  const uint32_t* start;
  int start_count;
  bool control_clear_after;
  wait_kind wait;
  int timeout_ms;
};

// Each list is written value by value to the one control register, so the order within it matters.
constexpr uint32_t conStartVideo[] = {0x81000000u, 0x01000003u};
constexpr uint32_t conStartPlain[] = {0, 3};
constexpr uint32_t conStartReset[] = {0x80000000u, 0, 3};

// Polls the completion device; POLLIN acknowledges the status and ends the wait.
int wait_completion(m2m_context& c, int timeout_ms) {
  c.poll_rec = pollfd{*c.fd, POLLIN, 0};
  // A wake with neither POLLERR nor POLLIN polls again with the full timeout, so the timeout
  // limits one poll and not the whole wait.
  for (;;) {
    int r = poll(&c.poll_rec, 1, timeout_ms);
    // A signal that interrupts the poll also lands here and ends the wait as a failure.
    if (r < 0) {
      soc_log_error("%s poll error\n", c.prefix);
      return 0;
    }
    if (r == 0) {
      soc_log_info("%s poll timeout\n", c.prefix);
      return 0;
    }
    if (c.poll_rec.revents & POLLERR) {
      soc_log_info("%s poll POLLERR\n", c.prefix);
      return 0;
    }
    if (c.poll_rec.revents & POLLIN) {
      volatile uint32_t* status = reg(c.regs, M2M_STATUS);
      // Writes back exactly the bits that were read.
      sys_writel(sys_readl(status), status);
      return 1;
    }
  }
}

// There is no time limit: the loop gives up the processor between reads and ends only when one of
// the two status bits appears.
int wait_busy(m2m_context& c) {
  volatile uint32_t* status = reg(c.regs, M2M_STATUS);
  uint32_t v;
  while (!((v = sys_readl(status)) & (M2M_STATUS_DONE | M2M_STATUS_OTHER))) sched_yield();
  sys_writel(v, status);
  return 1;
}

// Programs the channel and waits. A closed context (or a zero output size, which no ratio can
// be computed for) is not touched.
int run(m2m_context& c, const m2m_job& j) {
  if (!c.regs || j.out_w == 0 || j.out_h == 0) return 0;
  volatile uint32_t* r = c.regs;
  sys_writel(j.src_format, reg(r, M2M_SRC_FORMAT));
  volatile uint32_t* cfg = reg(r, M2M_DST_CONFIG);
  // Only the low four bits hold the format; the rest of the register keeps its value.
  sys_writel((sys_readl(cfg) & ~0xFu) | (j.dst_format & 0xF), cfg);
  sys_writel(j.src[0], reg(r, M2M_SRC_Y));
  sys_writel(j.src[1], reg(r, M2M_SRC_CB));
  sys_writel(j.src[2], reg(r, M2M_SRC_CR));
  sys_writel(j.src_size, reg(r, M2M_SRC_SIZE));
  sys_writel(j.src_offsets, reg(r, M2M_SRC_OFFSET));
  sys_writel(j.dst[0], reg(r, M2M_DST_Y));
  sys_writel(j.dst[1], reg(r, M2M_DST_CB));
  sys_writel(j.dst[2], reg(r, M2M_DST_CR));
  sys_writel(j.dst_size, reg(r, M2M_DST_SIZE));
  sys_writel(j.dst_offsets, reg(r, M2M_DST_OFFSET));
  // The ratio is input over output in 1/256 steps, with width in the low half and height in the
  // high half. From 1920 x 1080 to 1280 x 720 both are 384, or 1.5, giving 0x01800180.
  sys_writel((j.in_w * 256 / j.out_w) | (j.in_h * 256 / j.out_h) << 16, reg(r, M2M_RATIO));
  // The control values come last because they start the channel, which needs its addresses, sizes
  // and ratio in place.
  for (int i = 0; i < j.start_count; ++i) sys_writel(j.start[i], reg(r, M2M_CONTROL));
  // Polling needs an open completion device. Without one the result is 0 although the channel has
  // been started.
  int done = j.wait == WAIT_BUSY ? wait_busy(c) : (c.fd && *c.fd >= 0 ? wait_completion(c, j.timeout_ms) : 0);
  if (done && j.control_clear_after) sys_writel(0, reg(r, M2M_CONTROL));
  return done;
}

uint32_t even(uint32_t v) { return v & ~1u; }
uint32_t eight(uint32_t v) { return v & ~7u; }
// The low value is masked so that it cannot spill into the high half. A pair of 1920 and 1080
// gives 0x04380780.
uint32_t pair(uint32_t lo, uint32_t hi) { return (lo & 0xFFFF) | hi << 16; }

// Destinations of three planes: Cb after w x h, Cr after a further quarter (or half) of it.
void planes(uint32_t* out, uint32_t d, uint32_t dw, uint32_t dh, uint32_t cr_div) {
  out[0] = d;
  out[1] = d + dw * dh;
  out[2] = out[1] + dw * dh / cr_div;
}

m2m_job video_job(uint32_t src_format, uint32_t sw, uint32_t h, uint32_t w, uint32_t src_offsets, uint32_t dw,
                  uint32_t dh, uint32_t y, uint32_t cb, uint32_t cr) {
  // Starts from zeros, so the destination format, planes and offsets must be filled in by the
  // caller; the start list and the timeout are defaults it may replace.
  m2m_job j{};
  j.src_format = src_format;
  j.src[0] = y;
  j.src[1] = cb;
  j.src[2] = cr;
  j.src_size = pair(sw, h);
  j.src_offsets = src_offsets;
  j.dst_size = pair(dw, dh);
  j.in_w = w;
  j.in_h = h;
  j.out_w = dw;
  j.out_h = dh;
  j.start = conStartVideo;
  j.start_count = 2;
  j.wait = WAIT_POLL;
  j.timeout_ms = 5000;
  return j;
}

void start_plain(m2m_job& j) {
  j.start = conStartPlain;
  j.start_count = 2;
}

void start_reset(m2m_job& j) {
  j.start = conStartReset;
  j.start_count = 3;
  // The control register is set back to 0 only after a completed run, not after a timeout or
  // error.
  j.control_clear_after = true;
}

}  // namespace

// The argument is ignored. The result is the completion device's descriptor, or a negative value
// on failure.
int M2M_ScalerForVideo_Enable(int) {
  if (!context_open(g_video)) return -1;
  return open_completion(g_video);
}

void M2M_ScalerForVideo_Disable() { context_close(g_video); }

int M2M_ScalerForCapture_Enable() {
  bool ok = context_open(g_capture);
  // Logged even when opening failed, in which case a pointer may be null.
  soc_log_info("pClockRegCapture %08X\n", (unsigned)(uintptr_t)pClockRegCapture);
  soc_log_info("M2MBaseAddressforCapture %08X\n", (unsigned)(uintptr_t)M2MBaseAddressforCapture);
  return ok ? open_completion(g_capture) : -1;
}

void M2M_ScalerForCapture_Disable() {
  context_close(g_capture);
  soc_log_info("M2M_ScalerForCapture_Disable\n");
}

int M2M_ScalerForVideo_Enable1() {
  soc_log_info("====M2M_ScalerForVideo_Enable1====\n");
  if (!context_open(g_spare)) return -1;
  void* src = SetVirtual(&vM2MScaler1, get_scaler_physical_address(), conAreaSize);
  if (!src) {
    soc_log_error("M2MBaseAddress Alloc Error!\n");
    return -1;
  }
  M2MSrcAddress = reinterpret_cast<uintptr_t>(src);
  soc_log_info("M2MSrcAddress : %08x \n", (unsigned)M2MSrcAddress);
  int fb = open("/dev/fb2", O_RDWR);
  fb_fix_screeninfo fix{};
  // The frame buffer device is opened just to learn where its memory starts physically. If that
  // fails, FB2_PAddr keeps its earlier value, and 0 means no destination can be mapped.
  if (fb >= 0 && ioctl(fb, FBIOGET_FSCREENINFO, &fix) == 0) FB2_PAddr = (uint32_t)fix.smem_start;
  if (fb >= 0) close(fb);
  void* dst = FB2_PAddr ? SetVirtual(&vM2MScaler1, FB2_PAddr, conAreaSize) : nullptr;
  if (!dst) {
    soc_log_error(">>>>>>>>>>M2MBaseAddress Alloc Error!\n");
    // Only the source area is undone here; the register windows and the power stay until
    // M2M_ScalerForVideo_Disable1.
    FreeVirtual(&vM2MScaler1, src, conAreaSize);
    M2MSrcAddress = 0;
    return -1;
  }
  M2MDstAddress = reinterpret_cast<uintptr_t>(dst);
  return 0;
}

void M2M_ScalerForVideo_Disable1() {
  soc_log_info("====M2M_ScalerForVideo_Disable1====\n");
  // Both areas were mapped through vM2MScaler1, so they must be freed before context_close shuts
  // that mapping object down.
  if (M2MSrcAddress) FreeVirtual(&vM2MScaler1, reinterpret_cast<void*>(M2MSrcAddress), conAreaSize);
  if (M2MDstAddress) FreeVirtual(&vM2MScaler1, reinterpret_cast<void*>(M2MDstAddress), conAreaSize);
  M2MSrcAddress = M2MDstAddress = 0;
  context_close(g_spare);
}

uintptr_t M2M_ScalerForVideo_GetSrcVAddr() { return M2MSrcAddress; }
uintptr_t M2M_ScalerForVideo_GetDstVAddr() { return M2MDstAddress; }
uint32_t M2M_ScalerForVideo_GetSrcPAddr() { return HW_MEM_BASE; }
uint32_t M2M_ScalerForVideo_GetDstPAddr() { return FB2_PAddr; }

int M2M_ScalerForVideo_With_Address(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                    uint32_t cr, uint32_t dst, uint32_t bottom_crop, uint32_t right_crop,
                                    uint32_t dst_format_flag) {
  // Crops must not exceed the sides, since the subtraction is unsigned. Rows are then rounded down
  // to 2 and columns to 8: 1088 less 8 gives 1080, and 1920 less 4 gives 1912.
  uint32_t h = even(sh - bottom_crop), w = eight(sw - right_crop);
  m2m_job j = video_job(0, sw, h, w, pair(w, w), dw, dh, y, cb, cr);
  j.dst_format = dst_format_flag ? 1 : 0;
  planes(j.dst, dst, dw, dh, 2);
  j.dst_offsets = pair(2 * dw, dw);
  return run(g_video, j);
}

int M2M_ScalerForVideo_With_Address_Stg1(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                         uint32_t cr, uint32_t dst, uint32_t bottom_crop, uint32_t right_crop,
                                         uint32_t) {
  uint32_t h = even(sh - bottom_crop), w = eight(sw - right_crop);
  m2m_job j = video_job(3, sw, h, w, pair(w, 0), dw, dh, y, cb, cr);
  j.dst_format = 3;
  // Divisor 4 makes each chroma plane a quarter of the luma size, where
  // M2M_ScalerForVideo_With_Address uses half.
  planes(j.dst, dst, dw, dh, 4);
  j.dst_offsets = pair(dw, 0);
  start_plain(j);
  return run(g_video, j);
}

int M2M_ScalerForVideo_With_Address_Stg2(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                         uint32_t cr, uint32_t dst, uint32_t bottom_crop, uint32_t right_crop,
                                         uint32_t dst_format_flag) {
  uint32_t h = even(sh - bottom_crop), w = eight(sw - right_crop);
  m2m_job j = video_job(10, sw, h, w, pair(w, w), dw, dh, y, cb, cr);
  j.dst_format = dst_format_flag ? 1 : 0;
  planes(j.dst, dst, dw, dh, 4);
  j.dst_offsets = pair(2 * dw, dw);
  start_plain(j);
  return run(g_video, j);
}

int M2M_ScalerForVideo_With_Offset(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                   uint32_t cr, uint32_t dst, uint32_t line_offset, uint32_t dst_format_flag) {
  // The source width and the line offset are separate here, so a rectangle can be cut out of a
  // wider frame. Nothing is cropped or rounded.
  m2m_job j = video_job(0, sw, sh, sw, pair(line_offset, line_offset), dw, dh, y, cb, cr);
  j.dst_format = dst_format_flag ? 1 : 0;
  planes(j.dst, dst, dw, dh, 2);
  j.dst_offsets = pair(2 * dw, dw);
  return run(g_video, j);
}

int M2M_ScalerForVideo_Interlaced(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t line_offset,
                                  uint32_t y, uint32_t dst, uint32_t bottom_crop, uint32_t right_crop) {
  uint32_t h = even(sh - bottom_crop), w = eight(sw - right_crop);
  // Chroma addresses follow from the line offset and the cropped height: with 720 and 480, Cb is
  // at y + 345600 and Cr 86400 further on.
  uint32_t cb = y + line_offset * h;
  m2m_job j = video_job(11, w, h, w, pair(line_offset, line_offset / 2), dw, dh, y, cb, cb + line_offset * h / 4);
  j.dst_format = 3;
  planes(j.dst, dst, dw, dh, 4);
  j.dst_offsets = pair(dw, dw / 2);
  start_reset(j);
  return run(g_video, j);
}

int M2M_ScalerForVideo(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t dst,
                       uint32_t bottom_crop, uint32_t right_crop) {
  uint32_t h = even(sh - bottom_crop), w = eight(sw - right_crop);
  // Unlike the interlaced variant, the planes are located by the uncropped size, so a crop does
  // not shift the chroma addresses.
  uint32_t cb = y + sw * sh;
  m2m_job j = video_job(11, sw, h, w, pair(w, w / 2), dw, dh, y, cb, cb + sw * sh / 4);
  j.dst_format = 3;
  planes(j.dst, dst, dw, dh, 4);
  j.dst_offsets = pair(dw, dw / 2);
  start_reset(j);
  j.timeout_ms = 1000;
  return run(g_video, j);
}

int M2M_ScalerForVideo_Thumbnail(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                 uint32_t cr, uint32_t dst, uint32_t planar) {
  uint32_t h = even(sh), w = eight(sw);
  // Separate chroma planes have lines half as long as luma, hence w / 2; otherwise both offsets
  // are w.
  m2m_job j = video_job(planar ? 3 : 11, sw, h, w, planar ? pair(w, w / 2) : pair(w, w), dw, dh, y, cb, cr);
  j.dst_format = 3;
  planes(j.dst, dst, dw, dh, 4);
  j.dst_offsets = pair(dw, dw / 2);
  start_plain(j);
  return run(g_video, j);
}

int M2M_ScalerForVideo_Capture(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                               uint32_t cr, uint32_t dst, uint32_t planar, uint32_t output_type) {
  uint32_t h = even(sh), w = eight(sw);
  // The planar test comes first, so output type 4 changes the source offsets only for frames that
  // are not planar.
  uint32_t offsets = planar ? pair(w, w / 2) : output_type == 4 ? pair(2 * w, w / 2) : pair(w, w);
  m2m_job j = video_job(planar ? 3 : 11, sw, h, w, offsets, dw, dh, y, cb, cr);
  // Types 1, 2 and 4 select formats 4, 0 and 3; other values fall back to 4.
  j.dst_format = output_type == 1 ? 4 : output_type == 2 ? 0 : output_type == 4 ? 3 : 4;
  if (output_type == 4) {
    planes(j.dst, dst, dw, dh, 4);
    j.dst_offsets = pair(dw, dw / 2);
  } else {
    j.dst[0] = dst;
    // Single-plane output: the other two destination addresses stay 0, and a width of 320 gives a
    // line offset of 640.
    j.dst_offsets = pair(2 * dw, 2 * dw);
  }
  start_plain(j);
  return run(g_capture, j);
}

int M2M_ScalerForVideo_DVDSubpic(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t src, uint32_t dst,
                                 uint32_t flag) {
  m2m_job j = video_job(flag ? 4 : 6, sw, sh, sw, pair(2 * sw, 2 * sw), dw, dh, src, 0, 0);
  j.dst_format = 4;
  j.dst[0] = dst;
  j.dst_offsets = pair(2 * dw, 2 * dw);
  start_plain(j);
  // The spare context has no completion device, so the default polling would make run return 0;
  // the status register is watched instead.
  j.wait = WAIT_BUSY;
  return run(g_spare, j);
}
