// The device's sound card on a host: names shared by the ALSA plugins, the configuration
// and the test fixture. The device's own code never includes this; it opens "plug:soc".
#pragma once

#include <cstdint>

// Which card "soc", "soc_spdif" and "hw:C,D" reach: "host" (the host's default output, for a
// person) or "test" (the project's pacing and recording card). Set before the first ALSA call.
inline constexpr const char* SOUND_CARD_ENV = "SOC_SOUND_CARD";

// Knobs of the test card, read at each open.
// File that receives every played frame as chunks (below); unset: frames are paced, not kept.
inline constexpr const char* SOUND_RECORD_ENV = "SOC_SOUND_RECORD";
// Raw frames in the negotiated format delivered to a capture stream; silence after its end.
inline constexpr const char* SOUND_CAPTURE_ENV = "SOC_SOUND_CAPTURE";
// Frame number (counted over all frames played by the process) at which one write fails
// with -EPIPE, once.
inline constexpr const char* SOUND_XRUN_AT_ENV = "SOC_SOUND_XRUN_AT";
// Capture: the frame number (counted over all frames captured by the process) at which one
// read fails with -EPIPE, once; the number of reads that fail with -EIO from the first on; "1":
// snd_pcm_pause is refused (-EIO) on every stream.
inline constexpr const char* SOUND_CAPTURE_XRUN_AT_ENV = "SOC_SOUND_CAPTURE_XRUN_AT";
inline constexpr const char* SOUND_CAPTURE_FAIL_READS_ENV = "SOC_SOUND_CAPTURE_FAIL_READS";
inline constexpr const char* SOUND_FAIL_PAUSE_ENV = "SOC_SOUND_FAIL_PAUSE";
// Number of opens, and of hw_params, that fail (-ENODEV, -EINVAL) before they succeed.
inline constexpr const char* SOUND_FAIL_OPEN_ENV = "SOC_SOUND_FAIL_OPEN";
inline constexpr const char* SOUND_FAIL_HW_PARAMS_ENV = "SOC_SOUND_FAIL_HW_PARAMS";
// "1": playback writes return at once instead of at the card's pace (benchmarks).
inline constexpr const char* SOUND_NO_PACE_ENV = "SOC_SOUND_NO_PACE";
// Sample formats the card offers, by ALSA name, comma separated ("S16_LE,S24_3LE").
inline constexpr const char* SOUND_FORMATS_ENV = "SOC_SOUND_FORMATS";
// Control elements of card "default": "numid:int:count:min:max" or "numid:bool:count",
// comma separated; unset gives the device's set (sound_ctl_plugin.cpp).
inline constexpr const char* SOUND_CONTROLS_ENV = "SOC_SOUND_CONTROLS";

// Values of the control elements, kept across processes: one line "numid v0 v1 ..." each.
inline constexpr const char* SOUND_MIXER_FILE = "board/mixer";

// One transfer of a playback stream in a recording: this header, then `bytes` of frames.
struct sound_chunk {
  char magic[4];       // "SCHK"
  uint32_t format;     // snd_pcm_format_t
  uint32_t rate;
  uint32_t channels;
  uint32_t bytes;
  uint32_t setup;      // counts the hw_params of the process: a new value starts a new set-up
  uint64_t end_ns;     // CLOCK_MONOTONIC time at which the last frame of the chunk was played
  char device[16];     // "soc", "soc_spdif", "hw:0,1"
};
static_assert(sizeof(sound_chunk) == 48);
inline constexpr char SOUND_CHUNK_MAGIC[4] = {'S', 'C', 'H', 'K'};
