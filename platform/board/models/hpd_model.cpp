// Hot-plug model: "/dev/hpd". Its descriptor is the FIFO board/hpd.fifo of the device root,
// readable whenever an event waits: one 32-bit state each, in host byte order. The state at
// open time (board/hpd, cable out when missing) is offered as the first event; board_hpd_set,
// from any process of the device, stores a new state and sends it to the open node.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "../board_internal.h"
#include "board/board_hdmi.h"

extern "C" int __real_mkfifo(const char* path, mode_t mode);

namespace {

bool hpd_file(const char* rel, char* out, size_t len) { return board_root_path(rel, out, len) == 0; }

int32_t stored_state() {
  char path[PATH_MAX];
  int32_t state = 0;
  if (!hpd_file("board/hpd", path, sizeof path)) return state;
  int fd = __real_open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return state;
  if (read(fd, &state, sizeof state) != (ssize_t)sizeof state) state = 0;
  __real_close(fd);
  return state;
}

int fifo_path(char* out, size_t len) {
  if (!hpd_file("board/hpd.fifo", out, len)) return -1;
  if (__real_mkfifo(out, 0600) != 0 && errno != EEXIST) return -1;
  return 0;
}

int hpd_open(const char*, int) {
  char path[PATH_MAX];
  if (fifo_path(path, sizeof path) != 0) return -1;
  // Read and write, so that the node never sees an end of file while no setter has it open.
  int fd = __real_open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  int32_t state = stored_state();
  if (write(fd, &state, sizeof state) != (ssize_t)sizeof state) {
    __real_close(fd);
    errno = EIO;
    return -1;
  }
  return fd;
}

constexpr board_model con_hpd = {"/dev/hpd", hpd_open, nullptr, nullptr, nullptr, nullptr};
BOARD_MODEL(con_hpd)

}  // namespace

int board_hpd_set(int32_t state) {
  char path[PATH_MAX];
  if (!hpd_file("board/hpd", path, sizeof path)) return -1;
  int fd = __real_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  bool stored = write(fd, &state, sizeof state) == (ssize_t)sizeof state;
  __real_close(fd);
  if (!stored) return -1;
  if (fifo_path(path, sizeof path) != 0) return -1;
  fd = __real_open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENXIO ? 0 : -1;  // nobody has the node open: the state waits
  bool sent = write(fd, &state, sizeof state) == (ssize_t)sizeof state;
  __real_close(fd);
  return sent ? 0 : -1;
}
