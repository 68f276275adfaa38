// What the composed LCD panel shows, for tests of the players: the second of a seek sample on
// its centre, and the frames the renderer put on the video layer.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "board/board_fb.h"

// The second shown by the seek samples (their grey steps up every second: luma 20 + 18 a
// second, shown as RGB), from the panel's centre; -1 without a panel.
inline int panel_shown_second() {
  uint32_t w = 0, h = 0;
  if (!board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h)) return -1;
  std::vector<uint8_t> rgb(3u * 1920 * 1080);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h)) return -1;
  double sum = 0;
  int n = 0;
  for (uint32_t y = h / 2 - 8; y < h / 2 + 8; ++y)
    for (uint32_t x = w / 2 - 8; x < w / 2 + 8; ++x, ++n) sum += rgb[(size_t(y) * w + x) * 3 + 1];
  double luma = sum / n / 1.164 + 16;
  return int(std::lround((luma - 20) / 18));
}

// Frames put on the video layer so far.
inline size_t panel_frames_shown() {
  std::vector<board_lcdc_request> log(20000);
  size_t n = board_lcdc_log_read(log.data(), log.size());
  size_t frames = 0;
  for (size_t i = 0; i < n; ++i) frames += log[i].request == LCDC_SET_ADDR;
  return frames;
}
