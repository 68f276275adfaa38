// Shared helpers of the read-aloud tests: the engine's resource in the root, the tone backend,
// the recording's frames and the process's thread count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board_knob.h"
#include "sound_fixture.h"
#include "test_support.h"

inline bool tts_install_resource() {
  FILE* f = fopen(IVTTS_RESOURCE, "rb");
  if (!f) return false;
  char buf[256];
  size_t n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  return test_write_file("/nand1/Resource.irf", std::string(buf, n));
}

// Samples of the tone backend for words at speed 0.
constexpr size_t tts_word_samples = 2400;

// All recorded stereo frames as (L, R) pairs, after checking the segments' format.
inline std::vector<int16_t> tts_recorded(const std::string& rec, bool* stereo16k) {
  std::vector<int16_t> s;
  *stereo16k = true;
  for (const sound_segment& seg : sound_record_read(rec)) {
    if (seg.rate != 16000 || seg.channels != 2) *stereo16k = false;
    size_t at = s.size();
    s.resize(at + seg.data.size() / 2);
    memcpy(s.data() + at, seg.data.data(), seg.data.size() / 2 * 2);
  }
  return s;
}

inline int tts_thread_count() {
  FILE* f = fopen("/proc/self/status", "r");
  int n = -1;
  char line[256];
  while (f && fgets(line, sizeof line, f))
    if (sscanf(line, "Threads: %d", &n) == 1) break;
  if (f) fclose(f);
  return n;
}
