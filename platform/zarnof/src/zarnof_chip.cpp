// Chip services without a session: the CPU clock as the clock controller reads it, and the core
// voltage and digital volume presets, kept in the board's chip state.
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "board/board_chip.h"
#include "zarnof/zarnof_chip.h"

namespace {

// The clock controller's request record and its read of the CPU clock.
constexpr unsigned long conCkcGetCpu = 0xF707;
constexpr size_t conCkcRecordSize = 264;
constexpr size_t conCkcCpuAnswer = 120;

constexpr bool davc_level_valid(int level) { return (level >= 0 && level <= 10) || level == DAVC_LEVEL_MUTE; }

}  // namespace

int zar_cur_ckc_get_freq(int clock) {
  if (clock != 0) return 0;
  int fd = open("/dev/soc-ioctl-ckc", O_RDONLY);
  if (fd < 0) return 0;
  alignas(4) unsigned char record[conCkcRecordSize] = {};
  int freq = 0;
  if (ioctl(fd, conCkcGetCpu, record) >= 0) memcpy(&freq, record + conCkcCpuAnswer, sizeof freq);
  close(fd);
  return freq;
}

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
