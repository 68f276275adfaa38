// The memory-to-memory scaler driver of the image paths: channels 0 and 1 programmed through
// their registers (mapped from "/dev/mem"), started and polled to completion. Planes are
// physical addresses; format 1 or 4 reads three planes 4:2:0, 2 or 3 three planes 4:2:2, and
// the scaler writes three planes 4:2:0.
#pragma once

#include <cstdint>

#include "sys/sys_physical.h"

struct M2M_SCALER_CH {
  int result;  // 1 done, 2 error (also a time-out)
  sys_virtual mapping;
  volatile uint8_t* win_401;
  volatile uint8_t* win_400;
  volatile uint8_t* win_ch;
  volatile uint8_t* win_bus;
  bool own[2];  // the first two windows were mapped here
  // The settings of M2M_Scaler_do.
  uint8_t* src_vir;
  uint32_t src_phys;
  int src_frame_w, src_frame_h, src_stride, src_spare, src_w, src_h;
  uint32_t src_off[3];
  uint8_t* dst_vir;
  uint32_t dst_phys;
  int dst_frame_w, dst_frame_h, dst_w, dst_h, dst_stride, dst_spare;
  uint32_t dst_off[3];
};
extern M2M_SCALER_CH g_M2M_ScalerCh[2];

// 0 when the windows are mapped; 3 for a NULL mapping record or a window that cannot be mapped.
int M2M_Sacler_InitRegisterCh0(const sys_virtual* map, void* win_401, void* win_400);
int M2M_Sacler_InitRegisterCh1(const sys_virtual* map, void* win_401, void* win_400);
void M2M_Scaler_DeinitRegisterCh0();
void M2M_Scaler_DeinitRegisterCh1();

// One scaling operation on an initialised channel: (source width << 8) / destination width
// when it completed, else 2 (a zero size writes no register; an error or no completion within
// about a second ends the job).
int M2M_Scaler_ch0(int sw, int sh, int sstride, int sspare, int dw, int dh, int dstride, int dspare, uint32_t sy,
                   uint32_t scb, uint32_t scr, uint32_t dy, uint32_t dcb, uint32_t dcr, int format);
int M2M_Scaler_ch1(int sw, int sh, int sstride, int sspare, int dw, int dh, int dstride, int dspare, uint32_t sy,
                   uint32_t scb, uint32_t scr, uint32_t dy, uint32_t dcb, uint32_t dcr, int format);
// Channel 0 with a crop origin in the source.
int M2M_Scaler_hwjpeg(int sw, int sh, int dw, int dh, int crop_x, int crop_y, uint32_t sy, uint32_t scb, uint32_t scr,
                      uint32_t dy, uint32_t dcb, uint32_t dcr, int format);

struct M2M_SCALE_WORK {
  int src_frame_w, src_frame_h, src_stride, src_spare, src_w, src_h;
  uint32_t src_off[3];
  int dst_frame_w, dst_frame_h, dst_w, dst_h, dst_stride, dst_spare;
  uint32_t dst_off[3];
};
// Maps channel 1, stores the settings, scales, unmaps: the result of M2M_Scaler_do.
int M2M_Scale_work(uint8_t* src_vir, uint32_t src_phys, uint8_t* dst_vir, uint32_t dst_phys, const sys_virtual* map,
                   void* win_401, void* win_400, const M2M_SCALE_WORK* work);
// Clears the destination (Y 0, chroma 128), computes the planes and scales on the channel.
int M2M_Scaler_do(int channel);

void M2M_Scaler_set_StrBufCh0(uint8_t* src_vir, uint32_t src_phys, uint8_t* dst_vir, uint32_t dst_phys);
void M2M_Scaler_set_StrBufCh1(uint8_t* src_vir, uint32_t src_phys, uint8_t* dst_vir, uint32_t dst_phys);
void M2M_Scaler_set_StrSizeCh0(const M2M_SCALE_WORK* sizes);
void M2M_Scaler_set_StrSizeCh1(const M2M_SCALE_WORK* sizes);
void M2M_Scaler_set_StrBuf_offsetCh0(const uint32_t src_off[3], const uint32_t dst_off[3]);
void M2M_Scaler_set_StrBuf_offsetCh1(const uint32_t src_off[3], const uint32_t dst_off[3]);
void M2M_Scaler_set_StrInitCh0();
void M2M_Scaler_set_StrInitCh1();
void M2M_Scaler_SW_ResetCh0();
void M2M_Scaler_SW_ResetCh1();
void M2M_Scaler_EnableCh0();
void M2M_Scaler_EnableCh1();
void M2M_Scaler_DisableCh0();
void M2M_Scaler_DisableCh1();
