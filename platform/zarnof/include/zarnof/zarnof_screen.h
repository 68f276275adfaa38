// The screen: two 800x480 RGB 5:6:5 display layers, 0 ("/dev/fb1") and 1 ("/dev/fb2", above
// it), composed by the LCD controller over the video layer ("/dev/fb0"). Drawing goes straight
// into the layers' memory; a flush only counts (the controller shows the memory as it is), so
// "swap counts" tell a program whether anything was drawn on a layer since it last looked.
// Mode and visibility calls are recorded, one line each, in board/zarnof.screen.log.
#pragma once

#include "zarnof/zarnof_types.h"

inline constexpr int ZAR_SCREEN_W = 800;
inline constexpr int ZAR_SCREEN_H = 480;
inline constexpr int ZAR_LAYERS = 2;

// Direct drawing: no lock is held between the two (each drawing call locks briefly).
void zarglEnter();
void zarglLeave();
// Flushes: zarglFlushLayer takes a mask (1 layer 0, 2 layer 1); zarglFlushWindow the layer of
// the window; zarglFlush every layer.
void zarglFlush();
void zarglFlushLayer(int mask);
void zarglFlushWindow(HWND hwnd);
DWORD zarglGetLayerSwapCount(int layer);
// Fills a whole layer: argb 0 (alpha 0) is transparent, anything else its colour.
void zarglFillLayer(int layer, DWORD argb);
void zarglFillLayerEx(int layer, DWORD argb, int flags);
void zarglSetLayerVisible(int layer, BOOL visible);
// (layer, on the LCD, on HDMI): the LCD part switches the layer; the triple is recorded.
void zarglSetLayerVisibleEx(int layer, BOOL lcd, BOOL hdmi);
BOOL zarglGetLayerVisible(int layer);

// Video mode: black on layer 0 is the key, so the overlay shows the picture where it is black.
void zarglEnterVideo();
void zarglLeaveVideo();
BOOL zarglInVideo();
void zarglEnterHDMI(int width, int height, int bits);
void zarglLeaveHDMI();
void zarglEnterHDMI_MessageBox(int width, int height);
void zarglLeaveHDMI_MessageBox();

// Picture mode: the viewer draws into a base pane of two screens (RGB 5:6:5, one above the
// other); the pane at the front offset (0 or the screen height, in rows) is shown on layer 0
// each time the front offset is set.
void zarglEnterPicture();
void zarglLeavePicture();
BOOL zarglBasePaneInit();
void zarglBasePaneDeinit();
uint16_t* zarglGetBasePaneBits();
int zarglGetBaseFrontOffset_y();
void zarglSetBaseFrontOffset_y(int rows);

BOOL GetScreenRect(RECT* rect);

// For tests and tools: the total of flushes of every process of the device.
DWORD zar_screen_flush_count();
// A layer's pixels (RGB 5:6:5, 800 a row) of this device, mapped; null without a root.
uint16_t* zar_screen_layer(int layer);
