// The backlight driver "/dev/bl": request 0xF402 turns it on, 0xF401 off (each with a pointer
// to a zero word), 0xF404 sets the brightness (the value itself is the argument). Its state is a file of the device root, kept across a server restart.
#pragma once

#include <cstdint>

inline constexpr unsigned long BOARD_BL_ON = 0xF402;
inline constexpr unsigned long BOARD_BL_OFF = 0xF401;
inline constexpr unsigned long BOARD_BL_BRIGHTNESS = 0xF404;

struct board_backlight_state {
  uint32_t on;    // 1 after an on request (and at start), 0 after an off request
  uint32_t ons;   // requests taken
  uint32_t offs;
  uint32_t brightness;   // the last brightness set, 0 before one
  uint32_t brightness_sets;
};
static_assert(sizeof(board_backlight_state) == 20);

// The state of this device root; false without one.
bool board_backlight_get(board_backlight_state* out);
