// The 2D graphic engine driver: colour conversion (RGB565 <-> YUV 4:2:0) and rotation of YUV
// 4:2:0 between physical buffers, through the engine's registers mapped from "/dev/mem" per
// operation. Sizes are frame width and height, region width and height of the source, then of
// the destination. The windows 0xF0401000, 0xF0400000 and the engine's may be given (else
// mapped here for the operation); the bus configuration is always mapped here.
#pragma once

#include <cstdint>

#include "sys/sys_physical.h"

inline constexpr int G2D_FMT_YUV420 = 3;
inline constexpr int G2D_FMT_RGB565 = 18;

struct G2D_SIZES {
  uint32_t src_frame_w, src_frame_h, src_rgn_w, src_rgn_h;
  uint32_t dst_frame_w, dst_frame_h, dst_rgn_w, dst_rgn_h;
};

struct G2D_SETTINGS {
  G2D_SIZES size;
  uint32_t src_addr[3];
  uint32_t src_off;
  uint32_t dst_addr[3];
  uint32_t dst_off;
  sys_virtual mapping;
  volatile uint8_t* win_401;
  volatile uint8_t* win_400;
  volatile uint8_t* win_g2d;
  volatile uint8_t* win_bus;
  bool own[3];  // which of the first three windows were mapped here
  uint8_t rgn[5];
  int op, fe_ch, src_fmt, be_ch, dst_fmt;
};

// The operations: 1 (0 when the engine did not report done within about a second, or the
// windows cannot be mapped).
int G2D_Rgb2Yuv(uint32_t src, uint32_t dst, sys_virtual* map, void* win_401, void* win_400, void* win_g2d,
                uint32_t sfw, uint32_t sfh, uint32_t srw, uint32_t srh, uint32_t dfw, uint32_t dfh, uint32_t drw,
                uint32_t drh);
int G2D_Yuv2Rgb(uint32_t src, uint32_t dst, sys_virtual* map, void* win_401, void* win_400, void* win_g2d,
                uint32_t sfw, uint32_t sfh, uint32_t srw, uint32_t srh, uint32_t dfw, uint32_t dfh, uint32_t drw,
                uint32_t drh);
int G2D_SepYuv2Rgb(uint32_t src_y, uint32_t src_cb, uint32_t src_cr, uint32_t dst, sys_virtual* map, void* win_401,
                   void* win_400, void* win_g2d, uint32_t sfw, uint32_t sfh, uint32_t srw, uint32_t srh, uint32_t dfw,
                   uint32_t dfh, uint32_t drw, uint32_t drh);
// angle 0: nothing (1); 1, 2, 3: 90, 180, 270 degrees; other values a plain operation 1.
int G2D_Rotate(uint32_t src, uint32_t dst, int angle, sys_virtual* map, void* win_401, void* win_400, void* win_g2d,
               uint32_t sfw, uint32_t sfh, uint32_t srw, uint32_t srh, uint32_t dfw, uint32_t dfh, uint32_t drw,
               uint32_t drh);

// The steps.
int G2D_API_SetValue_reg(sys_virtual* map, void* win_401, void* win_400, void* win_g2d);
void G2D_API_InitSt(const sys_virtual* map, void* win_401, void* win_400, void* win_g2d, void* win_bus);
void G2D_API_SetValue_ImgSize(const G2D_SIZES* sizes);
void G2D_API_SetValue_Addr(uint32_t src, uint32_t dst);  // YUV planes after frame w x h
void G2D_API_SetValue_AddrRgb2Yuv(uint32_t src, uint32_t dst);
void G2D_API_SetValueSepYUV_Addr(uint32_t y, uint32_t cb, uint32_t cr, uint32_t dst);
void G2D_API_SetValue_Off(int set, uint32_t src_off, uint32_t dst_off);
void G2D_API_SetValue_Rgn(const uint8_t rgn[5]);
void G2D_API_SetValue_Func(int op, int fe_ch, int src_fmt, int be_ch, int dst_fmt);
void G2D_API_FreeValue_reg();
void G2D_API_InitSGbusReg();
G2D_SETTINGS* G2D_API_GetVideoRotateSt();
int G2D_Rgb2YuvFunc();
int G2D_Yuv2RgbFunc();
int G2D_RotateFunc();

// Register writers over the mapped engine window.
void G2D_DMAAddrSetFront(int ch, const uint32_t addr[3], uint32_t off);
void G2D_DMAAddrSetBack(const uint32_t addr[3], uint32_t off);
void G2D_SetRgn(int ch, uint32_t w, uint32_t h);
void G2D_CTRLSetFrontEnd(int ch, int op, int bit5, int fmt);
void G2D_CTRLSetSource(int ch, int f3, int f1a, int f2a, int f1b, int f2b);
void G2D_CTRLSetOP(int a, int b, int c, int d);
void G2D_CTRLSetBackEnd(int b18, int b16, int b15, int b13, int b8, int fmt);
void G2D_CTRLSetGE(uint32_t value);
void G2D_ChOn(int ch);
void G2D_ChOff();
// Waits for done (bounded), writes the status back: 1, or 0 on a time-out.
int G2D_Done();
void G2D_IOSet();
void G2D_IODisable();
int G2D_Init();
void G2D_Deinit();

// An 8-bit plane rotated by 90 degrees (columns from the right become rows).
void Software_Rotate(int width, uint8_t* dst, const uint8_t* src, int height);
