// The command protocol between the video front end and the playback server: the 964-byte
// shared block "/dev/shm/csvideoshm" (CS_CmdInfo) with the status record CS_VideoInfo inside
// it, and the semaphore "cs_video" that guards the command part. A wire format between two
// processes: little-endian 32-bit words at fixed offsets.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr const char16_t* CS_SHARE_MEMORY_NAME = u"/dev/shm/csvideoshm";
inline constexpr const char16_t* CS_SEMAPHORE_NAME = u"cs_video";

enum : uint32_t {
  CS_CMD_PLAY = 1,
  CS_CMD_STOP = 2,
  CS_CMD_PAUSE = 3,
  CS_CMD_RESUME = 4,
  CS_CMD_SEEK = 5,
  CS_CMD_FFSEEK = 6,
  CS_CMD_REWSEEK = 7,
  CS_CMD_SET_VOLUME = 8,
  CS_CMD_TVOUT_OPEN = 9,
  CS_CMD_TVOUT_CLOSE = 10,
  CS_CMD_HDMI_OPEN = 11,
  CS_CMD_HDMI_CLOSE = 12,
  CS_CMD_SET_SCREEN_MODE = 13,
  CS_CMD_EXIT = 14,
};

enum : uint32_t {
  CS_EXE_IDLE = 0,
  CS_EXE_POSTED = 1,
  CS_EXE_EXECUTING = 2,
  CS_EXE_DONE = 3,
  CS_EXE_FAILED = 4,
};

enum : uint32_t {
  CS_STATE_IDLE = 0,
  CS_STATE_PLAYING = 1,
  CS_STATE_PAUSED = 2,
  CS_STATE_STOPPED = 3,
};

enum : uint32_t {
  CS_SCREEN_FIT = 0,
  CS_SCREEN_FILL = 1,
  CS_SCREEN_FULL = 2,
};

enum : uint32_t {
  CS_OUTPUT_LCD = 0,
  CS_OUTPUT_HDMI = 1,
  CS_OUTPUT_TV = 2,
};

inline constexpr size_t CS_PATH_SIZE = 780;
inline constexpr size_t CS_MEDIA_INFO_SIZE = 108;

// Written only by the server, read by the front end without a lock: every word is stored and
// loaded whole (cs_store, cs_load).
struct CS_VideoInfo {
  uint32_t player_state;
  uint32_t current_time;    // ms
  uint32_t total_time;      // ms
  uint32_t hdmi_lib_open;
  uint32_t hdmi_requested;
  uint32_t tvout_on;
  uint32_t hdmi_cable_in;
  uint32_t end_of_file;
  uint32_t screen_mode;
  uint32_t output;
  uint32_t output_width;
  uint32_t output_height;
  uint32_t file_outside;    // 0 for a file in internal storage (/nand1, /nand2)
  uint32_t user_volume;     // 0..100
  uint32_t tvout_parked;
  uint32_t media_info[CS_MEDIA_INFO_SIZE / 4];  // only the picture width and height are set
};

// Picture width and height inside the media-information block (record offsets 108 and 112).
inline constexpr size_t CS_MEDIA_WIDTH = (108 - 60) / 4;
inline constexpr size_t CS_MEDIA_HEIGHT = (112 - 60) / 4;

struct CS_CmdInfo {
  uint32_t command;
  uint32_t post_tick;       // the front end's tick at posting; the server never reads it
  uint32_t exe_state;
  char path[CS_PATH_SIZE];  // 8-bit path of the file to play, NUL-terminated
  uint32_t argument;
  CS_VideoInfo video_info;
};

static_assert(sizeof(CS_VideoInfo) == 168);
static_assert(offsetof(CS_VideoInfo, player_state) == 0);
static_assert(offsetof(CS_VideoInfo, current_time) == 4);
static_assert(offsetof(CS_VideoInfo, total_time) == 8);
static_assert(offsetof(CS_VideoInfo, hdmi_lib_open) == 12);
static_assert(offsetof(CS_VideoInfo, hdmi_requested) == 16);
static_assert(offsetof(CS_VideoInfo, tvout_on) == 20);
static_assert(offsetof(CS_VideoInfo, hdmi_cable_in) == 24);
static_assert(offsetof(CS_VideoInfo, end_of_file) == 28);
static_assert(offsetof(CS_VideoInfo, screen_mode) == 32);
static_assert(offsetof(CS_VideoInfo, output) == 36);
static_assert(offsetof(CS_VideoInfo, output_width) == 40);
static_assert(offsetof(CS_VideoInfo, output_height) == 44);
static_assert(offsetof(CS_VideoInfo, file_outside) == 48);
static_assert(offsetof(CS_VideoInfo, user_volume) == 52);
static_assert(offsetof(CS_VideoInfo, tvout_parked) == 56);
static_assert(offsetof(CS_VideoInfo, media_info) == 60);
static_assert(offsetof(CS_VideoInfo, media_info) + CS_MEDIA_WIDTH * 4 == 108);
static_assert(offsetof(CS_VideoInfo, media_info) + CS_MEDIA_HEIGHT * 4 == 112);

static_assert(sizeof(CS_CmdInfo) == 964);
static_assert(offsetof(CS_CmdInfo, command) == 0);
static_assert(offsetof(CS_CmdInfo, post_tick) == 4);
static_assert(offsetof(CS_CmdInfo, exe_state) == 8);
static_assert(offsetof(CS_CmdInfo, path) == 12);
static_assert(offsetof(CS_CmdInfo, argument) == 792);
static_assert(offsetof(CS_CmdInfo, video_info) == 796);

// One aligned 32-bit store or load of a word of the block (relaxed: the words are independent).
inline void cs_store(uint32_t& word, uint32_t value) {
  std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed);
}
inline uint32_t cs_load(const uint32_t& word) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_relaxed);
}
