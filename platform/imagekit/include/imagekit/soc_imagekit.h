// The image codec kit: software JPEG in bands, the hardware JPEG entries (no hardware on this
// board), PNG, BMP and GIF. Every read goes through the caller's read (and seek) functions from
// the file's current position; every picture is delivered at the caller's output size, pixel by
// pixel through a sink, and never at an index outside output width x height. Header fields are
// outside input: a width or height of 0 or above 65535 is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

using SOCXXX_READ = size_t (*)(void* ptr, size_t size, size_t count, FILE* stream);
using SOCXXX_SEEK = int (*)(FILE* stream, long offset, int whence);
// (component 0, 1, 2, alpha, pixel index, x, y, colour space): 0 Y Cb Cr, 1 R G B.
using SOCXXX_SINK = void (*)(int c0, int c1, int c2, int alpha, int index, int x, int y, int space);

inline constexpr int SOCXXX_MAX_SIDE = 65535;

// ---- JPEG (software) ----

struct SOCXXX_JPEG_INFO {
  int output_kind;  // set by the caller after Init2: 1 RGB565, 0 YUV 4:2:0 (the kit emits YCbCr)
  int width;        // the picture, after Init
  int height;
  int progressive;
  int work_size;    // bytes of the work buffer Decode needs, after Init2
};
static_assert(sizeof(SOCXXX_JPEG_INFO) == 20);

struct SOCXXX_JPEG_DECODE {
  void* out;
  void* work;
  SOCXXX_SINK sink;
};

// Header parse only: 0 when parsed (info width and height), else not 0.
int SOCXXX_JPEGDEC_Init(FILE* file, int width, int height, SOCXXX_JPEG_INFO* info, SOCXXX_READ read);
// Prepares a decode at the output size: 0 and the work size, not 0 when undecodable.
int SOCXXX_JPEGDEC_Init2(FILE* file, int out_width, int out_height, void* resize_buf, SOCXXX_JPEG_INFO* info,
                         SOCXXX_READ read);
// Decodes the next band of output rows: not 0 while rows remain, 0 when done (a corrupt stream
// ends early with 0; rows not reached keep what the caller cleared).
int SOCXXX_JPEGDEC_Decode(SOCXXX_JPEG_DECODE* call);

// ---- JPEG (hardware): this board has no JPEG decoder block ----

void Jpeg_Ip_Info_Init();
void Jpeg_Ip_Info_DeInit();
int Jpeg_Ip_Decoder_Init(FILE* file, int out_width, int out_height);  // 0: no hardware
int Jpeg_Ip_Decode(FILE* file, uint32_t phys_out);                    // 0: not decoded

// ---- PNG ----

struct SOCXXX_PNG_PARAM {
  int out_width;    // word 0, 1: the output size
  int out_height;
  int width;        // words 2-5, filled by operation 0
  int height;
  int alpha;        // 1: the picture has an alpha channel (or a transparent colour)
  int state_size;   // bytes of the state buffer the caller supplies
  void* work;       // word 6: the caller's work area
  FILE* file;       // word 7
  long file_length;
};

struct SOCXXX_PNG_CALL {
  SOCXXX_READ read;
  void* state;      // the state buffer (state_size bytes)
  int spare[2];
  int alpha;
  int spare2[3];
  SOCXXX_SINK sink;
};

// (0, param, call, 0): init; -1 on failure. (1, &call->state, 0, 0): decode the next rows;
// above 0 more remain, 0 done, below 0 error. RGB (colour space 1) with the true alpha.
int SOCXXX_PNG_Decode(int op, void* arg1, void* arg2, void* arg3);
long TC_PngLength(FILE* file);

// ---- BMP ----

struct SOCXXX_BMP_INFO {
  int bits;          // bits per pixel
  int compression;
  int top_down;
  int colours;       // palette entries
  int width;         // word 4
  int height;        // word 5
  int out_width;
  int out_height;
  int spare[7];
  int line_units;    // word 15: line-buffer length in 8-byte units
};
static_assert(sizeof(SOCXXX_BMP_INFO) == 16 * 4);

// Reads the header from the current position: the info record, or NULL. Resets the decoder.
SOCXXX_BMP_INFO* SOCXXX_BMP_Init(FILE* file, SOCXXX_READ read, int out_height, int out_width);
// Next output lines: above 0 while lines remain, 0 done (or a broken file: rows not reached
// stay as they were).
int SOCXXX_BMP_Decode(SOCXXX_SEEK seek, SOCXXX_SINK sink, void* line_buf);

// ---- GIF ----

inline constexpr int SOCXXX_GIF_RGB565 = 6;
inline constexpr int SOCXXX_GIF_FRAME = 101;
inline constexpr int SOCXXX_GIF_END = 103;
inline constexpr int SOCXXX_GIF_ERROR = -1;

struct SOCXXX_GIF_INIT {
  FILE* file;
  SOCXXX_READ read;
  SOCXXX_SEEK seek;
  void* heap;
  int heap_size;
  int width;   // output size
  int height;
  int format;  // 6: RGB565
  int spare[2];
};

struct SOCXXX_GIF_INFO {
  int screen_width;   // word 0
  int screen_height;  // word 1
  int frames;
  int spare;
};

struct SOCXXX_GIF_OUTPUT {
  void* out;  // width x height RGB565 words
};

struct SOCXXX_GIF_DEC_OUT {
  int frame;
  int left, top, width, height;  // the frame's rectangle on the screen (clipped)
  int delay;                     // word 5: 1/100 s
  int spare[2];
};

int SOCXXX_GIFDEC_GetHeapSize(int width, int height, int format);
// A decoder handle, 0 on failure. One decoder at a time: an open frees the one before.
void* SOCXXX_GIFDEC_Init(SOCXXX_GIF_INIT* init, SOCXXX_GIF_INFO* info);
// 101: a frame, composited with disposal and transparency, written at the output size; 103: no
// more frames (the decoder is freed); any other value an error (a handle of 0, a broken frame).
int SOCXXX_GIFDEC_Decode(void* handle, SOCXXX_GIF_OUTPUT* output, SOCXXX_GIF_DEC_OUT* dec_out);
