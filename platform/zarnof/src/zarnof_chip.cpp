// Chip services without a session: the CPU clock as the clock controller holds it, and the core
// voltage and digital volume presets, kept in the board's chip state.
#include <atomic>

#include "board/board_chip.h"
#include "board/board_ckc.h"
#include "zarnof/zarnof_chip.h"

namespace {

constexpr bool davc_level_valid(int level) { return (level >= 0 && level <= 10) || level == DAVC_LEVEL_MUTE; }

}  // namespace

// What the clock controller was last programmed with (its own read request answers one unit
// below a preset, which the read-back lists of the clock functions expect).
int zar_cur_ckc_get_freq(int clock) { return clock == 0 ? board_ckc_cpu_freq() : 0; }

int SetChipCoreVoltageLevel(int level) {
  board_chip_state* chip = board_chip();
  if (!chip || level < 0 || level > 2) return 0;
  chip->core_voltage.store(level);
  chip->voltage_sets.fetch_add(1);
  return 1;
}

int davc_init() {
  board_chip_state* chip = board_chip();
  if (!chip) return -1;
  chip->davc_open.fetch_add(1);
  return 0;
}

int davc_set(int level) {
  board_chip_state* chip = board_chip();
  if (!chip || chip->davc_open.load() <= 0 || !davc_level_valid(level)) return -1;
  chip->davc_level.store(level);
  chip->davc_sets.fetch_add(1);
  return 0;
}

int davc_deinit() {
  board_chip_state* chip = board_chip();
  if (!chip || chip->davc_open.load() <= 0) return -1;
  chip->davc_open.fetch_sub(1);
  return 0;
}
