// The reference for the container tests: libavformat reading the same file directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct cdmx_ref_stream_t {
  std::vector<int> sizes;
  std::vector<int64_t> pts_ms, dts_ms;
  std::vector<bool> keys;
};
struct cdmx_ref_t {
  bool ok = false;
  cdmx_ref_stream_t video, audio;
  int video_index = -1, audio_index = -1;
  int video_extra_len = 0;
  int64_t start_ms = 0;  // the file's first stamp
};
// Reads every packet of the file's first video stream and of its first audio stream (or the
// audio stream of the given index).
cdmx_ref_t cdmx_reference_read(const std::string& path, int audio_index = -1);
