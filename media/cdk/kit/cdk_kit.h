// The codec kit's container entries: each is entry(operation, &handle, input, output) with
// its own operation codes and records. The records carry only the kit's own types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

#include "cdk/cdk_types.h"

// Memory and file functions an open record carries, copied from the service table.
struct kit_funcs_t {
  void* (*malloc)(size_t);
  void (*free)(void*);
  void* (*memcpy)(void*, const void*, size_t);
  void* (*memset)(void*, int, size_t);
  void* (*memmove)(void*, const void*, size_t);
  void* (*realloc)(void*, size_t);
  FILE* (*fopen)(const char*, const char*);
  size_t (*fread)(void*, size_t, size_t, FILE*);
  int (*fseek)(FILE*, long, int);
  long (*ftell)(FILE*);
  size_t (*fwrite)(const void*, size_t, size_t, FILE*);
  int (*fclose)(FILE*);
  int (*feof)(FILE*);
  int (*fseek64)(FILE*, off_t, int);  // may be null: the 32-bit seek is used
  off_t (*ftell64)(FILE*);
};
void kit_funcs_from_table(kit_funcs_t* funcs, const cdk_service_table_t* table, bool with_64bit = true);

// Per-stream records of the kit (also what the selection print reads).
struct kit_video_info_t {
  int32_t id;
  int32_t width;
  int32_t height;
  int32_t frame_rate;  // frames per 1000 s
  uint32_t fourcc;
  uint8_t* extra;
  int32_t extra_len;
  int32_t bitrate;
};
struct kit_audio_info_t {
  int32_t id;
  int32_t sample_rate;
  int32_t bits_per_sample;
  int32_t channels;
  int32_t format_tag;
  uint8_t* extra;
  int32_t extra_len;
  const char* language;
  int32_t block_align;
  int32_t avg_bytes_per_sec;
  int32_t bitrate;
};
struct kit_subtitle_info_t {
  int32_t id;
  const char* language;
};
struct kit_file_info_t {
  const char* file_name;
  int32_t duration_ms;
  int64_t file_size;
  int32_t key_count;    // key-frame index entries
  int32_t last_key_ms;  // time of the last indexed key frame
  int32_t bitrate;
};
// The information record an open answers (null entries: no such stream).
struct kit_dmx_info_t {
  kit_file_info_t* file;
  kit_video_info_t* video;
  kit_audio_info_t* audio;
  kit_subtitle_info_t* subtitle;
};

// Open record of the Matroska, MP4 and AVI entries.
struct kit_dmx_open_t {
  kit_funcs_t funcs;
  const char* file_name;
  uint32_t option[7];  // MKV 0x80000, 0x80000, 1024; MP4 0x4000 x 7; AVI 0x40000, 3
};

struct kit_frame_in_t {
  uint8_t* buffer;
  uint32_t size;
  int32_t wanted_type;  // 1 video, 2 audio, 4 subtitle, 0 any
};
struct kit_frame_out_t {
  uint8_t* data;      // the kit's frame buffer
  int32_t length;
  int32_t type;
  int32_t timestamp;  // ms
  int32_t key_frame;
  uint32_t capacity;  // bytes the frame buffer holds, room for rewriting behind the frame
};
struct kit_seek_t {
  int32_t time_ms;
  uint32_t flags;
};
struct kit_select_t {
  uint32_t which;  // bit 0 video, bit 1 audio, bit 2 subtitle
  int32_t video_id, audio_id, subtitle_id;
};
struct kit_error_t {
  int32_t code;
  const char* message;
  int64_t value;
};
struct kit_meta_entry_t {
  int32_t type;  // 1..4 codec names, 10 index information, 11 last key time stamp (ms)
  int32_t kind;  // 1 or 2 number, 4 text
  int32_t size;
  int64_t value;
  const char* text;
};
struct kit_meta_t {
  int32_t count;
  kit_meta_entry_t* entries;
};

// Kit result codes.
inline constexpr int KIT_OK = 0;
inline constexpr int KIT_END = -2;
inline constexpr int KIT_ERR_OPEN = -100;
inline constexpr int KIT_ERR_FORMAT = -101;
inline constexpr int KIT_ERR_SEEK = -103;
inline constexpr int KIT_ERR_MEMORY = -104;
inline constexpr int KIT_ERR_STREAM = -105;
inline constexpr int KIT_ERR_ARG = -106;
inline constexpr int KIT_ERR_OP = -107;
inline constexpr int KIT_AVI_END = -6;          // AVI last error at the end of the wanted type
inline constexpr int KIT_AVI_SEEK_END = -2010;  // AVI seek past the end

// Seek flags.
inline constexpr uint32_t KIT_SEEK_RELATIVE = 16;     // MKV, AVI
inline constexpr uint32_t KIT_MP4_FORWARD = 1;
inline constexpr uint32_t KIT_MP4_BACKWARD = 2;
inline constexpr uint32_t KIT_MP4_ABSOLUTE = 0x200;
inline constexpr uint32_t KIT_FLV_ABSOLUTE = 1;

// Matroska: 0 open, 1 close, 2 next frame, 3 seek, 4 select streams, 5 last error,
// 6 metadata, 3002 build the index.
int SOC_MKV_DMX(int op, void** handle, void* input, void* output);
// MP4: 0 open, 1 close, 3 seek, 4 next frame (end codes -2 video, -3 audio, -1 file).
int SOC_MP4_DMX(int op, void** handle, void* input, void* output);
// AVI: 0 open, 1 close, 2 next frame, 3 seek, 4 select streams, 5 last error.
int SOC_AVI_DMX(int op, void** handle, void* input, void* output);

// FLV: 0 open, 1 close, 2 next frame, 3 seek.
struct flv_dmx_open_t {
  kit_funcs_t* funcs;  // the 64-bit seek and tell are 0
  const char* file_name;
  uint32_t chunk;      // 4096
  uint32_t zero;
};
struct flv_dmx_info_t {
  kit_dmx_info_t streams;
  int32_t avc;           // the video is AVC (extra data an avcC record)
  int32_t sound_format;  // FLV sound format (2 MP3, 10 AAC ...); -1 without audio
  int32_t key_count;     // entries of the file's own key-frame index
  int32_t last_key_ms;
};
struct flv_dmx_out_t {
  int32_t tag_type;   // 8 audio, 9 video
  int32_t timestamp;  // ms, decode order
  int32_t reserved2;
  uint8_t* data;
  int32_t length;
  int32_t key_frame;
  uint32_t capacity;
  int32_t reserved7[3];
  int32_t cts;        // composition time offset in ms
};
int SOC_FLV_DMX(int op, void** handle, void* input, void* output);

// Plain audio files: 0 open, 3 next frame, 4 close, 5 seek.
struct audio_dmx_open_t {
  const char* file_name;
  kit_funcs_t funcs;
  int (*strncmp)(const char*, const char*, size_t);
  int32_t file_kind;     // 0 AAC, 1 MP3, 2 MP2, 4 FLAC, 5 APE, 6 WAV
  int32_t start_offset;  // past an ID3v2 tag
};
struct audio_dmx_info_t {
  kit_file_info_t* file;
  kit_audio_info_t* audio;
  int32_t aac_flag;         // 1: the stream is to be tagged 0xAAC1
  int32_t min_input_bytes;  // minimum input of one decode call (0 none)
  int64_t kit_value;
};
struct audio_dmx_in_t {
  uint8_t* buffer;
  uint32_t size;
  int32_t wanted_type;
  int32_t caller_length;
};
struct audio_dmx_out_t {
  uint8_t* data;
  int32_t length;
  int32_t type;
  int32_t timestamp;
  int32_t end;     // 1 on the last frame
  int32_t word5;   // preset by the front
  int32_t word6;   // passed back to the front
  uint32_t capacity;
};
inline constexpr int KIT_AUDIO_END = -4006;
enum kit_audio_kind_t : int32_t {
  KIT_AUDIO_AAC = 0, KIT_AUDIO_MP3 = 1, KIT_AUDIO_MP2 = 2, KIT_AUDIO_FLAC = 4, KIT_AUDIO_APE = 5, KIT_AUDIO_WAV = 6,
};
int SOC_AAC_DMX(int op, void** handle, void* input, void* output);
int SOC_MP3_DMX(int op, void** handle, void* input, void* output);
int SOC_MP2_DMX(int op, void** handle, void* input, void* output);
int SOC_FLAC_DMX(int op, void** handle, void* input, void* output);
int SOC_APE_DMX(int op, void** handle, void* input, void* output);
int SOC_WAV_DMX(int op, void** handle, void* input, void* output);
// 1 MP3, 2 MP2 (another MPEG audio layer: 3), 0 none: an MPEG audio frame header at the start
// of the 16 bytes, confirmed by the next frame's header when the file is given.
int CDK_CheckMP3orMP2(const uint8_t* head, int len);

using kit_dmx_entry_t = int (*)(int op, void** handle, void* input, void* output);
