// The console record and its input: "/dev/console" opened without blocking, polled for 1 ms per
// round, and each typed line handed to the console's parser.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>

#include "soc_cui_input.h"

struct Soc_Cui {
  int32_t console_fd;
  struct pollfd poll;
  int32_t poll_timeout_ms;  // 1
  int32_t last_command;
  char file_path[SOC_CUI_LINE_MAX];
  char folder_path[SOC_CUI_LINE_MAX];
  char playlist_path[SOC_CUI_LINE_MAX];
  int32_t index;
  int32_t time_ms;
  int32_t volume_level;
  int32_t input_mode;
  int32_t bit_rate;
  int32_t codec;
  int32_t mode;
  int32_t scan_value;
  int32_t step_flag;
  int32_t slow_factor;
  alignas(8) double play_speed;  // the same offset on 32- and 64-bit ABIs
  int32_t thumb_width;
  int32_t thumb_height;
  int32_t thumb_address;
};
static_assert(sizeof(struct pollfd) == 8);
static_assert(offsetof(Soc_Cui, file_path) == 20 && offsetof(Soc_Cui, play_speed) == 3136 && sizeof(Soc_Cui) == 3160);

// The parser of one line: its result (1, or 0 for a line it did not take).
using SOC_CUI_Parser = int (*)(const char* line);

Soc_Cui* SOC_CUI_Get();
// Clears the record and opens the console; 0, or -1 when it cannot be opened (the record stays
// cleared, its descriptor -1).
int SOC_CUI_Init(SOC_CUI_Parser parser);
void SOC_CUI_Deinit();
// One 1 ms poll; each finished line read is parsed. The last parser result, else 0.
int SOC_CUI_Get_Message();
