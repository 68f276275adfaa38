// Reading the transmitter model's request log in tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

// The log lines ("%08lx" code and written words) in order.
inline std::vector<std::string> hdmi_log() {
  std::vector<std::string> lines;
  std::istringstream in(test_read_file("/board/hdmi.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Only the codes of the log lines.
inline std::vector<std::string> hdmi_log_codes() {
  std::vector<std::string> codes;
  for (const std::string& line : hdmi_log()) codes.push_back(line.substr(0, 8));
  return codes;
}

inline void hdmi_log_clear() { test_write_file("/board/hdmi.log", ""); }
