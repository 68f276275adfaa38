// The recorder console's message types and payload records (in-process only; every length
// field is the host record's sizeof).
#pragma once

#include <cstdint>

// Values of a message's type field, used by both the main-loop handlers and the UI's reply
// handling. The stop indication has its own number, apart from the stop command.
enum : int32_t {
  SOC_AUDIO_ENC_RECODE = 4,
  SOC_AUDIO_ENC_PAUSE = 5,
  SOC_AUDIO_ENC_RESUME = 6,
  SOC_AUDIO_ENC_STOP = 7,
  SOC_AUDIO_ENC_STOP_IND = 9,
  SOC_AUDIO_ENC_VOLUME = 16,
  SOC_AUDIO_ENC_INFO = 17,
  SOC_AUDIO_ENC_CURRENT = 23,
  SOC_AUDIO_ENC_EXIT = 54,
};

// Console states.
enum : int32_t {
  SOC_AUDIO_ENC_ENDED = 0,
  SOC_AUDIO_ENC_STOPPED = 2,
  SOC_AUDIO_ENC_RECORDING = 3,
  SOC_AUDIO_ENC_PAUSED = 4,
};

// Inputs.
enum : int32_t { SOC_AUDIO_ENC_LINE_IN = 1, SOC_AUDIO_ENC_MIC = 2 };

// Record request kinds.
enum : int32_t { SOC_AUDIO_ENC_TO_PATH = 1, SOC_AUDIO_ENC_AUTO_NAME = 2 };

// Sizes include the terminator, so a path holds up to 1023 bytes and a shown name up to 127.
inline constexpr int SOC_AUDIO_ENC_PATH = 1024;
inline constexpr int SOC_AUDIO_ENC_SHOWN = 128;

// Carries the request and its answer: the sender gives kind, path, input, bit rate and codec, and
// the handler writes the remaining fields in place.
struct soc_audio_enc_record_info {
  int32_t kind;
  char path[SOC_AUDIO_ENC_PATH];
  int32_t input_mode;
  int32_t file_bitrate;
  int32_t codec;
  int32_t result;  // 1 started
  char name[SOC_AUDIO_ENC_SHOWN];
  int32_t current_ms;
  int32_t remain;
  int32_t bitrate_index;
  int32_t sample_rate;
  int32_t state;
};
// 4 + 1024 + 4 * 4 + 128 + 5 * 4 = 1192, so there is no padding.
static_assert(sizeof(soc_audio_enc_record_info) == 1192);

// Answer to pause, resume and stop; state is filled in only together with result 1.
struct soc_audio_enc_state_info {
  int32_t result;
  int32_t state;
};
static_assert(sizeof(soc_audio_enc_state_info) == 8);

struct soc_audio_enc_current_info {
  int32_t valid;
  int32_t current_ms;
  int32_t remain;
};
static_assert(sizeof(soc_audio_enc_current_info) == 12);

struct soc_audio_enc_info {
  int32_t valid;
  int32_t codec;
  int32_t input_mode;
  int32_t file_bitrate;
  int32_t bitrate_index;
  int32_t sample_rate;
  int32_t state;
};
static_assert(sizeof(soc_audio_enc_info) == 28);

// level is the request, and applied is set to 1 after the volume call.
struct soc_audio_enc_volume_info {
  int32_t level;
  int32_t applied;
};
static_assert(sizeof(soc_audio_enc_volume_info) == 8);
