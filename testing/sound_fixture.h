// Test support for the device's sound card: every test process plays on the test card;
// a test starts a recording, sets knobs and reads back what was played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One set-up of one device in a recording: the frames played between two hw_params.
struct sound_segment {
  std::string device;  // "soc", "soc_spdif", "hw:0,1"
  uint32_t format = 0; // snd_pcm_format_t
  unsigned rate = 0;
  unsigned channels = 0;
  std::vector<uint8_t> data;
  int64_t first_end_ns = 0;  // monotonic time at which the first and the last chunk ended
  int64_t last_end_ns = 0;
  uint64_t chunks = 0;
};

// Starts an empty recording in the device root for the following opens; returns its path.
std::string sound_record_begin();
// The recording of "soc" (or of another device's file, path + "." + device) as set-ups in
// the order they were played.
std::vector<sound_segment> sound_record_read(const std::string& path);
// Sets a knob of the test card for the following opens (names in sound/sound.h).
void sound_knob(const char* name, const std::string& value);
// Channel ch of mixer element numid as the card keeps it; -1 when it was never written.
long sound_mixer_value(unsigned numid, unsigned channel);
