// The picture console's message types and payload records (in-process; lengths by sizeof).
#pragma once

#include <cstdint>

enum : int32_t {
  SOC_IMAGE_PLAY = 3,
  SOC_IMAGE_STOP = 7,
  SOC_IMAGE_STOP_IND = 8,
  SOC_IMAGE_NEXT = 10,
  SOC_IMAGE_PREVIOUS = 11,
  SOC_IMAGE_INFO = 17,
  SOC_IMAGE_PLAYLIST_MODE = 25,
  SOC_IMAGE_THUMB = 31,
  SOC_IMAGE_ROTATION = 34,
  SOC_IMAGE_ZOOM = 35,
  SOC_IMAGE_EFFECT_OUT = 36,
  SOC_IMAGE_PAN = 37,
  SOC_IMAGE_SLIDE = 38,
  SOC_IMAGE_NEXT_FRAME = 39,
  SOC_IMAGE_FRAME_SET = 40,
  SOC_IMAGE_HDMI_SET = 41,
  SOC_IMAGE_NEXT_FRAME_ERROR = 55,
  SOC_IMAGE_EXIT = 54,
};

// Process states.
enum : int32_t { SOC_IMAGE_ENDED = 0, SOC_IMAGE_IDLE = 2, SOC_IMAGE_SHOWING = 3 };

// Error codes.
inline constexpr int32_t SOC_IMAGE_ERR_FILE = 0x10000001, SOC_IMAGE_ERR_FOLDER = 0x10000002, SOC_IMAGE_ERR_LAST = 0x10000003, SOC_IMAGE_ERR_FORMAT = 0x10000004,
                         SOC_IMAGE_ERR_NO_CONTENT = 0x10000007, SOC_IMAGE_ERR_ZOOM_LIMIT = 0x10000010,
                         SOC_IMAGE_ERR_PAN_LIMIT = 0x10000011, SOC_IMAGE_ERR_REFUSED_BUFFER = 0x10000012,
                         SOC_IMAGE_ERR_WRONG_OPTION = 0x1000000c;

struct soc_image_play_info {
  int32_t kind;  // 1 the path, 2 the list's current item, 3 the item at index
  char path[1024];
  int32_t index;
  int32_t result;
  char name[128];
  int32_t state;
  int32_t first_slide;
  int32_t error;
  int32_t slide_effect;
  int32_t frame_mode;
};
static_assert(sizeof(soc_image_play_info) == 1184);

struct soc_image_rotation_info {
  int32_t direction;  // 1 index + 1, 2 index - 1
  int32_t result, error, state, keep;
};
static_assert(sizeof(soc_image_rotation_info) == 20);

struct soc_image_zoom_info {
  int32_t direction;  // 1 towards 50 percent, 2 towards 200
  int32_t result, error, state;
};
static_assert(sizeof(soc_image_zoom_info) == 16);

struct soc_image_pan_info {
  int32_t unused;
  int32_t result, state, error;
  int32_t x, y;
};
static_assert(sizeof(soc_image_pan_info) == 24);

struct soc_image_effect_out_info {
  int32_t unused;
  int32_t result, state, error;
};
static_assert(sizeof(soc_image_effect_out_info) == 16);

// serial: the decode it reports (a report of an earlier one is stale).
struct soc_image_next_frame_info {
  int32_t serial;
  int32_t timer, transition, result, error;
};
static_assert(sizeof(soc_image_next_frame_info) == 20);

// The information request: the list's repeat mode and the process state.
struct soc_image_info_record {
  int32_t result;
  int32_t repeat_mode;
  int32_t state;
};
static_assert(sizeof(soc_image_info_record) == 12);

// The play-list mode request: the mode asked for, the mode in force after it.
struct soc_image_playlist_mode_record {
  int32_t result;
  int32_t mode;
};
static_assert(sizeof(soc_image_playlist_mode_record) == 8);

// What waits for the running picture to stop (the stop chain).
enum : int32_t {
  SOC_IMAGE_PENDING_NONE = 0,
  SOC_IMAGE_PENDING_PLAY = 1,      // request: soc_image_play_info
  SOC_IMAGE_PENDING_NEXT = 2,      // request: soc_image_step_info
  SOC_IMAGE_PENDING_PREVIOUS = 3,  // request: soc_image_step_info
  SOC_IMAGE_PENDING_SLIDE_ON = 4,  // request: soc_image_play_info with the slide effect
  SOC_IMAGE_PENDING_SLIDE_OFF = 5,
  SOC_IMAGE_PENDING_HDMI_SET = 6,
};

// The stop indication and the stop: the pending kind and its request (a heap block the chain
// frees once the request is sent on).
struct soc_image_stop_info {
  int32_t kind;
  int32_t result;
  int32_t unused;
  int32_t state;
  void* request;
};
static_assert(sizeof(soc_image_stop_info) == 16 + sizeof(void*));

// A pending next or previous.
struct soc_image_step_info {
  int32_t unused[6];
  char path[1024];
  int32_t index;
  int32_t frame_mode;
};
static_assert(sizeof(soc_image_step_info) == 1056);

// A thumbnail decoded into the caller's buffer (YUV 4:2:0, width x height).
struct soc_image_thumb_info {
  int32_t kind;  // as the play kind
  char path[1024];
  int32_t width, height;
  void* buffer;
  int32_t index;
  int32_t result;
  char name[128];
  int32_t state;
  int32_t error;
  int32_t thumb_flag;  // 1: the file's embedded thumbnail
};
static_assert(sizeof(soc_image_thumb_info) == (sizeof(void*) == 8 ? 1200 : 1188));

// The output's frame: type 1 the HDMI size, 0 the panel's 800 x 480; redraw 1 shows the current
// picture again at it.
struct soc_image_frame_set_info {
  int32_t type;
  int32_t result;
  int32_t unused;
  int32_t width, height;
  int32_t redraw;
};
static_assert(sizeof(soc_image_frame_set_info) == 24);

// The HDMI check with its frame set (redraw as the frame set's).
struct soc_image_hdmi_set_info {
  int32_t unused;
  int32_t result;
  int32_t unused2;
  int32_t redraw;
};
static_assert(sizeof(soc_image_hdmi_set_info) == 16);
