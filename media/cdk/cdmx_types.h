// Records of the container front: the uniform operations every container answers, the frame
// request and answer, seek and stream selection, and the stream information record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdk/cdk_types.h"

enum cdmx_op_t : int {
  CDMX_INIT = 0,
  CDMX_GET_INFO = 1,
  CDMX_GETSTREAM = 3,
  CDMX_CLOSE = 4,
  CDMX_SEL_STREAM = 5,
  CDMX_SEEK = 6,
  CDMX_GET_TS_INFO = 8,
};

// End codes of CDMX_GETSTREAM (and of a seek that runs off the end).
inline constexpr int CDMX_END_FILE = -1;
inline constexpr int CDMX_END_VIDEO = -2;
inline constexpr int CDMX_END_AUDIO = -3;
inline constexpr int CDMX_END_SUBTITLE = -4;
inline constexpr int CDMX_END_AUDIO_FILE = -4006;
// A frame that does not fit the caller's buffer (the fronts that write into it).
inline constexpr int CDMX_ERR_NO_ROOM = -20;

// Wanted types and frame types.
inline constexpr int CDMX_TYPE_ANY = 0;
inline constexpr int CDMX_TYPE_VIDEO = 1;
inline constexpr int CDMX_TYPE_AUDIO = 2;
inline constexpr int CDMX_TYPE_SUBTITLE = 4;

// Container numbers (index into gspfCDmxList).
enum cdk_container_t : int {
  CONTAINER_TYPE_NONE = 0,
  CONTAINER_TYPE_MKV = 1,
  CONTAINER_TYPE_MP4 = 2,
  CONTAINER_TYPE_AVI = 3,
  CONTAINER_TYPE_MPG = 4,
  CONTAINER_TYPE_TS = 5,
  CONTAINER_TYPE_ASF = 6,
  CONTAINER_TYPE_RMFF = 7,
  CONTAINER_TYPE_AUDIO = 8,
  CONTAINER_TYPE_OGG = 9,
  CONTAINER_TYPE_FLV = 11,
};
inline constexpr int CDK_CONTAINER_SLOTS = 12;

// Video codec numbers (index into gspfVDecList).
enum cdk_video_codec_t : int {
  STD_H264 = 0,
  STD_VC1 = 1,
  STD_MPEG2 = 2,
  STD_MPEG4 = 3,
  STD_H263 = 4,
  STD_DIV3 = 5,
  STD_RV = 6,
  STD_WMV78 = 8,
  STD_SORENSON263 = 9,
};
inline constexpr int CDK_VIDEO_CODEC_SLOTS = 10;

// Request of CDMX_GETSTREAM.
struct cdmx_input_t {
  uint8_t* buffer;  // caller-owned; the fronts of this kit hand back the kit's own buffer
  uint32_t buffer_size;
  int32_t wanted_type;  // CDMX_TYPE_*
  int32_t extra[2];     // passed on only by the program-stream front; callers leave 0
};

// Frame handed back by CDMX_GETSTREAM (thirty words on the device).
struct cdmx_output_t {
  uint8_t* data;
  int32_t length;
  int32_t type;
  int32_t timestamp;  // ms
  int32_t key_frame;
  int32_t seek_word;  // filled only by the MP4 seek
  int32_t end_flag;   // audio files: 1 on the last frame
  int32_t pass[2];    // audio files: passed through to and from the kit
  int32_t unused[20];
};

struct cdmx_seek_t {
  int32_t time_ms;
  int32_t mode;  // 1 absolute; 0 the container's other kind (a relative jump in ms)
};
static_assert(sizeof(cdmx_seek_t) == 8);

struct cdmx_sel_stream_t {
  uint32_t which;  // bit 0 video, bit 1 audio, bit 2 subtitle
  uint32_t video_id;
  uint32_t audio_id;
  uint32_t subtitle_id;
  uint32_t extra;  // passed on by the transport-stream front
};
static_assert(sizeof(cdmx_sel_stream_t) == 20);

inline constexpr uint32_t CDMX_SEL_VIDEO = 1u << 0;
inline constexpr uint32_t CDMX_SEL_AUDIO = 1u << 1;
inline constexpr uint32_t CDMX_SEL_SUBTITLE = 1u << 2;

// The stream information of an open file. On the device it is 400 bytes of 32-bit words with
// 32-bit addresses at 0, 164, 240 and 304; here the addresses are host pointers, so fields
// after one of them move by its extra width. Each of the three parts keeps its byte size, so
// the record stays 400 bytes and the parts start where they always did.
struct cdmx_info_t {
  // File part (0..127).
  const char* file_name;
  uint32_t kit_file_w4;
  uint32_t kit_file_w8;
  int32_t duration_ms;
  uint64_t kit_file_v16;
  uint32_t kit_file_w24;
  uint32_t kit_file_w28;
  uint32_t kit_file_w32;
  uint32_t kit_file_w36;
  uint64_t kit_file_v40;
  uint32_t kit_file_w48;
  uint32_t asf_seekable;
  uint8_t file_unused[64];

  // Video part (128..267).
  int32_t width;
  int32_t height;
  int32_t frame_rate;  // frames per 1000 s
  uint32_t video_fourcc;
  int32_t last_key_ms;
  int32_t max_bitrate;
  int32_t avg_bitrate;
  uint32_t kit_video_w156;
  uint32_t kit_video_w160;
  uint8_t* video_extra;
  int32_t video_extra_len;
  uint32_t kit_video_w172;
  int32_t video_id;
  uint32_t kit_video_w180;
  uint32_t kit_video_w184;
  int32_t key_index_count;
  int32_t video_is_avcc;
  uint32_t kit_video_w196;
  int32_t asf_video_id;
  uint32_t kit_video_w204;
  uint32_t kit_video_w208;
  uint32_t rv_header_size;
  uint32_t rv_sub_fourcc;
  uint32_t rv_sub_fourcc2;
  uint16_t rv_bit_count;
  uint16_t rv_padded_width;
  uint16_t rv_padded_height;
  uint32_t rv_codec_data_len;
  uint8_t* rv_codec_data;
  uint8_t video_unused[12];

  // Audio part (268..399).
  uint32_t kit_audio_w268;
  int32_t sample_rate;
  int32_t bits_per_sample;
  int32_t channels;
  int32_t audio_tag;
  uint32_t kit_audio_w288[4];
  uint8_t* audio_extra;
  int32_t audio_extra_len;
  uint32_t kit_audio_w312[3];
  uint32_t kit_audio_w324;
  int32_t audio_id;
  int32_t block_align;
  int32_t avg_bytes_per_sec;
  int32_t asf_audio_id;
  int32_t audio_bitrate;
  int32_t ra_param348;
  uint16_t ra_param352;
  uint16_t ra_param354;
  int32_t ra_param356[4];
  int32_t ra_codec[3];
  uint16_t ra_codec16[3];
  int32_t min_input_bytes;
};
static_assert(sizeof(cdmx_info_t) == 400);
static_assert(offsetof(cdmx_info_t, duration_ms) == 16 && offsetof(cdmx_info_t, asf_seekable) == 60);
static_assert(offsetof(cdmx_info_t, width) == 128 && offsetof(cdmx_info_t, video_fourcc) == 140);
static_assert(offsetof(cdmx_info_t, kit_audio_w268) == 268 && offsetof(cdmx_info_t, sample_rate) == 272);
static_assert(offsetof(cdmx_info_t, audio_tag) == 284 && offsetof(cdmx_info_t, audio_extra) == 304);
static_assert(offsetof(cdmx_info_t, min_input_bytes) == 396);

// A container front: front(operation, 0, input, output).
using cdmx_func_t = int (*)(int op, int unused, void* input, void* output);
