// The progress animation: five RGB 5:6:5 screens drawn once into the frame buffer (three of
// progress, the finished one, the failed one), then panned until the update is done.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "soc_log.h"
#include "updater.h"

namespace {

constexpr int conScreens = 5;
// Both the index of the finished screen and the number of progress screens before it (0-2).
constexpr int conFinished = 3;
constexpr int conFailed = 4;
constexpr uint16_t conBackground = 30;
constexpr int conTextPx = 20;
constexpr const char* conResource = "c:\\zarnof\\resource\\updater.data";
// String numbers: progress, finished, failed.
constexpr UINT conStrProgress = 2, conStrFinished = 3, conStrFailed = 4;
constexpr UINT conBmpBackground = 10, conBmpProgress = 11;

// The frame buffer as the animation holds it; closed and unmapped at the end.
struct Frame {
  int fd = -1;
  uint16_t* screens = nullptr;
  size_t bytes = 0;
  fb_var_screeninfo var{};
  ~Frame() {
    if (screens) munmap(screens, bytes);
    if (fd >= 0) close(fd);
  }
  bool open_frame() {
    fd = open("/dev/fb0", O_RDWR);
    if (fd < 0) return fail("can't open /dev/fb0");
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0) return fail("can't get the screen information of /dev/fb0");
    // The screens lie one below the other in the virtual height: at 480 lines a screen, it must be
    // at least 2400.
    if (var.xres == 0 || var.yres == 0 || var.bits_per_pixel != 16 || var.yres_virtual < conScreens * var.yres)
      return fail("/dev/fb0 cannot hold five screens");
    bytes = (size_t)conScreens * 2 * var.xres * var.yres;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return fail("can't map /dev/fb0");
    screens = static_cast<uint16_t*>(p);
    return true;
  }
  static bool fail(const char* what) {
    soc_log_error("%s \n", what);
    return false;
  }
  uint16_t* screen(int i) const { return screens + (size_t)i * var.xres * var.yres; }
  void pan(uint32_t yoffset) {
    var.yoffset = yoffset;
    if (ioctl(fd, FBIOPAN_DISPLAY, &var) != 0) soc_log_error("can't pan /dev/fb0 \n");
  }
};

// Copies a bitmap of the resource file centred on the screen; its height, 0 when not loaded.
int draw_centred(HINSTANCE instance, UINT id, uint16_t* screen, int width, int height, std::vector<uint16_t>& buf) {
  SIZE size{};
  if (!instance || !LoatBitmapResourceData(instance, id, &size, buf.data(), (int)(buf.size() * 2))) return 0;
  BmpBitBlt_16(screen, width, (width - size.cx) / 2, (height - size.cy) / 2, size.cx, size.cy, buf.data(), size.cx, 0,
               0, 0xCC0020, 0, 0, 0);
  return size.cy;
}

void draw_screens(Frame& frame) {
  HINSTANCE instance = 0;
  if (!sysInitInstance(&instance, conResource)) {
    soc_log_error("Load %s failed \n", conResource);
    // Without the resource file the work goes on: the bitmaps and texts stay out, but there are
    // still five plain screens to pan.
    instance = 0;
  }
  sysGDIFontFileInit();
  sysGDIFontInit();
  int w = (int)frame.var.xres, h = (int)frame.var.yres;
  WCHAR text[55] = {};
  auto load = [&](UINT id) {
    // Emptied first, so that a string that fails to load does not leave the previous one on the
    // next screen.
    text[0] = 0;
    if (instance) LoadStringEx(instance, id, text, 55, g_iLanguage);
  };
  load(conStrProgress);
  for (int i = 0; i < conFinished; ++i) FillBuffer(instance, frame.screen(i), w, h, i, text, conTextPx);
  load(conStrFinished);
  FillBuffer(instance, frame.screen(conFinished), w, h, conFinished, text, conTextPx);
  load(conStrFailed);
  FillBuffer(instance, frame.screen(conFailed), w, h, conFailed, text, conTextPx);
  sysGDIFontClose();
  sysGDIFontFileClose();
  if (instance) sysCloseInstance(instance);
}

}  // namespace

void FillBuffer(HINSTANCE instance, uint16_t* screen, int width, int height, int index, LPCWSTR text, int text_size) {
  std::fill(screen, screen + (size_t)width * height, conBackground);
  // Room for one bitmap as large as the screen plus 1024 bytes. Both bitmaps use it in turn, each
  // being copied to the screen before the next is loaded.
  std::vector<uint16_t> buf(((size_t)width * height * 2 + 1024) / 2);
  draw_centred(instance, conBmpBackground, screen, width, height, buf);
  int y = (height - 26) / 2;
  if (index < conFinished) {
    int bh = draw_centred(instance, conBmpProgress + index, screen, width, height, buf);
    // The text goes 32 pixels above the top of the progress bitmap. At height 480 a bitmap 100
    // high starts at 190 and the text at 158; without a bitmap the text is at 208.
    y = (height - bh) / 2 - 32;
  }
  SIZE size{};
  Updater_GetSingleLineTextSize_16(text, -1, text_size, &size);
  Updater_DrawSingleLineText_16(screen, width, height, (width - size.cx) / 2, y, text, -1, text_size, 0);
}

DWORD Thread_Animate(LPVOID) {
  Frame frame;
  if (!frame.open_frame()) {
    // Set on failure too, so that a thread waiting for the flag is not held up by a missing frame
    // buffer.
    g_bThreadAnimateReady = true;
    return 0;
  }
  draw_screens(frame);
  g_bThreadAnimateReady = true;
  uint32_t h = frame.var.yres;
  while (!g_bUpdated) {
    Sleep(600);
    // Asked again after the sleep, so that the end screen follows at once without another progress
    // step.
    if (g_bUpdated) break;
    if (ioctl(frame.fd, FBIOGET_VSCREENINFO, &frame.var) != 0) continue;
    // Steps on from the offset the driver reports. With h = 480 it goes 0, 480, 960 and back to 0,
    // since 1440 is beyond 2 * h; the finished and failed screens at 1440 and 1920 are never
    // reached here.
    frame.pan(frame.var.yoffset + h <= 2 * h ? frame.var.yoffset + h : 0);
  }
  // g_bUpdateFailed is read only after g_bUpdated was seen, so the main thread must set it first
  // or a failed update could end on the finished screen.
  frame.pan((g_bUpdateFailed ? conFailed : conFinished) * h);
  return 0;
}
