// The battery converter "/dev/bat_detect". Each read of 8 bytes serves the next record of the
// script <root>/board/bat_detect (consumed as read; the last record repeats), so tests script
// a sequence and a person sets a level or the charger (board_plug) in any process of the
// device. A script shorter than 8 bytes gives a short read; without the file the node is absent.
// A new root holds a healthy battery without charger (3900 mV).
#pragma once

#include <cstddef>
#include <cstdint>

// One sample, little-endian: the converter value (mV = value * 6000 / 4096) and the flags.
struct board_battery_sample {
  uint32_t value;
  uint32_t flags;
};
static_assert(sizeof(board_battery_sample) == 8);
enum : uint32_t { BOARD_BATTERY_CHARGER = 1u << 0, BOARD_BATTERY_FULL = 1u << 4 };

// The converter value that reads back as mv (the smallest value at or above it).
uint32_t board_battery_value(int mv);
// Replaces the script; 0, or -1 with errno.
int board_battery_script(const board_battery_sample* samples, size_t count);
// Raw script bytes (a short one for a broken converter); null removes the node.
int board_battery_script_bytes(const void* bytes, size_t len);
// Sets the voltage or the charger state (0 off, 1 charging, 2 full) from now on, keeping the
// other word of the last record.
int board_battery_set_mv(int mv);
int board_battery_set_charger(int state);
