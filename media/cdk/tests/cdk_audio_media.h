// Helpers of the audio tests: the ffmpeg tool for media variants the shared fixture does not
// make and for reference decodes, and comparison of decoded PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs ffmpeg with blank-separated arguments; true when it succeeded.
bool audio_test_ffmpeg(const std::string& args);
std::string audio_test_read(const std::string& path);
std::vector<int16_t> audio_test_s16(const std::string& bytes);
// The tool's own decode of a file to 16-bit PCM of the given channel count.
std::vector<int16_t> audio_test_reference(const std::string& path, int channels);
// SNR in dB of got against ref after the best alignment within max_shift frames.
double audio_test_snr(const std::vector<int16_t>& got, const std::vector<int16_t>& ref, int channels, int max_shift);
