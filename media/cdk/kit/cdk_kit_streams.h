// The kit's entries for MPEG program and transport streams, ASF, RealMedia and Ogg: their
// open records, information records and frame records (host ABI: pointers are pointers).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdk/kit/cdk_kit.h"

// Kinds of stream (the transport stream's tables).
enum kit_stream_kind_t : int32_t {
  KIT_STREAM_VIDEO = 1, KIT_STREAM_AUDIO = 2, KIT_STREAM_GRAPHICS = 4, KIT_STREAM_SUBTITLE = 8,
  KIT_STREAM_UNKNOWN = 0xFFFF,
};

// End codes the ASF, RealMedia and Ogg entries answer by the wanted type.
inline constexpr int KIT_END_VIDEO = -2;
inline constexpr int KIT_END_AUDIO = -3;
inline constexpr int KIT_END_FILE = -1;

// MPEG program stream: 0 open, 1 close, 3 seek, 4 next unit (-1 at the end of the wanted type).
struct mpg_dec_open_t {
  const char* file_name;
  kit_funcs_t funcs;
  uint32_t demux_mode;  // 1
  uint32_t max_units;   // 1024
  uint32_t sync_flag;   // 1
};
struct mpg_dec_info_t {
  kit_dmx_info_t streams;
  uint32_t kit_value;  // the file's size (low 32 bits)
  uint32_t kit_word204, kit_word208;
  int32_t audio_bitrate;
};
struct mpg_dec_in_t {
  uint8_t* buffer;
  uint32_t size;
  int32_t wanted_type;
  int32_t word5;  // passed on from the request
};
// The output is kit_frame_out_t: one unit (a video or audio packet).
inline constexpr uint32_t KIT_MPG_SEEK_ABSOLUTE = 0x1001;
inline constexpr uint32_t KIT_MPG_SEEK_FORWARD = 1;
inline constexpr uint32_t KIT_MPG_SEEK_BACKWARD = 2;
inline constexpr int KIT_MPG_END = -1;
int SOC_MPG_DEC(int op, void** handle, void* input, void* output);

// MPEG transport stream: 1 open (answers non-zero with *handle set, 0 on failure), 2 close,
// 3 select program (answers 1), 10 next frame (answers above 0), 12 seek, 100 last error.
struct ts_dmx_open_t {
  const char* file_name;
  uint32_t option[4];  // 2, 0xFFFF, 3, 0
  void* (*malloc)(size_t);
  void (*free)(void*);
  void* unused_mem;
  void* (*memcpy)(void*, const void*, size_t);
  void* (*memmove)(void*, const void*, size_t);
  void* (*memset)(void*, int, size_t);
  void* (*realloc)(void*, size_t);
  FILE* (*fopen)(const char*, const char*);
  size_t (*fread)(void*, size_t, size_t, FILE*);
  int (*fseek)(FILE*, long, int);
  long (*ftell)(FILE*);
  int (*fclose)(FILE*);
  int (*feof)(FILE*);
  int (*fflush)(FILE*);
  void* unused_file;
  int (*fseek64)(FILE*, off_t, int);
  off_t (*ftell64)(FILE*);
  uint32_t buffer_size[2];  // 0x40000, 0x40000
};

inline constexpr int TS_MAX_PROGRAMS = 16;
inline constexpr int TS_MAX_STREAMS = 32;  // per program
inline constexpr int TS_LANGUAGE_LEN = 8;  // not terminated when full

struct ts_stream_entry_t {
  int32_t kind;  // kit_stream_kind_t
  int32_t word;
  int32_t pid;
  // video: width, height, frames per 1000 s, FourCC, duration ms
  // audio: format tag, sample rate, bits, kbit/s, channels, duration ms
  // subtitle: encoding; graphics: type
  int32_t value[6];
  char language[TS_LANGUAGE_LEN];
};
static_assert(sizeof(ts_stream_entry_t) == 11 * 4);

struct ts_program_entry_t {
  int32_t number;
  int32_t pmt_pid;
  int32_t stream_count;
  ts_stream_entry_t* streams;
};

struct ts_program_info_t {
  int32_t number, pmt_pid;
  int32_t video_pid, width, height, frame_rate, fourcc, video_duration;
  int32_t audio_pid, format_tag, sample_rate, bits_per_sample, kbps, channels, audio_duration;
};
static_assert(sizeof(ts_program_info_t) == 15 * 4);

enum ts_stream_type_t : int32_t { TS_TYPE_188 = 1, TS_TYPE_M2TS = 2, TS_TYPE_FEC = 4, TS_TYPE_UNKNOWN = 0xFFFF };

struct ts_dmx_info_t {
  void* handle;
  int32_t stream_type;  // ts_stream_type_t
  int32_t program_count;
  ts_program_entry_t* programs;
  ts_program_info_t default_program;
};

// {program number, video PID, audio PID, selection word 5, selection word 4, 0, 0, 0, 0}
struct ts_select_t {
  uint32_t word[9];
};
static_assert(sizeof(ts_select_t) == 36);

struct ts_frame_in_t {
  int32_t type_code;  // 1 video, 2 audio
  uint8_t* buffer;
  uint32_t size;
};
struct ts_frame_out_t {
  int32_t type;
  int32_t length;
  uint8_t* data;
  int32_t timestamp;
  uint32_t capacity;  // bytes the frame buffer holds
};
inline constexpr int KIT_TS_END = -10008;
int SOC_TS_DMX(int op, void** handle, void* input, void* output);

// ASF: 0 open, 1 close, 2 next frame, 3 seek (flag 16: relative), 4 select streams. The open
// record is kit_dmx_open_t (0x10000 in its first option); stream id 0 keeps the stream.
struct asf_dmx_info_t {
  kit_dmx_info_t streams;
  int32_t seekable;     // the File Properties object's seekable flag
  int32_t max_bitrate;  // its maximum bit rate
};
int SOC_ASF_DMX(int op, void** handle, void* input, void* output);

// RealMedia: 0 open, 1 close, 3 seek ({time, 1}), 4 next frame.
struct rmff_dmx_open_t {
  const char* file_name;
  kit_funcs_t funcs;
  uint32_t out_buffer_size;  // 1024000
  uint32_t flag;             // 1
};
struct rmff_dmx_info_t {
  kit_dmx_info_t streams;
  uint8_t fourcc_bytes[4];  // the video FourCC as the file stores it
  // The RealVideo stream header (written big-endian in front of the first frame).
  uint32_t rv_header_size;
  uint32_t rv_tag;         // "VIDO"
  uint32_t rv_sub_fourcc;  // first character in the most significant byte
  uint16_t rv_width, rv_height, rv_bit_count, rv_padded_width, rv_padded_height;
  uint32_t rv_frame_rate;  // 16.16 fixed point
  uint8_t* rv_codec_data;
  uint32_t rv_codec_len;
  int32_t max_bitrate, avg_bitrate, last_key_ms;
  // RealAudio parameters.
  int32_t ra_param348;
  uint16_t ra_param352, ra_param354;
  int32_t ra_param356[4];
  int32_t ra_codec[3];      // version, frame bytes, joint-stereo VLC bits
  uint16_t ra_codec16[3];   // sub-bands, joint-stereo start, samples per frame
};
struct rmff_frame_in_t {
  int32_t wanted_type;
  uint8_t* buffer;
  uint32_t size;
};
struct rmff_frame_out_t {
  int32_t type;
  uint8_t* out_buffer;       // the kit's output buffer
  uint32_t out_buffer_size;
  uint8_t* data;             // video: slice data; audio: the frame (both freed by the caller)
  int32_t length;
  int32_t timestamp;
  uint16_t sequence;
  uint16_t flags;
  uint32_t word;
  int32_t slices;
  uint32_t* slice_table;     // two words per slice (freed by the caller)
};
int SOC_RMFF_DMX(int op, void** handle, void* input, void* output);

// Ogg: 0 open, 1 close, 3 seek (flag bit 0: absolute), 4 next frame. The open record is
// kit_dmx_open_t (2 and 4096 in its options).
inline constexpr uint32_t KIT_OGG_ABSOLUTE = 1;
int SOC_OGG_DMX(int op, void** handle, void* input, void* output);
