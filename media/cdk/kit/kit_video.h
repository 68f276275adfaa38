// The codec kit's video entries: the hardware decoder SOC_VPU_DEC and encoder SOC_VPU_ENC, the
// software decoders SOC_WMV78_DEC and SOC_H263_DEC. Each is entry(operation, &handle, input,
// output). The records carry only the kit's own types; pointers follow the host ABI.
#pragma once

#include <cstddef>
#include <cstdint>

using kit_memcpy_t = void* (*)(void*, const void*, size_t);
using kit_memset_t = void* (*)(void*, int, size_t);

// ---- Hardware decoder ----

enum vpu_dec_op_t : int {
  VPU_DEC_INIT = 0,
  VPU_DEC_SEQ_HEADER = 1,            // input: int32_t byte count; output: vpu_dec_initial_info_t
  VPU_DEC_REG_FRAME_BUFFER = 3,      // input: vpu_dec_buffer_t
  VPU_DEC_DECODE = 16,               // input: vpu_dec_input_t; output: vpu_dec_output_t
  VPU_DEC_BUF_FLAG_CLEAR = 17,       // input: int32_t display index
  VPU_DEC_BUF_FLUSH = 18,            // output: vpu_dec_output_t (one held picture)
  VPU_DEC_GET_RING_BUFFER_STATUS = 19,
  VPU_DEC_FILL_RING_BUFFER_AUTO = 20,
  VPU_DEC_CLOSE = 32,
};

// Kit result codes (positive; the fronts negate them).
enum vpu_ret_t : int {
  VPU_RET_OK = 0,
  VPU_RET_FAILURE = 1,
  VPU_RET_INVALID_HANDLE = 2,
  VPU_RET_INVALID_PARAM = 3,
  VPU_RET_INVALID_COMMAND = 4,
  VPU_RET_CODEC_UNSUPPORTED = 5,
  VPU_RET_NO_SEQUENCE = 6,           // no sequence header in the bytes given
  VPU_RET_WRONG_CALL_SEQUENCE = 7,
  VPU_RET_INSUFFICIENT_FRAME_BUFFERS = 8,
  VPU_RET_NO_INPUT = 15,             // nothing to decode and no picture held
};

// Option bits of init word 9.
inline constexpr int32_t VPU_OPT_MPEG4_DEBLOCK = 1;
inline constexpr int32_t VPU_OPT_GMC_FRAME_SKIP = 2;

struct vpu_dec_init_t {
  uint32_t bit_work_phys;   // 0
  uint8_t* bit_work_virt;   // 1
  uintptr_t reg_base;       // 2: the register window as mapped (0: none)
  int32_t codec;            // 3: video codec number
  uint32_t bs_phys;         // 4
  uint8_t* bs_virt;         // 5
  int32_t bs_size;          // 6
  int32_t width;            // 7
  int32_t height;           // 8
  int32_t options;          // 9
  uint32_t sps_pps_phys;    // 10
  int32_t sps_pps_size;     // 11
  int32_t user_data;        // 12
  int32_t cache;            // 13
  int32_t cbcr_interleave;  // 14
  int32_t word15;           // 15
  kit_memcpy_t memcpy;      // 16
  kit_memset_t memset;      // 17
  int (*interrupt)();       // 18: completion wait, called after every run
};

struct vpu_dec_buffer_t {
  uint32_t frame_phys;  // frame-buffer area: count frames of the minimum size, one after another
  uint8_t* frame_virt;
  int32_t count;
  uint32_t slice_phys;
  int32_t slice_size;
};

struct vpu_dec_input_t {
  uint32_t bs_phys;
  uint8_t* bs_virt;
  int32_t size;          // stream bytes at the start of the bitstream buffer
  uint32_t ud_phys;
  uint8_t* ud_virt;
  int32_t ud_size;
  int32_t frame_search;  // 1: decode only from the next key frame
  int32_t skip_mode;     // 2 skip non-reference pictures, 3 skip this picture
  int32_t skip_count;
};

// Initial information of a sequence (104 bytes, read by word).
struct vpu_dec_initial_info_t {
  int32_t width;              // 0
  int32_t height;             // 1
  int32_t frame_rate;         // 2: residue in the low 16 bits, divisor - 1 in the high 16 bits
  int32_t min_frame_count;    // 3: reorder depth + 2
  int32_t min_frame_size;     // 4: bytes of one frame buffer
  int32_t word5_6[2];
  int32_t crop_left;          // 7
  int32_t crop_top;           // 8
  int32_t crop_right;         // 9
  int32_t crop_bottom;        // 10
  int32_t mpeg4_flags[5];     // 11-15: data partition, reversible VLC, short header, GMC, 0
  int32_t frame_delay;        // 16
  int32_t word17_21[5];
  int32_t profile;            // 22
  int32_t level;              // 23
  int32_t interlace;          // 24
  int32_t aspect_ratio;       // 25
};
static_assert(sizeof(vpu_dec_initial_info_t) == 104);
static_assert(offsetof(vpu_dec_initial_info_t, crop_left) == 28);
static_assert(offsetof(vpu_dec_initial_info_t, frame_delay) == 64);
static_assert(offsetof(vpu_dec_initial_info_t, profile) == 88);

// Plane addresses of one frame.
struct vpu_frame_addr_t {
  uint32_t phys[3];  // Y, Cb, Cr
  uint8_t* virt[3];
};

// Output of a decode run (220 bytes on the device; virtual addresses host-wide here).
struct vpu_dec_output_t {
  int32_t pic_type;            // 0: 0 I, 1 P, 2 B
  int32_t disp_index;          // 1: frame buffer to show now (-1 none)
  int32_t decoded_index;       // 2: frame buffer just decoded (-1 none)
  int32_t output_status;       // 3: 1 a frame is to be shown
  int32_t decoding_status;     // 4: 1 decoded, 4 input not taken (no free buffer), 0 input used
  int32_t err_mbs;             // 5
  int32_t error;               // 6: nonzero when the picture had errors
  int32_t word7_8[2];
  int32_t progressive;         // 9
  int32_t field_order;         // 10
  int32_t pic_structure;       // 11: 3 frame picture
  int32_t top_field_first;     // 12
  int32_t repeat_first_field;  // 13
  int32_t rv_tr;               // 14
  int32_t word15_22[8];
  int32_t disp_word;           // 23
  int32_t word24_36[13];
  vpu_frame_addr_t disp;       // 37-42
  vpu_frame_addr_t decoded;    // 43-48
  vpu_frame_addr_t prev;       // 49-54: the frame shown before (0 when none)
};
static_assert(offsetof(vpu_dec_output_t, disp_word) == 23 * 4);
static_assert(offsetof(vpu_dec_output_t, disp) == 37 * 4 + 4);  // host alignment of the pointers

int SOC_VPU_DEC(int op, void** handle, void* input, void* output);

// ---- Hardware encoder ----

enum vpu_enc_op_t : int {
  VPU_ENC_INIT = 0,
  VPU_ENC_REG_FRAME_BUFFER = 1,
  VPU_ENC_PUT_HEADER = 16,
  VPU_ENC_ENCODE = 18,
  VPU_ENC_CLOSE = 32,
};
inline constexpr int VPU_ENC_ERR_WRAP = -10;  // the picture does not fit the bitstream buffer

enum vpu_enc_header_t : int32_t {
  MPEG4_VOL_HEADER = 0,
  MPEG4_VOS_HEADER = 1,
  MPEG4_VIS_HEADER = 2,
  AVC_SPS_RBSP = 16,
  AVC_PPS_RBSP = 17,
};

struct vpu_enc_init_t {
  uint32_t bit_work_phys;   // 0
  uint8_t* bit_work_virt;   // 1
  int32_t source_format;    // 2
  int32_t codec;            // 3: 0 H.264, 3 MPEG-4
  int32_t width;            // 4
  int32_t height;           // 5
  int32_t frame_rate;       // 6
  int32_t bitrate_kbps;     // 7: 0 constant quantiser
  int32_t gop;              // 8
  int32_t word9;            // 9: -1
  int32_t word10;           // 10
  int32_t word11_14[4];     // 0
  int32_t word15;           // 15: 1
  int32_t word16;
  int32_t word17_19[3];
  uint32_t search_phys;     // 20
  int32_t search_size;      // 21
  int32_t word22_24[3];
};

// Answer of VPU_ENC_INIT.
struct vpu_enc_initial_info_t {
  int32_t min_frame_count;
  int32_t min_frame_size;
};

struct vpu_enc_buffer_t {
  uint32_t frame_phys;
  uint8_t* frame_virt;
};

struct vpu_enc_header_in_t {
  int32_t type;      // vpu_enc_header_t
  uint32_t bs_phys;  // the part is written here
  int32_t size;      // in: room; out: the part's length
};

struct vpu_enc_input_t {
  uint32_t y_phys, cb_phys, cr_phys;  // 0-2: planar 4:2:0 source, chroma stride width / 2
  int32_t word3, word4;
  int32_t quant;                      // 5: quantiser when the bitrate is 0
  uint32_t bs_phys;                   // 6
  int32_t bs_size;                    // 7
};

struct vpu_enc_output_t {
  int32_t word0;
  uint8_t* bitstream;  // 1: the picture's bytes
  int32_t bytes;       // 2
  int32_t pic_type;    // 3: 0 intra, 1 inter
  int32_t word4;
};

int SOC_VPU_ENC(int op, void** handle, void* input, void* output);

// ---- Software WMV7/8 decoder ----

enum wmv78_op_t : int { WMV78_DEC_INIT = 0, WMV78_DEC_DECODE = 2, WMV78_DEC_CLOSE = 4 };

// A frame table: the planes of one 4:2:0 frame (128 bytes).
struct wmv78_frame_t {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int32_t y_stride;
  int32_t uv_stride;
  int32_t width;
  int32_t height;
  uint8_t reserved[128 - 3 * sizeof(uint8_t*) - 16];
};
static_assert(sizeof(wmv78_frame_t) == 128);

struct wmv78_dec_init_t {
  void* (*malloc)(size_t);
  void (*free)(void*);
  kit_memcpy_t memcpy;
  kit_memset_t memset;
  void* (*realloc)(void*, size_t);
  void* (*memmove)(void*, const void*, size_t);
  int32_t width;
  int32_t height;
  uint32_t fourcc;
  int32_t extra_len;
  const uint8_t* extra;
  uint8_t* work;
  int32_t work_size;
  const uint8_t* huff_table;
  wmv78_frame_t* current;    // the two frames the decoder works in (stride width rounded to 16)
  wmv78_frame_t* reference;
  wmv78_frame_t* output;     // receives the frame of the last picture
};

struct wmv78_dec_input_t {
  const uint8_t* data;
  int32_t length;
};
struct wmv78_dec_output_t {
  int32_t pic_type;         // 0 key, 1 predicted
  int32_t decoding_status;  // 1 a picture was decoded
};

extern const uint8_t WMV78_Huff_table[];
int SOC_WMV78_DEC(int op, void** handle, void* input, void* output);

// ---- Software Sorenson H.263 decoder ----

enum h263_op_t : int { H263_DEC_INIT = 0, H263_DEC_SEQ_HEADER = 1, H263_DEC_DECODE = 2, H263_DEC_REG_FRAME_BUFFER = 3,
                       H263_DEC_CLOSE = 32 };
inline constexpr int H263_ERR_NOT_SUPPORTED = -202;
inline constexpr int H263_ERR_STREAM = -201;

struct h263_dec_init_t {
  void* handle;        // out
  int32_t heap_size;   // 384
  uint8_t* heap;
  int32_t format;      // 2 Sorenson H.263
  kit_memcpy_t memcpy;
  kit_memset_t memset;
};

struct h263_dec_seq_in_t {
  const uint8_t* data;
  int32_t length;
};
struct h263_dec_seq_out_t {
  int32_t width;
  int32_t height;
  int32_t slice_size;  // slice buffer the decoder wants
  int32_t crop[4];
};

struct h263_dec_buffer_t {
  uint8_t* slice;
  int32_t slice_size;
};

struct h263_dec_input_t {
  int32_t word0;
  const uint8_t* data;     // 1
  int32_t length;          // 2
  int32_t format;          // 3: 2
  uint8_t* frame;          // 4: Y (width x height), U, V (a quarter each) one after another
  int32_t word5_7[3];
  int32_t width;           // 8
};
struct h263_dec_output_t {  // 96 bytes
  int32_t pic_status;       // 0: 1 intra, 2 inter, other none
  int32_t word1;
  int32_t word2;            // set to 1 by the caller before each call
  int32_t word3_13[11];
  int32_t consumed;         // 14
  int32_t word15_23[9];
};
static_assert(sizeof(h263_dec_output_t) == 96);

int SOC_H263_DEC(int op, void** handle, void* input, void* output);
