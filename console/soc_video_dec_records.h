// Payload records of the video module's commands, replies and indications.
#pragma once

#include <cstdint>

#include "omx/omx_tsem.h"

// Message types. A reply carries the number of the command it answers, so both directions share
// this list. The numbers have gaps, so a new entry needs an explicit value.
enum : int32_t {
  SOC_VIDEO_OPEN = 1,
  SOC_VIDEO_CLOSE = 2,
  SOC_VIDEO_PLAY = 3,
  SOC_VIDEO_PAUSE = 5,
  SOC_VIDEO_RESUME = 6,
  SOC_VIDEO_STOP = 7,
  SOC_VIDEO_NEXT = 10,
  SOC_VIDEO_PREVIOUS = 11,
  SOC_VIDEO_EOF = 12,
  SOC_VIDEO_FF = 13,
  SOC_VIDEO_REW = 14,
  SOC_VIDEO_SEEK = 15,
  SOC_VIDEO_VOLUME = 16,
  SOC_VIDEO_GET_INFO = 17,
  SOC_VIDEO_GET_CURRENT = 23,
  SOC_VIDEO_SET_EQ = 26,
  SOC_VIDEO_PLAYLIST_MODE = 27,
  SOC_VIDEO_AB_REPEAT = 32,
  SOC_VIDEO_THUMB_PLAY = 33,
  SOC_VIDEO_GET_THUMB = 34,
  SOC_VIDEO_CAPTURE_SCREEN = 35,
  SOC_VIDEO_SET_MUTE = 50,
  SOC_VIDEO_EXIT = 56,
  SOC_VIDEO_START_MEASURE = 60,
  SOC_VIDEO_CHANGE_SCREENMODE = 61,
  SOC_VIDEO_SET_TVOUT_MODE = 62,
  SOC_VIDEO_SET_SCANVALUE = 63,
  SOC_VIDEO_SET_DEST_RESOLUTION = 64,
  SOC_VIDEO_SET_OUTPUTMODE = 65,
  SOC_VIDEO_SET_STEP = 66,
  SOC_VIDEO_SET_SLOW = 67,
  SOC_VIDEO_SET_PLAYSPEED = 68,
  SOC_VIDEO_SET_DYNAMICRANGE = 69,
  SOC_VIDEO_SET_SPDIF = 70,
  SOC_VIDEO_SET_AUDIOLANG = 81,
  SOC_VIDEO_SET_HDMIAUDIO = 82,
  SOC_VIDEO_SHOW_STREAM = 86,
  SOC_VIDEO_SELECT_STREAM = 87,
  SOC_VIDEO_CHANGE_STREAM = 88,
};

// Both sizes include the terminating zero: a path has at most 1023 characters.
inline constexpr int conSocPathMax = 1024;
inline constexpr int conSocNameMax = 128;

// Tells which field of the play record counts: path for SOC_PLAY_PATH, index for SOC_PLAY_INDEX,
// neither for SOC_PLAY_CURRENT.
enum : int32_t { SOC_PLAY_PATH = 1, SOC_PLAY_CURRENT = 2, SOC_PLAY_INDEX = 3 };
// The forward and rewind commands use SOC_SEEK_SCAN, even with a target time; SOC_SEEK_TIME
// belongs to the plain seek.
enum : int32_t { SOC_SEEK_SCAN = 1, SOC_SEEK_TIME = 2 };
enum : int32_t { SOC_SEEK_NONE = 0, SOC_SEEK_FORWARD = 1, SOC_SEEK_BACKWARD = 2 };

// Play, next, previous and end of file.
struct soc_video_play_info {
  int32_t kind;  // SOC_PLAY_*
  char path[conSocPathMax];
  int32_t start_time;  // the console's time option, carried
  int32_t index;       // 1-based
  int32_t result;      // 1 success, else an error code
  char name[conSocNameMax];
  int32_t total_time;  // ms
  int32_t current_time;
  int32_t track_index;
  int32_t state;
  int32_t args[5];
  // Borrowed from the command object; freeing the record leaves the semaphore alone.
  tsem_t* semaphore;
};
// The fields before the pointer take 1204 bytes. With 8-byte pointers, 4 bytes of padding and the
// pointer make 1216; with 4-byte pointers it is 1208.
static_assert(sizeof(soc_video_play_info) == (sizeof(void*) == 8 ? 1216 : 1208));

// Pause, resume, stop and close.
struct soc_video_state_info {
  int32_t result;
  int32_t state;
  tsem_t* semaphore;
};
static_assert(sizeof(soc_video_state_info) == (sizeof(void*) == 8 ? 16 : 12));

// send_seek fills this by position. Most fields are 32-bit integers, so swapping two of them would
// still compile and send wrong values.
struct soc_video_seek_info {
  int32_t kind;       // SOC_SEEK_SCAN or SOC_SEEK_TIME
  int32_t direction;  // SOC_SEEK_NONE for a seek
  int32_t time;       // ms: the target in, the reached time out
  int32_t result;
  float speed;
  int32_t state;
  tsem_t* semaphore;
};
static_assert(sizeof(soc_video_seek_info) == (sizeof(void*) == 8 ? 32 : 28));

// The three integers take 12 bytes; 8-byte pointers need 4 more for alignment, hence 24 against
// 16.
struct soc_video_open_info {
  int32_t unused[2];
  int32_t result;
  tsem_t* semaphore;
};
static_assert(sizeof(soc_video_open_info) == (sizeof(void*) == 8 ? 24 : 16));

struct soc_video_current_info {
  int32_t valid;
  int32_t current_time;  // ms
  int32_t reserved;
};
static_assert(sizeof(soc_video_current_info) == 12);

// 39 words; the process side fills volume, repeat mode and player state.
struct soc_video_info {
  int32_t words[39];
};
// Indexes into words, not byte offsets: 36 lies at byte 144, and 38 is the last valid index.
inline constexpr int conSocInfoVolume = 1;
inline constexpr int conSocInfoRepeatMode = 36;
inline constexpr int conSocInfoState = 38;
static_assert(sizeof(soc_video_info) == 156);

enum : int32_t { SOC_AB_SET_A = 0, SOC_AB_SET_B = 1, SOC_AB_CLEAR = 2 };
// Also filled by position, in SOC_Video_Dec_AB_Repeat_IND; since all five fields have one type,
// the compiler cannot catch a changed order.
struct soc_video_ab_info {
  int32_t command;
  int32_t a_time;  // ms
  int32_t b_time;
  int32_t result;
  int32_t mode;
};
static_assert(sizeof(soc_video_ab_info) == 20);

struct soc_video_playlist_info {
  int32_t repeat_mode;
  int32_t option;
  int32_t result;
  int32_t total_tracks;
  int32_t track_index;
  char track_name[conSocNameMax];
  char path[conSocPathMax];
};
// Holds no pointer, so the size is the same for 32 and 64 bits: 20 + 128 + 1024.
static_assert(sizeof(soc_video_playlist_info) == 1172);

// new_thumb fills this record and soc_video_thumb_play through the same field names, so path,
// width, height, buffer and time must keep their names in both.
struct soc_video_thumb_request {
  char path[conSocPathMax];
  int32_t width;
  int32_t height;
  // An address kept as an integer; the record does not own the memory behind it.
  uintptr_t buffer;
  int32_t time;
  int32_t result;
};

struct soc_video_thumb_play {
  int32_t width;
  int32_t height;
  uintptr_t buffer;
  int32_t time;
  int32_t count;
  int32_t index;
  int32_t result;
  char path[conSocPathMax];
  char name[conSocNameMax];  // filled by the process side
  int32_t state;
};

struct soc_video_capture_info {
  int32_t width;
  int32_t height;
  int32_t one;              // 1
  int32_t bytes_per_pixel;  // 2
  void* buffer;
  int32_t result;
};
// With 8-byte pointers the fields end at byte 28 and the alignment rounds the size up to 32.
static_assert(sizeof(soc_video_capture_info) == (sizeof(void*) == 8 ? 32 : 24));

struct soc_video_stream_info {
  int32_t result;  // 1 the engine took it, else 0
  int32_t type;
  int32_t number;
  int32_t reserved[2];
};
static_assert(sizeof(soc_video_stream_info) == 20);

// The path stays the caller's and must outlive the reply.
struct soc_video_show_stream {
  const char* path;
  int32_t result;
};

// Shared by the commands that carry a single integer; the message type gives the value its
// meaning.
struct soc_video_value {
  int32_t value;
};
static_assert(sizeof(soc_video_value) == 4);

struct soc_video_volume_info {
  int32_t level;
  int32_t applied;  // 1 once the level is in force
  int32_t reserved;
};
static_assert(sizeof(soc_video_volume_info) == 12);

struct soc_video_speed_info {
  float speed;
  int32_t result;
};
static_assert(sizeof(soc_video_speed_info) == 8);

// Has no result field, so the reply can bring back only the rectangle.
struct soc_video_dest_info {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
static_assert(sizeof(soc_video_dest_info) == 16);
