// The display layers of the screen: their memory mapped from the frame-buffer devices, the
// counters and modes every process of the device shares (board/zarnof.screen), and the calls
// that fill, show and hand over whole layers.
#include "zarnof_screen.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zarnof_state.h"
#include "zarnof_win.h"

namespace {

// Two bytes per pixel. Used as the length of each layer mapping and of the copy in
// show_front_pane.
constexpr size_t conLayerBytes = (size_t)ZAR_SCREEN_W * ZAR_SCREEN_H * 2;
static_assert(conLayerBytes == 768000);
// Layer 0 is fb1 and layer 1 is fb2. fb0 is the video layer, which picture mode uses.
constexpr const char* conLayerDevice[ZAR_LAYERS] = {"/dev/fb1", "/dev/fb2"};
constexpr unsigned conLayerOnOff = 16, conFormat = 23;  // the LCD controller's requests
constexpr uint32_t conFormatRgb565 = 10, conFormatYcbcr = 26;

// Shared by the processes of the device; every field is read and written atomically.
struct ZarScreenShared {
  // The layout is common to all processes that map the file, so they must agree on the order and
  // size of these fields.
  uint32_t magic;
  uint32_t flushes;
  // Counts flushes per layer, while flushes above rises once per call whatever the number of
  // layers.
  uint32_t swap[ZAR_LAYERS];
  uint32_t hidden[ZAR_LAYERS];  // 1 while a layer is switched off
  uint32_t video;               // video mode
  uint32_t picture;             // picture mode
};
constexpr uint32_t conScreenMagic = 0x4E524353u;  // "SCRN"

// Held while layer pixels are written. Code outside gets it through zar_draw_mutex.
std::mutex g_drawMutex;
// Guards the first mapping of the layers and of the shared block. zar_pixel_of may need it while a
// caller draws, so g_drawMutex must not be taken under it.
std::mutex g_mapMutex;
uint16_t* g_layer[ZAR_LAYERS];
std::atomic<ZarScreenShared*> g_shared{nullptr};  // read on every pixel's colour: no lock
std::vector<uint16_t> g_pane;  // picture mode's two screens
// First row of the pane on show: 0 or ZAR_SCREEN_H.
int g_frontOffset;

// Maps the shared block on first use and keeps it. A failure is not remembered, so the next call
// tries again; callers must cope with null.
ZarScreenShared* shared() {
  if (ZarScreenShared* s = g_shared.load(std::memory_order_acquire)) return s;
  std::lock_guard<std::mutex> g(g_mapMutex);
  // Another thread may have finished the mapping while this one waited for the lock.
  if (ZarScreenShared* s = g_shared.load(std::memory_order_acquire)) return s;
  char path[512];
  if (zar_root_file("board/zarnof.screen", path, sizeof path) != 0) return nullptr;
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // A new file grows to full size filled with zeros, which is the starting state of the counters
  // and modes. Touching a mapped page beyond the end of the file would raise SIGBUS.
  if (ftruncate(fd, sizeof(ZarScreenShared)) != 0) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, sizeof(ZarScreenShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping outlives the descriptor.
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  ZarScreenShared* s = static_cast<ZarScreenShared*>(p);
  uint32_t zero = 0;
  // Only the process that finds 0 writes the mark, and nothing else in the block is reset, so
  // counters already running carry on.
  __atomic_compare_exchange_n(&s->magic, &zero, conScreenMagic, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  g_shared.store(s, std::memory_order_release);
  return s;
}

uint32_t load(const uint32_t* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void store(uint32_t* p, uint32_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

// One controller request on a frame-buffer device.
void lcdc_request(const char* device, unsigned request, uint32_t value) {
  int fd = open(device, O_RDWR | O_CLOEXEC);
  // Requests are best effort: a device that does not open is passed over and the result of ioctl
  // is not reported.
  if (fd < 0) return;
  uint32_t arg[4] = {value, 0, 0, 0};
  ioctl(fd, request, arg);
  close(fd);
}

uint16_t pixel_of_argb(DWORD argb, int layer) {
  // Only a fully zero argb becomes the key. With any other value the alpha plays no part.
  if ((argb >> 24) == 0 && (argb & 0xFFFFFF) == 0) return ZAR_KEY;
  // Red sits in bits 16 to 23 of argb but in the low byte of a COLORREF, so the bytes are
  // reordered: 0xFF0000FF is blue and ends as 0x001F.
  COLORREF c = RGB((BYTE)(argb >> 16), (BYTE)(argb >> 8), (BYTE)argb);
  uint16_t p = zar_pixel_of(c, layer);
  return p == ZAR_KEY ? ZAR_NEAR_BLACK : p;  // an explicit colour is never the key
}

void fill_layer(int layer, uint16_t p) {
  // Fetched before the draw lock is taken, as it takes g_mapMutex itself. It is null for a bad
  // layer number or a device that cannot be mapped.
  uint16_t* px = zar_screen_layer(layer);
  if (!px) return;
  std::lock_guard<std::mutex> g(g_drawMutex);
  std::fill(px, px + ZAR_SCREEN_W * ZAR_SCREEN_H, p);
}

// Shows the front pane of picture mode on the video layer.
void show_front_pane() {
  if (g_pane.empty()) return;
  int fd = open("/dev/fb0", O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  void* m = mmap(nullptr, conLayerBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (m == MAP_FAILED) return;
  // The offset counts rows and the pointer moves in pixels, while the length is in bytes. Offset 0
  // copies the first screen and ZAR_SCREEN_H the second, so the copy ends within the pane.
  memcpy(m, g_pane.data() + (size_t)g_frontOffset * ZAR_SCREEN_W, conLayerBytes);
  munmap(m, conLayerBytes);
}

}  // namespace

std::mutex& zar_draw_mutex() { return g_drawMutex; }

// Each layer is mapped once, on first use, and later calls return the same pointer. After a
// failure the next call tries again.
uint16_t* zar_screen_layer(int layer) {
  if (layer < 0 || layer >= ZAR_LAYERS) return nullptr;
  std::lock_guard<std::mutex> g(g_mapMutex);
  if (g_layer[layer]) return g_layer[layer];
  int fd = open(conLayerDevice[layer], O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* p = mmap(nullptr, conLayerBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  g_layer[layer] = static_cast<uint16_t*>(p);
  return g_layer[layer];
}

// Packs to 5, 6 and 5 bits: RGB(255, 0, 255) gives 31 << 11 | 31 = 0xF81F.
uint16_t zar_pixel_of(COLORREF c, int layer) {
  uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  uint16_t p = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
  if (p != ZAR_KEY) return p;
  // A colour that happens to pack to the key is moved to near black, except on layer 0 in video
  // mode, where the key is let through.
  return layer == 0 && zarglInVideo() ? ZAR_KEY : ZAR_NEAR_BLACK;
}

// The top bits are repeated at the bottom so the full range is reached: 31 becomes 248 | 7 = 255,
// and 16 becomes 128 | 4 = 132.
COLORREF zar_colour_of(uint16_t p) {
  uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return RGB((BYTE)(r << 3 | r >> 2), (BYTE)(g << 2 | g >> 4), (BYTE)(b << 3 | b >> 2));
}

// The ends are handled apart: 255 and above skips reading dst, and 0 and below returns dst
// unchanged, even if it is the key.
uint16_t zar_blend(uint16_t dst, COLORREF c, int alpha, int layer) {
  if (alpha >= 255) return zar_pixel_of(c, layer);
  if (alpha <= 0) return dst;
  COLORREF d = zar_colour_of(dst);
  auto mix = [&](int shift) {
    // Each channel is weighted by alpha and rounded down: 200 over 100 at alpha 128 gives (25600 +
    // 12700) / 255 = 150.
    int s = (int)((c >> shift) & 0xFF), t = (int)((d >> shift) & 0xFF);
    return (BYTE)((s * alpha + t * (255 - alpha)) / 255);
  };
  return zar_pixel_of(RGB(mix(0), mix(8), mix(16)), layer);
}

void zar_screen_record(const char* fmt, ...) {
  char path[512];
  if (zar_root_file("board/zarnof.screen.log", path, sizeof path) != 0) return;
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  // One byte less than the buffer is offered, which keeps room for the newline.
  int n = vsnprintf(line, sizeof line - 1, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the length it wanted, not what it wrote. A text of 300 is cut to 254, and
  // with the newline 255 bytes go out.
  if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
  line[n++] = '\n';
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // The line goes out in a single write on an O_APPEND descriptor, so each process adds at the
  // current end of the log.
  if (write(fd, line, (size_t)n) != n) zar_error("zar_screen_record", __LINE__, "screen log not written \n");
  close(fd);
}

// Bit 0 of mask is layer 0 and bit 1 is layer 1.
void zar_screen_flushed(int mask) {
  ZarScreenShared* s = shared();
  if (!s) return;
  for (int l = 0; l < ZAR_LAYERS; ++l)
    if (mask & (1 << l)) __atomic_add_fetch(&s->swap[l], 1, __ATOMIC_ACQ_REL);
  // Raised last, so a reader that sees the new total also sees the new layer counts. It rises even
  // for an empty mask.
  __atomic_add_fetch(&s->flushes, 1, __ATOMIC_ACQ_REL);
}

void zarglEnter() {}
void zarglLeave() {}
void zarglFlush() { zar_screen_flushed(3); }
void zarglFlushLayer(int mask) { zar_screen_flushed(mask & 3); }
// The layer number becomes a mask: layer 1 gives 1 << 1 = 2.
void zarglFlushWindow(HWND hwnd) { zar_screen_flushed(1 << (GetWindowLayer(hwnd) & 1)); }

DWORD zarglGetLayerSwapCount(int layer) {
  ZarScreenShared* s = shared();
  return s && layer >= 0 && layer < ZAR_LAYERS ? load(&s->swap[layer]) : 0;
}

DWORD zar_screen_flush_count() {
  ZarScreenShared* s = shared();
  return s ? load(&s->flushes) : 0;
}

// Writes straight into the mapped layer and raises no counter, so a caller that wants the swap
// count to move must flush as well.
void zarglFillLayer(int layer, DWORD argb) { fill_layer(layer, pixel_of_argb(argb, layer)); }

void zarglFillLayerEx(int layer, DWORD argb, int flags) {
  // The flags are only recorded and do not change the fill.
  zar_screen_record("fill_layer_ex %d %08x %d", layer, argb, flags);
  zarglFillLayer(layer, argb);
}

void zarglSetLayerVisible(int layer, BOOL visible) {
  ZarScreenShared* s = shared();
  if (!s || layer < 0 || layer >= ZAR_LAYERS) return;
  // Stored as hidden rather than visible, so that the zeros of a new shared file mean both layers
  // are shown.
  store(&s->hidden[layer], visible ? 0 : 1);
  lcdc_request(conLayerDevice[layer], conLayerOnOff, visible ? 1 : 0);
  zar_screen_record("set_layer_visible %d %d", layer, visible ? 1 : 0);
}

void zarglSetLayerVisibleEx(int layer, BOOL lcd, BOOL hdmi) {
  // Recorded before the layer is checked, so calls with a bad layer show up in the log too. The
  // hdmi value goes no further than this record.
  zar_screen_record("set_layer_visible_ex %d %d %d", layer, lcd ? 1 : 0, hdmi ? 1 : 0);
  ZarScreenShared* s = shared();
  if (!s || layer < 0 || layer >= ZAR_LAYERS) return;
  store(&s->hidden[layer], lcd ? 0 : 1);
  lcdc_request(conLayerDevice[layer], conLayerOnOff, lcd ? 1 : 0);
}

BOOL zarglGetLayerVisible(int layer) {
  ZarScreenShared* s = shared();
  return s && layer >= 0 && layer < ZAR_LAYERS && !load(&s->hidden[layer]) ? TRUE : FALSE;
}

void zarglEnterVideo() {
  // The mode is shared, so it changes how zar_pixel_of treats the key on layer 0 in every process
  // that maps the file.
  if (ZarScreenShared* s = shared()) store(&s->video, 1);
  zar_screen_record("enter_video");
}
void zarglLeaveVideo() {
  if (ZarScreenShared* s = shared()) store(&s->video, 0);
  zar_screen_record("leave_video");
}
BOOL zarglInVideo() {
  ZarScreenShared* s = shared();
  return s && load(&s->video) ? TRUE : FALSE;
}

// The HDMI calls only leave a record; no mode or device is changed.
void zarglEnterHDMI(int width, int height, int bits) { zar_screen_record("enter_hdmi %d %d %d", width, height, bits); }
void zarglLeaveHDMI() { zar_screen_record("leave_hdmi"); }
void zarglEnterHDMI_MessageBox(int width, int height) { zar_screen_record("enter_hdmi_messagebox %d %d", width, height); }
void zarglLeaveHDMI_MessageBox() { zar_screen_record("leave_hdmi_messagebox"); }

void zarglEnterPicture() {
  if (ZarScreenShared* s = shared()) store(&s->picture, 1);
  // The pane holds 16-bit pixels, so fb0 is switched to RGB565 for as long as picture mode lasts.
  // zarglLeavePicture sets it to YCbCr.
  lcdc_request("/dev/fb0", conFormat, conFormatRgb565);
  zar_screen_record("enter_picture");
}

void zarglLeavePicture() {
  if (ZarScreenShared* s = shared()) store(&s->picture, 0);
  lcdc_request("/dev/fb0", conFormat, conFormatYcbcr);
  zar_screen_record("leave_picture");
}

// Must run before the pane is drawn or shown: until then zarglGetBasePaneBits gives null and
// show_front_pane does nothing. A repeated call clears both screens.
BOOL zarglBasePaneInit() {
  g_pane.assign((size_t)ZAR_SCREEN_W * ZAR_SCREEN_H * 2, 0);
  g_frontOffset = 0;
  return TRUE;
}
// Swapping with an empty vector gives the memory back, which clear() would not have to do.
// Pointers from zarglGetBasePaneBits end here.
void zarglBasePaneDeinit() { std::vector<uint16_t>().swap(g_pane); }
uint16_t* zarglGetBasePaneBits() { return g_pane.empty() ? nullptr : g_pane.data(); }
int zarglGetBaseFrontOffset_y() { return g_frontOffset; }

void zarglSetBaseFrontOffset_y(int rows) {
  // Any value other than ZAR_SCREEN_H selects the first screen, which keeps the copy within the
  // pane.
  g_frontOffset = rows == ZAR_SCREEN_H ? ZAR_SCREEN_H : 0;
  // The pane is copied to the device only here, so drawing into the front screen shows at the next
  // call, even with the same offset.
  show_front_pane();
}

BOOL GetScreenRect(RECT* rect) {
  if (!rect) return FALSE;
  *rect = {0, 0, ZAR_SCREEN_W, ZAR_SCREEN_H};
  return TRUE;
}
