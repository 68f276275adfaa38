// The memory-to-memory scaler's two channels, programmed through their register windows:
// channel 1 scales every displayed frame (video context) and thumbnails, channel 0 serves the
// decoded-frame capture (capture context, completion "/dev/soc-intr-sc") and the spare context.
#pragma once

#include <cstdint>
#include <poll.h>

#include "sys/sys_physical.h"

// Gives the register map, the shared context state and the scaling calls for the memory-to-memory
// scaler. Each context has its own mapping handle, clock-window pointer and channel-window
// pointer, opened by its Enable call and closed by its Disable call. Scaling calls take source and
// destination as 32-bit addresses, the width of a channel register, and report completion through
// their result. The clock window lies at the same physical page that the VIQE driver maps as its
// DDI page, so both modules work on the same power and reset registers.
inline constexpr uint32_t M2M_CLOCK_REG_BASE = 0xF0251000u;
inline constexpr uint32_t M2M_CH0_REG_BASE = 0xF0210000u;
inline constexpr uint32_t M2M_CH1_REG_BASE = 0xF0220000u;
inline constexpr uint32_t M2M_REG_WINDOW = 4096;

// Register offsets of a channel and of the power and reset window.
enum : uint32_t {
  // These are byte offsets, while the window pointers are uint32_t*, so an access divides by 4:
  // M2M_CONTROL is word 17. Two names share 0x30 because M2M_DST_OFFSET belongs to a channel
  // window and M2M_POWER_DOWN to the clock window.
  M2M_SRC_Y = 0x00, M2M_SRC_CB = 0x04, M2M_SRC_CR = 0x08, M2M_SRC_SIZE = 0x0C, M2M_SRC_OFFSET = 0x10,
  M2M_SRC_FORMAT = 0x14, M2M_DST_Y = 0x20, M2M_DST_CB = 0x24, M2M_DST_CR = 0x28, M2M_DST_SIZE = 0x2C,
  M2M_DST_OFFSET = 0x30, M2M_DST_CONFIG = 0x34, M2M_RATIO = 0x40, M2M_CONTROL = 0x44, M2M_STATUS = 0x48,
  M2M_POWER_DOWN = 0x30, M2M_SW_RESET = 0x34,
};
// Same bits as VIQE_DDI_SCALER0_BIT and VIQE_DDI_SCALER1_BIT. The registers also hold the VIQE's
// bit, so change them by read-modify-write.
inline constexpr uint32_t M2M_CH0_BIT = 0x20;
inline constexpr uint32_t M2M_CH1_BIT = 0x40;
inline constexpr uint32_t M2M_STATUS_DONE = 0x10;
inline constexpr uint32_t M2M_STATUS_OTHER = 0x20;

// Video context (channel 1).
extern sys_virtual vM2MScaler;
extern volatile uint32_t* pClockReg;
extern volatile uint32_t* M2MBaseAddress;
// Capture context (channel 0).
extern sys_virtual vM2MScalerCapture;
extern volatile uint32_t* pClockRegCapture;
extern volatile uint32_t* M2MBaseAddressforCapture;
extern int Capture_fd;
// Spare context (channel 0, no completion device).
extern sys_virtual vM2MScaler1;
extern volatile uint32_t* pClockReg1;
extern volatile uint32_t* M2MBaseAddress1;
extern uintptr_t M2MSrcAddress;
extern uintptr_t M2MDstAddress;
extern uint32_t FB2_PAddr;

int M2M_ScalerForVideo_Enable(int unused);
void M2M_ScalerForVideo_Disable();
int M2M_ScalerForCapture_Enable();
void M2M_ScalerForCapture_Disable();
int M2M_ScalerForVideo_Enable1();
void M2M_ScalerForVideo_Disable1();

// Virtual addresses are uintptr_t for use as pointers; the physical ones stay at register width.
uintptr_t M2M_ScalerForVideo_GetSrcVAddr();
uintptr_t M2M_ScalerForVideo_GetDstVAddr();
uint32_t M2M_ScalerForVideo_GetSrcPAddr();
uint32_t M2M_ScalerForVideo_GetDstPAddr();

// Each returns 1 after the completion, 0 when nothing was scaled (context closed, a zero size,
// a time-out or a poll error).
int M2M_ScalerForVideo_With_Address(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                    uint32_t cr, uint32_t dst, uint32_t bottom_crop, uint32_t right_crop,
                                    uint32_t dst_format_flag);
int M2M_ScalerForVideo_With_Address_Stg1(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                         uint32_t cr, uint32_t dst, uint32_t bottom_crop, uint32_t right_crop,
                                         uint32_t ignored);
// The bottom crop comes before the right crop, whereas SOC_ExecuteVIQE takes the horizontal crop
// first. All are uint32_t, so the compiler will not catch a swap.
int M2M_ScalerForVideo_With_Address_Stg2(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                         uint32_t cr, uint32_t dst, uint32_t bottom_crop, uint32_t right_crop,
                                         uint32_t dst_format_flag);
int M2M_ScalerForVideo_With_Offset(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                   uint32_t cr, uint32_t dst, uint32_t line_offset, uint32_t dst_format_flag);
// Here line_offset precedes the addresses, unlike in M2M_ScalerForVideo_With_Offset, and the
// caller cannot place the chroma planes separately.
int M2M_ScalerForVideo_Interlaced(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t line_offset,
                                  uint32_t y, uint32_t dst, uint32_t bottom_crop, uint32_t right_crop);
int M2M_ScalerForVideo(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t dst,
                       uint32_t bottom_crop, uint32_t right_crop);
int M2M_ScalerForVideo_Thumbnail(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                                 uint32_t cr, uint32_t dst, uint32_t planar);
int M2M_ScalerForVideo_Capture(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t y, uint32_t cb,
                               uint32_t cr, uint32_t dst, uint32_t planar, uint32_t output_type);
int M2M_ScalerForVideo_DVDSubpic(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t src, uint32_t dst,
                                 uint32_t flag);
