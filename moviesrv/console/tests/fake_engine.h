// A recording stand-in for the video engine under the console's process layer: every call is
// logged ("play 0", "seek 5000", ...), the results and times are scripted.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct fake_engine_script {
  uint32_t current_ms = 0;
  uint32_t total_ms = 12000;
  int seekable = 1;
  int no_audio = 0;
  int play = 0;   // results
  int pause = 0;
  int seek = 0;
  int open = 0;
};

// Installs the fake (a fresh script and an empty log) as the process layer's engine.
void fake_engine_install();
void fake_engine_remove();
fake_engine_script& fake_engine();
std::vector<std::string> fake_engine_calls();
void fake_engine_clear_calls();
