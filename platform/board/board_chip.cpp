// The board's chip state file: made and set to its power-on values by the first process that
// maps it (LCD power on, nothing set yet).
#include "board/board_chip.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board_internal.h"

namespace {

constexpr uint32_t conChipMagic = 0x50494843;  // "CHIP"
constexpr uint32_t conChipVersion = 1;

// Runs with the file lock held by chip_map, since the plain fields have no other guard against a
// second process.
void chip_power_on(board_chip_state* s) {
  s->core_voltage.store(-1);
  s->voltage_sets.store(0);
  s->davc_level.store(-1);
  s->davc_sets.store(0);
  s->davc_open.store(0);
  for (int i = 0; i < BOARD_GPIO_PORTS; ++i) s->gpio[i] = 0;
  s->gpio['E' - BOARD_GPIO_FIRST_PORT] = BOARD_GPIO_LCD_POWER;
  s->version = conChipVersion;
  s->size = sizeof *s;
  s->magic = conChipMagic;
}

board_chip_state* chip_map() {
  char path[PATH_MAX];
  if (!*board_root() || snprintf(path, sizeof path, "%s/board/chip", board_root()) >= (int)sizeof path) return nullptr;
  int fd = __real_open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // Held through sizing, mapping and the check below, so a process starting at the same moment
  // waits and then finds a finished record.
  flock(fd, LOCK_EX);
  struct stat st;
  void* p = MAP_FAILED;
  // Touching mapped pages beyond the file's end raises SIGBUS, so the file first gets the record's
  // exact length.
  if (fstat(fd, &st) == 0 && (st.st_size == sizeof(board_chip_state) || ftruncate(fd, sizeof(board_chip_state)) == 0))
    p = mmap(nullptr, sizeof(board_chip_state), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  board_chip_state* s = p == MAP_FAILED ? nullptr : static_cast<board_chip_state*>(p);
  // A new file reads as zeros, so its magic 0 differs from 0x50494843 and the values are set; a
  // later process finds all three fields matching and keeps them.
  if (s && (s->magic != conChipMagic || s->version != conChipVersion || s->size != sizeof *s)) chip_power_on(s);
  flock(fd, LOCK_UN);
  // The mapping outlives the descriptor.
  __real_close(fd);
  return s;
}

}  // namespace

board_chip_state* board_chip() {
  static std::once_flag once;
  static board_chip_state* state;
  // A failed mapping is not retried: null stays the answer for this process.
  std::call_once(once, [] { state = chip_map(); });
  return state;
}
