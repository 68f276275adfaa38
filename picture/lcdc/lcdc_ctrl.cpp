// The LCD controller wrappers over the frame-buffer layers' requests.
#include "lcdc_ctrl.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "soc_log.h"

namespace {

constexpr const char* conVideoLayer = "/dev/fb0";
// 768000 bytes, one 800x480 screen at two bytes per pixel.
constexpr size_t conLayerBytes = 800 * 480 * 2;
constexpr uint16_t conVideoBlack = 0x8000;

struct TvoutMode { int mode; LcdcTvoutRecord record; };
constexpr TvoutMode conTvoutModes[] = {
    {1, {0, 720, 480}},    {2, {1, 720, 480}},    {3, {16, 720, 576}},   {4, {17, 720, 576}},
    {5, {32, 720, 480}},   {6, {256, 720, 480}},  {7, {272, 720, 576}},  {8, {288, 720, 576}},
    {9, {304, 720, 576}},  {10, {320, 720, 576}}, {11, {336, 720, 576}}, {12, {4096, 720, 576}},
    {13, {4112, 720, 480}},
};
// No row of the table uses code 65535, so it can stand for "mode not found" and also be handed to
// the caller.
constexpr LcdcTvoutRecord conTvoutNone = {65535, 0, 0};

// A layer opened for the length of one wrapper.
struct Layer {
  // Negative when the open failed; the wrappers test it before sending anything. Copying is barred
  // because two copies would close the same descriptor twice.
  int fd;
  explicit Layer(const char* path) : fd(open(path, O_RDWR)) {}
  ~Layer() { if (fd >= 0) close(fd); }
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
};

// Mappings handed out by tc_lcdc_get_fbaddr with their length and descriptor.
struct Mapping { void* address; size_t length; int fd; };
// Guards g_lcdcMaps, where a null address marks a free slot. Eight mappings can be out at once; a
// ninth request gets MAP_FAILED.
std::mutex g_lcdcMapLock;
Mapping g_lcdcMaps[8];

// Opens path and sends request with a pointer to value; 1 when the layer does not open.
int send_word(const char* path, unsigned long request, int32_t value) {
  Layer layer(path);
  if (layer.fd < 0) return 1;
  // A refused request gives -1, which differs from the 1 of a layer that did not open. The driver
  // gets the address of a local, valid only during the call.
  return ioctl(layer.fd, request, &value);
}

void print_var(int fd) {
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

// Gives 0 when the query fails, the same value tc_lcdc_get_fb_defaultaddr returns for a layer that
// does not open.
uintptr_t video_layer_start(int fd) {
  fb_fix_screeninfo fix{};
  if (ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) return 0;
  return (uintptr_t)fix.smem_start;
}

}  // namespace

int tc_lcdc_set_chromakey(const char* path, int enable, void* key_a, void* key_b) {
  Layer layer(path);
  if (layer.fd < 0) return 1;
  void* p = mmap(nullptr, conLayerBytes, PROT_READ | PROT_WRITE, MAP_SHARED, layer.fd, 0);
  if (p == MAP_FAILED) return 1;
  // Runs for enable 0 as well, so switching the key off also wipes the layer's picture. A layer
  // that cannot be mapped has returned already, with no request sent.
  memset(p, 0, conLayerBytes);
  munmap(p, conLayerBytes);
  // Both key words go in before the switch, so keying does not start with old ones. Their results
  // are dropped; the switch alone decides the return value.
  ioctl(layer.fd, PICTURE_LCDC_CHROMA_WORD_A, key_a);
  ioctl(layer.fd, PICTURE_LCDC_CHROMA_WORD_B, key_b);
  return ioctl(layer.fd, PICTURE_LCDC_CHROMA_ONOFF, &enable);
}

void tc_lcdc_set_backlightOnOff(int) {}
void tc_lcdc_set_OntheflyMode(int) {}

// Fills record in every case. Mode 3 gives {16, 720, 576} and sends the mode request; 0 or 14
// matches no row, so record becomes {65535, 0, 0} and TV output is closed. The descriptor stays
// the caller's.
int tc_lcdc_set_tvoutmode(int fd, int mode, LcdcTvoutRecord* record) {
  *record = conTvoutNone;
  for (const TvoutMode& m : conTvoutModes)
    if (m.mode == mode) *record = m.record;
  if (record->code == conTvoutNone.code) return ioctl(fd, PICTURE_LCDC_TVOUT_CLOSE, 0);
  return ioctl(fd, PICTURE_LCDC_TVOUT_MODE, record);
}

int tc_lcdc_open_tvoutmode(int fd) { return ioctl(fd, PICTURE_LCDC_TVOUT_OPEN, 0); }

void tc_lcdc_close_tvoutmode(int fd) {
  if (fd != -1) ioctl(fd, PICTURE_LCDC_TVOUT_CLOSE, 0);
}

// The caller owns the descriptor and gives it back through tc_lcdc_close_fb; a failed open yields
// -1, which the close wrappers ignore.
int tc_lcdc_open_fb(const char* path) { return open(path, O_RDWR); }

void tc_lcdc_close_fb(int fd) {
  if (fd != -1) close(fd);
}

// The zeroed structure means that a failed query reports 0 x 0 along with its -1.
int tc_lcdc_get_resolution(int fd, int* width, int* height) {
  fb_var_screeninfo var{};
  int r = ioctl(fd, FBIOGET_VSCREENINFO, &var);
  *width = (int)var.xres;
  *height = (int)var.yres;
  return r;
}

void tc_lcdc_set_resolution(int fd, int width, int height) {
  print_var(fd);
  fb_var_screeninfo var{};
  // Read first, because the driver takes the whole structure: depth, virtual height and timings
  // are written back as they were. The virtual width follows the visible one.
  ioctl(fd, FBIOGET_VSCREENINFO, &var);
  var.xres = (uint32_t)width;
  var.yres = (uint32_t)height;
  var.xres_virtual = (uint32_t)width;
  ioctl(fd, FBIOPUT_VSCREENINFO, &var);
  soc_log_info("PUT VSCREENINFO: xres(%d), yres(%d)\n", width, height);
  print_var(fd);
}

int tc_lcdc_set_color_format(int fd, int format) { return ioctl(fd, PICTURE_LCDC_SET_FORMAT, &format); }

int tc_lcdc_set_rgbOnOff(int on) {
  // The result is not passed on; callers get 1 even if the layer did not open.
  send_word(conVideoLayer, PICTURE_LCDC_SET_FORMAT, on ? 10 : 26);
  return 1;
}

int tc_lcdc_set_fb_image_window(int width, int height) {
  Layer layer(conVideoLayer);
  if (layer.fd < 0) return 0;
  fb_var_screeninfo var{};
  ioctl(layer.fd, FBIOGET_VSCREENINFO, &var);
  video_layer_start(layer.fd);
  // The window starts at the layer's origin; only its size is the caller's choice.
  LcdcImageWindow window = {0, 0, width, height};
  ioctl(layer.fd, PICTURE_LCDC_SET_WINDOW, &window);
  return 0;
}

uintptr_t tc_lcdc_get_fb_defaultaddr() {
  Layer layer(conVideoLayer);
  return layer.fd < 0 ? 0 : video_layer_start(layer.fd);
}

int tc_lcdc_set_fb_defaultaddr() {
  Layer layer(conVideoLayer);
  if (layer.fd < 0) return 0;
  uint32_t start = (uint32_t)video_layer_start(layer.fd);
  // The same start goes into all three fields, which points the layer back at its own memory.
  LcdcLayerAddr addr = {start, start, start};
  ioctl(layer.fd, PICTURE_LCDC_SET_ADDR, &addr);
  return 0;
}

int tc_lcdc_disalble_chromakey(const char* path) { return send_word(path, PICTURE_LCDC_CHROMA_ONOFF, 0); }
int tc_lcdc_disable_alphablending(const char* path) { return send_word(path, PICTURE_LCDC_ALPHA_ONOFF, 0); }

int tc_lcdc_set_alphablending(const char* path, int alpha) {
  Layer layer(path);
  if (layer.fd < 0) return 1;
  // The value is set before blending is switched on, so the layer does not blend with an earlier
  // one. Only the switch's result is returned.
  ioctl(layer.fd, PICTURE_LCDC_ALPHA_VALUE, &alpha);
  int on = 1;
  return ioctl(layer.fd, PICTURE_LCDC_ALPHA_ONOFF, &on);
}

int tc_lcdc_set_lcdconoff(const char* path, int on) { return send_word(path, PICTURE_LCDC_CONTROLLER_ONOFF, on); }
int tc_lcdc_set_fbonoff(const char* path, int on) { return send_word(path, PICTURE_LCDC_LAYER_ONOFF, on); }

void* tc_lcdc_get_fbaddr(const char* path, int width, int height) {
  // Must precede the casts below, where a negative size would turn into a huge length.
  if (width <= 0 || height <= 0) return MAP_FAILED;
  int fd = open(path, O_RDWR);
  if (fd < 0) return MAP_FAILED;
  // Widened before multiplying, so the product is not formed in int; 800 x 480 gives 768000 bytes.
  size_t length = (size_t)width * (size_t)height * 2;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // Held from the search to the store, so two threads cannot claim the same slot.
  std::lock_guard<std::mutex> hold(g_lcdcMapLock);
  Mapping* slot = nullptr;
  for (Mapping& m : g_lcdcMaps)
    if (!m.address && !slot) slot = &m;
  if (p == MAP_FAILED || !slot) {
    // With no free slot the new mapping is undone, since tc_lcdc_free_fbaddr could not find it
    // later.
    if (p != MAP_FAILED) munmap(p, length);
    close(fd);
    return MAP_FAILED;
  }
  *slot = {p, length, fd};
  return p;
}

// Matches the exact start address and takes length and descriptor from the slot. An unknown
// address, null or MAP_FAILED changes nothing and still gives 1.
int tc_lcdc_free_fbaddr(void* address) {
  std::lock_guard<std::mutex> hold(g_lcdcMapLock);
  for (Mapping& m : g_lcdcMaps)
    if (m.address && m.address == address) {
      munmap(m.address, m.length);
      close(m.fd);
      // The null address makes the slot available again.
      m = {};
    }
  return 1;
}

int tc_lcdc_set_fbclear(const char* path, int width, int height) {
  void* p = tc_lcdc_get_fbaddr(path, width, height);
  if (p == MAP_FAILED) return 1;
  size_t pixels = (size_t)width * (size_t)height;
  // Compares the path text, so only this exact spelling gets the video value. It is written word
  // by word because its two bytes differ, which rules out memset.
  if (strcmp(path, conVideoLayer) == 0) {
    auto* px = static_cast<uint16_t*>(p);
    for (size_t i = 0; i < pixels; ++i) px[i] = conVideoBlack;
  } else {
    memset(p, 0, pixels * 2);
  }
  return tc_lcdc_free_fbaddr(p);
}
