// The backlight "/dev/bl": on, off and brightness requests kept in "board/backlight" so that every process
// of the device (and a test) sees the last one.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "../board_held.h"
#include "../board_internal.h"
#include "board/board.h"
#include "board/board_backlight.h"

namespace {

// Each accepted request locks the state file, reads the record, changes it, writes it back and
// unlocks, so requests from several processes cannot overwrite each other's counters. The state
// belongs to the file, not to the descriptor, which bl_ioctl ignores. board_backlight_get reads
// under the same lock.
constexpr const char* conStateFile = "backlight";

// An empty file yields the default record and counts as success; any other length short of a full
// record returns false.
bool state_read(int fd, board_backlight_state* s) {
  *s = board_backlight_state{1, 0, 0, 0, 0};
  ssize_t n = board_state_read(fd, s, sizeof *s);
  if (n == 0) *s = board_backlight_state{1, 0, 0, 0, 0};
  return n == 0 || n == (ssize_t)sizeof *s;
}

int bl_open(const char*, int) { return memfd_create("bl", MFD_CLOEXEC); }

int bl_ioctl(int, unsigned long request, void* arg) {
  if (request != BOARD_BL_ON && request != BOARD_BL_OFF && request != BOARD_BL_BRIGHTNESS) {
    errno = ENOTTY;
    return -1;
  }
  // Brightness travels in the pointer value itself, so a null arg there means brightness 0 and
  // must be let through.
  if (!arg && request != BOARD_BL_BRIGHTNESS) {
    errno = EFAULT;
    return -1;
  }
  int fd = board_state_lock(conStateFile);
  if (fd < 0) return -1;
  board_backlight_state s;
  state_read(fd, &s);
  if (request == BOARD_BL_BRIGHTNESS) {
    s.brightness = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
    s.brightness_sets += 1;
  } else {
    s.on = request == BOARD_BL_ON ? 1 : 0;
    (request == BOARD_BL_ON ? s.ons : s.offs) += 1;
  }
  bool ok = board_state_write(fd, &s, sizeof s) == 0;
  board_state_unlock(fd);
  return ok ? 0 : -1;
}

constexpr board_model conBacklightModel = {"/dev/bl", bl_open, bl_ioctl, nullptr, nullptr, nullptr};
BOARD_MODEL(conBacklightModel)

}  // namespace

bool board_backlight_get(board_backlight_state* out) {
  int fd = board_state_lock(conStateFile);
  if (fd < 0) return false;
  bool ok = state_read(fd, out);
  board_state_unlock(fd);
  return ok;
}
