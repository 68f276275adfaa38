// The LCD controller helpers: layer format, plane addresses, window, layer and controller
// on/off, clearing a layer, chroma key, alpha blending, resolution and TV-out, over the
// frame-buffer devices' own requests.
#pragma once

#include <cstdint>
#include <linux/fb.h>

// The driver's requests on a layer's descriptor (raw numbers) and their records.
enum : unsigned long {
  // These are bare numbers without the size and direction bits that the _IOR and _IOW macros
  // encode, so a request does not tell how long its record is; the struct layouts below have to
  // match on their own.
  TCC_LCDC_LAYER_ONOFF = 16,
  TCC_LCDC_ALPHA_ONOFF = 17,
  TCC_LCDC_ALPHA_VALUE = 18,
  TCC_LCDC_CHROMA_ONOFF = 19,
  TCC_LCDC_CHROMA_B = 20,
  TCC_LCDC_CHROMA_A = 21,
  TCC_LCDC_SET_FORMAT = 23,
  TCC_LCDC_SET_ADDR = 24,
  TCC_LCDC_GET_ADDR = 25,
  TCC_LCDC_SET_OFFSET = 26,
  TCC_LCDC_SET_WINDOW = 27,
  TCC_LCDC_CONTROLLER_ONOFF = 28,
  TCC_LCDC_TVOUT_MODE = 96,
  TCC_LCDC_TVOUT_OPEN = 97,
  TCC_LCDC_TVOUT_CLOSE = 98,
};
inline constexpr uint32_t TCC_LCDC_FORMAT_VIDEO = 26;  // YCbCr 4:2:2 interleaved, the scaler's output
inline constexpr uint32_t TCC_LCDC_FORMAT_RGB565 = 10;
// One 16-bit pixel with chroma 0x80, the neutral value, in the high byte and luma 0 in the low
// byte. Filling the layer with zeros instead would leave chroma far off neutral and show a tint,
// not black.
inline constexpr uint16_t TCC_LCDC_VIDEO_BLACK = 0x8000;

struct tc_lcdc_addr { uint32_t y, cb, cr; };
struct tc_lcdc_offset { uint32_t offset0, offset1; };
struct tc_lcdc_window { uint32_t x, y, width, height; };
struct tc_lcdc_tvout { uint32_t mode, width, lines; };
// The records travel to the driver as raw memory, so a field added, widened or padded stops the
// build here instead of shifting what the driver reads.
static_assert(sizeof(tc_lcdc_addr) == 12 && sizeof(tc_lcdc_offset) == 8);
static_assert(sizeof(tc_lcdc_window) == 16 && sizeof(tc_lcdc_tvout) == 12);
static_assert(sizeof(fb_var_screeninfo) == 160);

int tc_lcdc_open_fb(const char* path);
void tc_lcdc_close_fb(int fd);
int tc_lcdc_get_resolution(int fd, uint32_t* width, uint32_t* height);
void tc_lcdc_set_resolution(int fd, uint32_t width, uint32_t height);
int tc_lcdc_set_color_format(int fd, uint32_t format);
int tc_lcdc_set_rgbOnOff(int rgb);
void tc_lcdc_set_tvoutmode(int fd, int type, tc_lcdc_tvout* record);
int tc_lcdc_open_tvoutmode(int fd);
int tc_lcdc_close_tvoutmode(int fd);
int tc_lcdc_set_fbonoff(const char* path, uint32_t on);
int tc_lcdc_set_lcdconoff(const char* path, uint32_t on);
int tc_lcdc_set_alphablending(const char* path, uint32_t value);
int tc_lcdc_disable_alphablending(const char* path);
int tc_lcdc_disalble_chromakey(const char* path);
// C linkage with default visibility exports this under its plain name. That name carries no
// parameter types, so a changed signature would still link against callers built with the old one.
extern "C" __attribute__((visibility("default"))) int tc_lcdc_set_chromakey(const char* path, uint32_t enable,
                                                                             void* record_a, void* record_b);
void* tc_lcdc_get_fbaddr(const char* path, uint32_t width, uint32_t height);
int tc_lcdc_free_fbaddr(void* address);
int tc_lcdc_set_fbclear(const char* path, uint32_t width, uint32_t height);
int tc_lcdc_set_fb_image_window(uint32_t width, uint32_t height);
uint32_t tc_lcdc_get_fb_defaultaddr();
int tc_lcdc_set_fb_defaultaddr();
int tc_lcdc_set_backlightOnOff(int x);
int tc_lcdc_set_OntheflyMode(int x);
