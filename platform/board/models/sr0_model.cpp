// The optical drive "/dev/sr0" over an image file in the root, with faults on knobs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../board_internal.h"
#include "board/board_knob.h"
#include "board/board_sr0.h"

namespace {

// Serves the optical drive's reads from an image file in the device root. sr0_open returns a
// descriptor on that file, and sr0_read applies the knobs before reading at its position.
// board_sr0_insert replaces or removes the image.
constexpr off_t conBlock = 2048;

int sr0_open(const char*, int flags) {
  if ((flags & O_ACCMODE) != O_RDONLY) {
    errno = EROFS;
    return -1;
  }
  char host[4096];
  if (board_root_path(BOARD_SR0_IMAGE, host, sizeof host) != 0) return -1;
  int fd = __real_open(host, O_RDONLY | O_CLOEXEC);
  // No image file means an empty drive.
  if (fd < 0 && errno == ENOENT) errno = ENOMEDIUM;
  return fd;
}

ssize_t sr0_read(int fd, void* buf, size_t len) {
  long max = board_knob_long("sr0", "read_max", 0);
  if (max > 0 && len > (size_t)max) len = (size_t)max;
  long bad = board_knob_long("sr0", "error_block", -1);
  if (bad >= 0) {
    off_t pos = lseek(fd, 0, SEEK_CUR);
    off_t start = (off_t)bad * conBlock;
    // A read starting inside the bad block fails; one reaching it is cut short before it. With
    // block 10, at byte 20480, a 4096-byte read at 18432 gets 2048 bytes.
    if (pos >= start && pos < start + conBlock) {
      errno = EIO;
      return -1;
    }
    if (pos < start && pos + (off_t)len > start) len = (size_t)(start - pos);
  }
  return __real_read(fd, buf, len);
}

constexpr board_model conSr0Model = {"/dev/sr0", sr0_open, nullptr, nullptr, nullptr, nullptr};
BOARD_MODEL(conSr0Model)

__attribute__((constructor)) void sr0_register_read() { board_model_set_read(&conSr0Model, sr0_read); }

}  // namespace

bool board_sr0_insert(const char* host_image) {
  char dst[4096];
  if (board_root_path(BOARD_SR0_IMAGE, dst, sizeof dst) != 0) return false;
  // Null ejects; an already empty drive counts as success.
  if (!host_image) return __real_unlink(dst) == 0 || errno == ENOENT;
  int in = __real_open(host_image, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::string tmp = std::string(dst) + ".new";
  int out = __real_open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  char chunk[65536];
  for (ssize_t n; ok && (n = __real_read(in, chunk, sizeof chunk)) != 0;)
    ok = n > 0 && write(out, chunk, (size_t)n) == n;
  __real_close(in);
  if (out >= 0 && __real_close(out) != 0) ok = false;
  // Renaming the finished copy means an open never finds a half-written image.
  return ok && __real_rename(tmp.c_str(), dst) == 0;
}
