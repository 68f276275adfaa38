// The uniform records of the video decode fronts, the frame descriptor the video decoder puts
// into each output buffer, and the front functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdk/kit/kit_video.h"

enum vdec_op_t : int {
  VDEC_INIT = 0,
  VDEC_DEC_SEQ_HEADER = 1,  // input: the stream byte count as a plain integer
  VDEC_DECODE = 2,
  VDEC_BUF_FLAG_CLEAR = 3,  // input: the display index as a plain integer
  VDEC_CLOSE = 4,
  VDEC_FLUSH = 6,
  VDEC_GET_RING_BUFFER_STATUS = 7,
  VDEC_FILL_RING_BUFFER = 8,
};
inline constexpr int VDEC_ERR_RESOLUTION = -10;

struct vdec_init_t {
  int32_t codec;            // 0
  int32_t has_extra;        // 1
  uintptr_t reg_base;       // 2
  uint32_t bs_phys;         // 3
  uint8_t* bs_virt;         // 4
  int32_t word5, word6;
  int32_t bs_size;          // 7
  int32_t width;            // 8
  int32_t height;           // 9
  int32_t user_data;        // 10
  int32_t cache;            // 11
  int32_t cbcr_interleave;  // 12
  int32_t mpeg4_deblock;    // 13
  int32_t gmc_skip;         // 14
  int32_t word15;           // 15
  kit_memcpy_t memcpy;      // 16
  kit_memset_t memset;      // 17
  int32_t word18;
  const uint8_t* extra;     // 19
  uint32_t fourcc;          // 20
  int32_t extra_len;        // 21
};

using vdec_input_t = vpu_dec_input_t;
using vdec_initial_info_t = vpu_dec_initial_info_t;

struct vdec_output_t {
  vpu_dec_output_t out;        // 0-54
  vdec_initial_info_t* info;   // 55
};

// The payload of every output buffer that carries a frame (little-endian words).
struct vdec_disp_frame_t {
  uint32_t y, cb, cr;                // the frame to show
  uint32_t prev_y, prev_cb, prev_cr; // the frame shown before it (0 when none)
  int32_t disp_index;
  uint32_t unused;
};
static_assert(sizeof(vdec_disp_frame_t) == 32);
static_assert(offsetof(vdec_disp_frame_t, prev_y) == 12);
static_assert(offsetof(vdec_disp_frame_t, disp_index) == 24);

// The fronts: (operation, reserved, input, output) -> 0 or a negative result.
int vdec_vpu(int op, void* reserved, void* input, void* output);
int vdec_WMV78(int op, void* reserved, void* input, void* output);
int vdec_sorensonH263dec(int op, void* reserved, void* input, void* output);

// Field information of the last hardware output, for the deinterlacer.
int GetCodecInfoInterlaced();
int GetCodecInfoOddFirst();
// The completion wait the kit calls after every run: 1 when the run completed.
int vpu_interrupt_poll();

void InsertPhyAddr(uint32_t phys, uintptr_t virt);
uintptr_t GetVirAddr(uint32_t phys);
int vpu_clock_on(int value);
int vpu_clock_off(int value);

// The information block every front prints after a sequence header.
void print_dec_initial_info(int codec, const vdec_initial_info_t* info);

// Software frames: a ring of pictures used in turn, so that every descriptor in flight keeps
// the picture it was made for (the tunnel holds up to four, the renderer one more).
inline constexpr int VDEC_SW_FRAMES = 6;
