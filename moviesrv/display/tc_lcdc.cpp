// The LCD controller helpers over the frame-buffer devices.
#include "soc_log.h"
#include "soc_output_gen.h"
#include "tc_lcdc.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Controls the LCD layers and TV output through ioctls on frame-buffer devices, and maps their
// memory for clearing or drawing. Apart from tc_lcdc_open_fb, helpers that take a path leave no
// descriptor open, while the ioctl helpers that take a descriptor keep it open for the caller.
// Mappings are noted in a small table under a mutex, from tc_lcdc_get_fbaddr until
// tc_lcdc_free_fbaddr. Return values follow no single rule, so check each helper before testing
// its result.
constexpr const char* conVideoLayer = "/dev/fb0";
// 768000 bytes: 800 by 480 pixels of two bytes.
constexpr uint32_t conPanelBytes = 800 * 480 * 2;

struct tvout_entry {
  int type;
  tc_lcdc_tvout record;
};
constexpr tvout_entry conTvoutModes[] = {
    {1, {0, 720, 480}},     {2, {1, 720, 480}},     {3, {16, 720, 576}},   {4, {17, 720, 576}},
    {5, {32, 720, 480}},    {6, {256, 720, 480}},   {7, {272, 720, 576}},  {8, {288, 720, 576}},
    {9, {304, 720, 576}},   {10, {320, 720, 576}},  {11, {336, 720, 576}}, {12, {4096, 720, 576}},
    {13, {4112, 720, 480}},
};
// Handed to the caller for a type that is not in the table; no entry uses the mode 0xFFFF.
constexpr tc_lcdc_tvout conTvoutNone = {0xFFFF, 0, 0};

// Mappings handed out by tc_lcdc_get_fbaddr, so that the free knows their length.
struct fb_mapping {
  // Null marks a free slot.
  void* address;
  size_t length;
};
std::mutex g_map_lock;
fb_mapping g_maps[8];

void remember(void* address, size_t length) {
  std::lock_guard<std::mutex> hold(g_map_lock);
  for (fb_mapping& m : g_maps)
    if (!m.address) {
      m = {address, length};
      return;
    }
}

size_t forget(void* address) {
  std::lock_guard<std::mutex> hold(g_map_lock);
  for (fb_mapping& m : g_maps)
    if (m.address == address) {
      // The length is saved before the slot is emptied for reuse.
      size_t length = m.length;
      m = {};
      return length;
    }
  // 0 stands for an address not in the table, and tc_lcdc_free_fbaddr then unmaps nothing.
  return 0;
}

// Opens path, sends one request with a one-word record and closes; 1 when it cannot open.
int request_word(const char* path, unsigned long request, uint32_t value) {
  int fd = tc_lcdc_open_fb(path);
  if (fd < 0) return 1;
  // The request takes the address of the word, not its value.
  int r = ioctl(fd, request, &value);
  tc_lcdc_close_fb(fd);
  return r;
}

void print_screen(int fd) {
  // Zeroed first, so a failed request logs zeros rather than stack contents.
  fb_var_screeninfo var{};
  fb_fix_screeninfo fix{};
  ioctl(fd, FBIOGET_VSCREENINFO, &var);
  ioctl(fd, FBIOGET_FSCREENINFO, &fix);
  soc_log_info("x res      : %d\n", var.xres);
  soc_log_info("y res      : %d\n", var.yres);
  soc_log_info("x res virt : %d\n", var.xres_virtual);
  soc_log_info("y res virt : %d\n", var.yres_virtual);
  soc_log_info("bpp        : %d\n", var.bits_per_pixel);
  soc_log_info("base       : %x\n", (unsigned)fix.smem_start);
  soc_log_info("buffer mem len : %d\n", fix.smem_len);
}

}  // namespace

int tc_lcdc_open_fb(const char* path) { return open(path, O_RDWR); }

void tc_lcdc_close_fb(int fd) {
  // -1 is what open returns on failure, so a failed descriptor may be passed in.
  if (fd != -1) close(fd);
}

int tc_lcdc_get_resolution(int fd, uint32_t* width, uint32_t* height) {
  // Because the record starts at zero, a failed request gives a width and height of 0 along with
  // the error result.
  fb_var_screeninfo var{};
  int r = ioctl(fd, FBIOGET_VSCREENINFO, &var);
  *width = var.xres;
  *height = var.yres;
  return r;
}

void tc_lcdc_set_resolution(int fd, uint32_t width, uint32_t height) {
  print_screen(fd);
  fb_var_screeninfo var{};
  // The current settings are read first, so that the write below changes the size and carries over
  // the rest, such as the pixel depth and the virtual height.
  ioctl(fd, FBIOGET_VSCREENINFO, &var);
  var.xres = width;
  var.yres = height;
  var.xres_virtual = width;
  ioctl(fd, FBIOPUT_VSCREENINFO, &var);
  soc_output_changed();
  soc_log_info("PUT VSCREENINFO: xres(%d), yres(%d)\n", width, height);
  print_screen(fd);
}

int tc_lcdc_set_color_format(int fd, uint32_t format) { return ioctl(fd, TCC_LCDC_SET_FORMAT, &format); }

int tc_lcdc_set_rgbOnOff(int rgb) {
  // The result of the request is dropped; the caller gets 1 in every case.
  request_word(conVideoLayer, TCC_LCDC_SET_FORMAT, rgb ? TCC_LCDC_FORMAT_RGB565 : TCC_LCDC_FORMAT_VIDEO);
  return 1;
}

// The record is an output in both cases. Type 3 fills it with mode 16 at 720 by 576 and selects
// that mode; an unlisted type such as 0 fills in conTvoutNone and closes the TV output.
void tc_lcdc_set_tvoutmode(int fd, int type, tc_lcdc_tvout* record) {
  for (const tvout_entry& e : conTvoutModes)
    if (e.type == type) {
      *record = e.record;
      ioctl(fd, TCC_LCDC_TVOUT_MODE, record);
      return;
    }
  *record = conTvoutNone;
  ioctl(fd, TCC_LCDC_TVOUT_CLOSE, 0);
}

int tc_lcdc_open_tvoutmode(int fd) { return ioctl(fd, TCC_LCDC_TVOUT_OPEN, 0); }

int tc_lcdc_close_tvoutmode(int fd) { return fd == -1 ? -1 : ioctl(fd, TCC_LCDC_TVOUT_CLOSE, 0); }

int tc_lcdc_set_fbonoff(const char* path, uint32_t on) {
  // The video layer is left alone, and the call returns 0 without opening the device.
  if (strcmp(path, conVideoLayer) == 0) return 0;
  return request_word(path, TCC_LCDC_LAYER_ONOFF, on);
}

int tc_lcdc_set_lcdconoff(const char* path, uint32_t on) { return request_word(path, TCC_LCDC_CONTROLLER_ONOFF, on); }

int tc_lcdc_set_alphablending(const char* path, uint32_t value) {
  int fd = tc_lcdc_open_fb(path);
  if (fd < 0) return 1;
  // The value is set before blending is enabled, so blending does not start with an older one.
  ioctl(fd, TCC_LCDC_ALPHA_VALUE, &value);
  uint32_t enable = 1;
  int r = ioctl(fd, TCC_LCDC_ALPHA_ONOFF, &enable);
  tc_lcdc_close_fb(fd);
  return r;
}

int tc_lcdc_disable_alphablending(const char* path) { return request_word(path, TCC_LCDC_ALPHA_ONOFF, 0); }

int tc_lcdc_disalble_chromakey(const char* path) { return request_word(path, TCC_LCDC_CHROMA_ONOFF, 0); }

int tc_lcdc_set_chromakey(const char* path, uint32_t enable, void* record_a, void* record_b) {
  int fd = tc_lcdc_open_fb(path);
  if (fd < 0) return 1;
  void* p = mmap(nullptr, conPanelBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // A failed mapping skips the clearing, but the chroma key is still set.
  if (p != MAP_FAILED) {
    memset(p, 0, conPanelBytes);
    munmap(p, conPanelBytes);
  }
  // Both key records go in before the switch, which also carries the caller's on or off.
  ioctl(fd, TCC_LCDC_CHROMA_A, record_a);
  ioctl(fd, TCC_LCDC_CHROMA_B, record_b);
  int r = ioctl(fd, TCC_LCDC_CHROMA_ONOFF, &enable);
  tc_lcdc_close_fb(fd);
  return r;
}

// Failure is reported as MAP_FAILED, not null, so callers must compare with that.
void* tc_lcdc_get_fbaddr(const char* path, uint32_t width, uint32_t height) {
  int fd = tc_lcdc_open_fb(path);
  if (fd < 0) return MAP_FAILED;
  // The cast makes the product size_t wide from the first multiplication.
  size_t length = (size_t)width * height * 2;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // A mapping stays valid after its descriptor is closed.
  close(fd);
  if (p != MAP_FAILED) remember(p, length);
  return p;
}

int tc_lcdc_free_fbaddr(void* address) {
  // The table supplies the length that munmap needs. An address already freed is no longer found,
  // so a second call unmaps nothing and still returns 1.
  size_t length = forget(address);
  if (length) munmap(address, length);
  return 1;
}

int tc_lcdc_set_fbclear(const char* path, uint32_t width, uint32_t height) {
  void* p = tc_lcdc_get_fbaddr(path, width, height);
  if (p == MAP_FAILED) return 1;
  size_t pixels = (size_t)width * height;
  if (strcmp(path, conVideoLayer) == 0) {
    uint16_t* px = static_cast<uint16_t*>(p);
    // The black value is a 16-bit pixel, which memset could not write as it repeats a single byte.
    // The other layers are cleared to zero bytes instead.
    for (size_t i = 0; i < pixels; ++i) px[i] = TCC_LCDC_VIDEO_BLACK;
  } else {
    memset(p, 0, pixels * 2);
  }
  tc_lcdc_free_fbaddr(p);
  return 1;
}

int tc_lcdc_set_fb_image_window(uint32_t width, uint32_t height) {
  int fd = tc_lcdc_open_fb(conVideoLayer);
  if (fd < 0) return 0;
  // The window starts at the origin, so width and height alone decide what it covers.
  tc_lcdc_window window = {0, 0, width, height};
  ioctl(fd, TCC_LCDC_SET_WINDOW, &window);
  tc_lcdc_close_fb(fd);
  return 0;
}

uint32_t tc_lcdc_get_fb_defaultaddr() {
  int fd = tc_lcdc_open_fb(conVideoLayer);
  if (fd < 0) return 0;
  // The zeroed record makes a failed request return 0, the same as a device that cannot be opened.
  fb_fix_screeninfo fix{};
  ioctl(fd, FBIOGET_FSCREENINFO, &fix);
  tc_lcdc_close_fb(fd);
  return (uint32_t)fix.smem_start;
}

int tc_lcdc_set_fb_defaultaddr() {
  int fd = tc_lcdc_open_fb(conVideoLayer);
  if (fd < 0) return 0;
  fb_fix_screeninfo fix{};
  ioctl(fd, FBIOGET_FSCREENINFO, &fix);
  uint32_t start = (uint32_t)fix.smem_start;
  // All three addresses get the start of the frame-buffer memory.
  tc_lcdc_addr addr = {start, start, start};
  ioctl(fd, TCC_LCDC_SET_ADDR, &addr);
  tc_lcdc_close_fb(fd);
  return 0;
}

int tc_lcdc_set_backlightOnOff(int x) { return x; }

int tc_lcdc_set_OntheflyMode(int x) { return x; }
