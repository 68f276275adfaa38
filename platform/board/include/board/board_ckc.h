// The board's clock controller behind "/dev/soc-ioctl-ckc". Its state lives in a locked file of
// the device root, so every process (and a restarted video server) sees what was set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/ckc_ioctl.h"

inline constexpr int BOARD_CKC_PBUS_IDS = 8;  // peripheral-bus ids 0-7
inline constexpr int BOARD_CKC_PERI_GATES = 35;
inline constexpr int BOARD_CKC_DDI_GATES = 9;

// The model's handling of one request, as the device's ioctl reaches it: 0, or -1 with errno
// (EINVAL for an id it does not know, ENOTTY for an unknown code, EIO when told to fail).
int board_ckc_request(unsigned long code, ckc_ioctl_record* rec);

// Frequencies as set (units of 100 Hz), for the platform's clock calls (zar_cur_ckc_get_freq).
int board_ckc_cpu_freq();
int board_ckc_mbus_freq();
int board_ckc_pbus_freq(int pbus_id);
void board_ckc_set_cpu_freq(int freq);
void board_ckc_set_mbus_freq(int freq);

// Knobs ckc.fail_next (a request code) and ckc.fail_open (board/board_knob.h): the next request
// with that code fails (EIO; the knob is then cleared); opens of the device fail (ENODEV).
void board_ckc_fail_next(unsigned long code);  // 0: none
void board_ckc_fail_open(bool fail);
// Test state: a preset reading is what the next readings of that clock answer until it is set.
void board_ckc_preset_cpu_reading(int raw);
void board_ckc_preset_pbus_reading(int pbus_id, int raw);

// The request log: every request with the record as the model left it and its result.
struct board_ckc_log_entry {
  uint32_t code;
  int32_t result;
  ckc_ioctl_record rec;
};
size_t board_ckc_log(board_ckc_log_entry* out, size_t max);
