// The video encode front's records and functions, and the VPU clock setting.
#pragma once

#include <cstdint>

enum venc_op_t : int { VENC_INIT = 0, VENC_CLOSE = 1, VENC_SEQ_HEADER = 2, VENC_ENCODE = 3 };

struct venc_init_t {
  int32_t source_format;  // 0
  int32_t codec;          // 1: 0 H.264, 3 MPEG-4
  int32_t width;          // 2
  int32_t height;         // 3
  int32_t frame_rate;     // 4
  int32_t bitrate_kbps;   // 5: the rate-control word (0: constant quantiser)
  int32_t gop;            // 6
  int32_t word7;
  int32_t word8_10[3];
  int32_t word11_13[3];
};
static_assert(sizeof(venc_init_t) == 14 * 4);

struct venc_seq_header_t {
  uint32_t bs_phys;
  uint8_t* bs_virt;
  int32_t bs_size;
  uint8_t* header;  // out
  int32_t length;   // out
};

struct venc_input_t {
  int32_t word0;
  uint32_t y_phys, cb_phys, cr_phys;  // planar 4:2:0, chroma stride width / 2
  uint32_t bs_phys;
  int32_t bs_size;
};
struct venc_output_t {
  uint8_t* picture;
  int32_t bytes;
};

int venc_vpu(int op, void* reserved, void* input, void* output);

// Peripheral bus clock for the codec: item 1-34 of the preset table, bus kind 2 (bus 5) or 3
// (bus 6). 0, or -1 on any failure (the process goes on).
int vpu_fbus_ckc_set(unsigned char* item, int bus_kind);
int vpu_clock_init();
int vpu_clock_deinit();

// The encode fronts by encoder number: 0 H.264 and 3 MPEG-4; 1 and 2 empty.
using venc_func_t = int (*)(int op, void* reserved, void* input, void* output);
extern const venc_func_t gspfVEncList[4];
