// What the recorder's tests feed and measure: a raw tone for the capture, the MP3 decoded by
// the ffmpeg tool (independent of the encoder), and the tone's frequency in the decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes seconds of a sine of hz as raw S16_LE frames (the capture file of the test card).
bool record_test_tone(const std::string& host_path, double seconds, double hz, int rate, int channels);

struct record_decoded {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> pcm;  // interleaved
  double seconds() const { return rate && channels ? double(pcm.size()) / channels / rate : 0; }
};
// The file as the ffmpeg tool decodes it at its own rate and channel count; empty on failure.
record_decoded record_test_decode(const std::string& host_path);
// The frequency of the first channel by its zero crossings, over the middle of the signal.
double record_test_frequency(const record_decoded& d);
