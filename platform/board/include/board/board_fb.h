// The LCD controller of the board: frame-buffer layers "/dev/fb0" (video) and "/dev/fb1",
// "/dev/fb2" (GUI), whose memory lies in physical memory (BOARD_FB_BASE) so that the scaler and
// the other blocks reach it by address, the controller's own requests on them, and the
// composition of the layers into the panel, the TV picture and the HDMI picture.
//
// State that every process of the device shares: the layers' screen information
// (board/fbN.var), the controller's registers as its driver keeps them (board/lcdc.state) and a
// log of the requests (board/lcdc.log).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int BOARD_FB_LAYERS = 3;
inline constexpr unsigned BOARD_FB_WIDTH = 800;
inline constexpr unsigned BOARD_FB_HEIGHT = 480;

// Bytes of a layer's memory (smem_len); a mapping longer than this fails.
size_t board_fb_memory_size(int layer);
// Physical start of a layer's memory (smem_start).
uint32_t board_fb_phys(int layer);
// The host file that holds a layer's memory, at file offset board_fb_phys(layer); 0 or -1.
int board_fb_memory_path(int layer, char* out, size_t len);

// The controller's own requests (raw numbers on a layer's descriptor).
enum : unsigned {
  LCDC_LAYER_ONOFF = 16,
  LCDC_ALPHA_ONOFF = 17,
  LCDC_ALPHA_VALUE = 18,
  LCDC_CHROMA_ONOFF = 19,
  LCDC_CHROMA_B = 20,
  LCDC_CHROMA_A = 21,
  LCDC_FORMAT = 23,
  LCDC_SET_ADDR = 24,
  LCDC_GET_ADDR = 25,
  LCDC_OFFSETS = 26,
  LCDC_WINDOW = 27,
  LCDC_CONTROLLER_ONOFF = 28,
  LCDC_TV_MODE = 96,
  LCDC_TV_START = 97,
  LCDC_TV_STOP = 98,
};
// Layer formats: 26 YCbCr 4:2:2 interleaved (bytes Y0 Cb Y1 Cr; 0x8000 is black), 10 RGB 5:6:5.
inline constexpr uint32_t LCDC_FORMAT_YCBCR422 = 26;
inline constexpr uint32_t LCDC_FORMAT_RGB565 = 10;

struct board_lcdc_layer {
  uint32_t on;
  uint32_t format;
  uint32_t planes[3];     // physical Y, Cb, Cr (request 24)
  uint32_t offsets[2];    // request 26 as given
  uint32_t stride;        // bytes per row the layer reads: 2 x width after 27, offset0 after 26
  uint32_t window[4];     // x, y, width, height on the canvas
  uint32_t alpha_on, alpha;
  uint32_t chroma_on;
  uint32_t chroma_a[3];   // request 21: word 0 the key colour (RGB 5:6:5)
  uint32_t chroma_b[3];   // request 20: word 0 the key mask (0 means all bits)
};

struct board_lcdc_state {
  uint32_t magic;
  uint32_t version;
  uint32_t controller_on;  // request 28
  uint32_t tv_on;          // requests 97 and 98
  uint32_t tv_mode[3];     // request 96: mode code, width, lines
  uint32_t hdmi_on, hdmi_width, hdmi_height;  // set by the HDMI side of the board
  board_lcdc_layer layers[BOARD_FB_LAYERS];
  uint32_t window_off_canvas;  // compositions that found a window leaving the canvas
  uint32_t plane_outside;      // compositions that found a plane outside the layer's memory
};

// The controller's state as the processes of the device see it (0, or -1 without a root).
int board_lcdc_get(board_lcdc_state* out);
// The knob lcdc.missing (board/board_knob.h): while on, opening a layer fails with ENODEV (a
// driver that did not load).
int board_lcdc_set_missing(bool missing);
// Further knobs: lcdc.fail_request=N (layer request N fails with EIO), lcdc.fail_map (a mapping
// of a layer fails with ENOMEM), lcdc.boot=update (below).
// The start into the firmware update (with update) or a normal start: the controller and the
// layers' screen information as a reboot leaves them; with update, fb0 is RGB 5:6:5 with a
// virtual height of BOARD_FB_UPDATE_SCREENS screens and the GUI layers are off.
inline constexpr unsigned BOARD_FB_UPDATE_SCREENS = 5;
int board_lcdc_boot_update(bool update);
// The HDMI picture: while on, its canvas is width x height.
int board_lcdc_set_hdmi(bool on, uint32_t width, uint32_t height);

// One logged request: layer, request number and up to four argument words.
struct board_lcdc_request {
  int layer;
  uint32_t request;
  uint32_t args[4];
};
// Reads up to max logged requests in order; returns how many.
size_t board_lcdc_log_read(board_lcdc_request* out, size_t max);

// Counts what a composition found: windows leaving the canvas, planes outside layer memory.
void board_lcdc_count(uint32_t off_canvas, uint32_t outside);

enum board_lcdc_output { BOARD_LCDC_LCD = 0, BOARD_LCDC_TV = 1, BOARD_LCDC_HDMI = 2 };
// The canvas of an output: 800 x 480 for the panel, the video layer's resolution for TV, the
// mode size for HDMI. False while that output shows nothing (panel: controller, LCD power or
// backlight off; TV-out stopped; HDMI not running): the picture is then black.
bool board_lcdc_canvas(board_lcdc_output output, uint32_t* width, uint32_t* height);
// Composes the layers as the controller shows them on that output into rgb (3 bytes a pixel,
// width x height as board_lcdc_canvas gives; rgb holds at least 3 x 1920 x 1080 bytes or the
// canvas). Returns false when the output is dark (rgb is then black).
bool board_lcdc_compose(board_lcdc_output output, uint8_t* rgb, uint32_t width, uint32_t height);
