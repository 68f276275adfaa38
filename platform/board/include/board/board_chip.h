// Chip state of the simulated board that several processes see: the GPIO output words, the
// core voltage preset and the digital volume attenuator. One file under the device root,
// mapped by every process of the device (and by tests that read it).
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr int BOARD_GPIO_FIRST_PORT = 'A';
inline constexpr int BOARD_GPIO_PORTS = 8;  // 'A' to 'H'
inline constexpr uint32_t BOARD_GPIO_LCD_POWER = 1u << 24;  // of port 'E'

struct board_chip_state {
  uint32_t magic;
  uint32_t version;
  uint32_t size;
  std::atomic<int32_t> core_voltage;   // last preset set, -1 before any
  std::atomic<uint32_t> voltage_sets;  // number of presets set
  std::atomic<int32_t> davc_level;     // last attenuation level set, -1 before any
  std::atomic<uint32_t> davc_sets;
  std::atomic<int32_t> davc_open;      // opens not yet closed
  uint32_t gpio[BOARD_GPIO_PORTS];     // output words, read and written in place
};
static_assert(std::atomic<int32_t>::is_always_lock_free);
static_assert(sizeof(board_chip_state) == 64);

// The state of this device root, mapped once per process; null without a device root.
board_chip_state* board_chip();
