// The picture program's LCD controller wrappers: each opens a frame-buffer layer, sends one or
// two of the controller's requests and closes it. tc_lcdc_set_chromakey is exported by name for
// the platform library; the rest serve the image console.
#pragma once

#include <cstdint>
#include <linux/fb.h>

enum : unsigned long {
  PICTURE_LCDC_LAYER_ONOFF = 16,
  PICTURE_LCDC_ALPHA_ONOFF = 17,
  PICTURE_LCDC_ALPHA_VALUE = 18,
  PICTURE_LCDC_CHROMA_ONOFF = 19,
  PICTURE_LCDC_CHROMA_WORD_B = 20,
  PICTURE_LCDC_CHROMA_WORD_A = 21,
  PICTURE_LCDC_SET_FORMAT = 23,
  PICTURE_LCDC_SET_ADDR = 24,
  PICTURE_LCDC_SET_WINDOW = 27,
  PICTURE_LCDC_CONTROLLER_ONOFF = 28,
  PICTURE_LCDC_TVOUT_MODE = 96,
  PICTURE_LCDC_TVOUT_OPEN = 97,
  PICTURE_LCDC_TVOUT_CLOSE = 98,
};

struct LcdcTvoutRecord { int32_t code, width, height; };
struct LcdcImageWindow { int32_t x, y, width, height; };
struct LcdcLayerAddr { uint32_t a, b, c; };
static_assert(sizeof(LcdcTvoutRecord) == 12 && sizeof(LcdcImageWindow) == 16 && sizeof(LcdcLayerAddr) == 12);
static_assert(sizeof(fb_var_screeninfo) == 160);

// Key words are passed to requests 21 and 20 unchanged (on this board: the address of three u32).
extern "C" __attribute__((visibility("default"))) int tc_lcdc_set_chromakey(const char* path, int enable,
                                                                             void* key_a, void* key_b);

void tc_lcdc_set_backlightOnOff(int on);
void tc_lcdc_set_OntheflyMode(int on);
int tc_lcdc_set_tvoutmode(int fd, int mode, LcdcTvoutRecord* record);
int tc_lcdc_open_tvoutmode(int fd);
void tc_lcdc_close_tvoutmode(int fd);
int tc_lcdc_open_fb(const char* path);
void tc_lcdc_close_fb(int fd);
int tc_lcdc_get_resolution(int fd, int* width, int* height);
void tc_lcdc_set_resolution(int fd, int width, int height);
int tc_lcdc_set_color_format(int fd, int format);
int tc_lcdc_set_rgbOnOff(int on);
int tc_lcdc_set_fb_image_window(int width, int height);
uintptr_t tc_lcdc_get_fb_defaultaddr();
int tc_lcdc_set_fb_defaultaddr();
int tc_lcdc_disalble_chromakey(const char* path);
int tc_lcdc_disable_alphablending(const char* path);
int tc_lcdc_set_alphablending(const char* path, int alpha);
int tc_lcdc_set_lcdconoff(const char* path, int on);
int tc_lcdc_set_fbonoff(const char* path, int on);
// The mapping (width x height x 2 bytes) or MAP_FAILED; tc_lcdc_free_fbaddr releases it whole
// and closes its descriptor.
void* tc_lcdc_get_fbaddr(const char* path, int width, int height);
int tc_lcdc_free_fbaddr(void* address);
// fb0 gets 0x8000 in every pixel (video black), other layers zeros; returns 1.
int tc_lcdc_set_fbclear(const char* path, int width, int height);
