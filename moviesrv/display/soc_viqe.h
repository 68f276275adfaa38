// The VIQE as the frame path drives it: switched on and initialised for a picture size when
// the display path opens, run on every frame (the VIQE then the scaler into the display
// buffer), shut down when the display path closes; the tuning record applied on every frame
// and the console's gamut-table generation and random test.
#pragma once

#include <cstdint>

#include "soc_viqe_cui.h"
#include "soc_viqe_hw.h"

extern viqe g_viqe;
extern uint32_t g_viqe_first;
extern uint32_t frame_count;
extern uint32_t g_viqe_frm_cnt;

int SOC_TurnOnVIQE();
void SOC_InitalizeVIQE(uint32_t width, uint32_t height, uint32_t input_format);
int SOC_ExecuteVIQE(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb, uint32_t cr,
                    uint32_t prev_y, uint32_t prev_cb, uint32_t prev_cr, uint32_t dst, uint32_t horizontal_crop,
                    uint32_t vertical_crop, uint32_t stride);
void SOC_RunVIQE(uint32_t y, uint32_t cb, uint32_t cr, uint32_t prev_y, uint32_t prev_cb, uint32_t prev_cr,
                 uint32_t path, uint32_t output_format, uint32_t stride);
void SOC_SetVIQEResolution(viqe* context, uint32_t width, uint32_t height);
// Waits for frame end and read-DMA end, then acknowledges the frame; gives up (with a message)
// after VIQE_FINALIZE_LIMIT_MS so that a block that never reports cannot hold the frame path.
inline constexpr int VIQE_FINALIZE_LIMIT_MS = 100;
void VIQEFinalize();
void SOC_ConfigVIQEMain(uint32_t width, uint32_t height, uint32_t* t);
void SOC_DeinitalizeVIQE();
void GamutInterfaceMain(uint32_t* t);
void RandomGenCUI();
uint32_t GetVIQEFrmCnt();
uint32_t GetPrevYBase();
uint32_t SOC_VIQE_GetScaleOnOff();
void IncVIQEFrmCnt();

// The step mode holds a frame until the console triggers it; it also lets go when this
// callback (set by the renderer) says the frame path is leaving Executing or flushing.
void SOC_VIQE_SetStepRelease(bool (*released)(void* arg), void* arg);
