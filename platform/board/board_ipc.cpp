// Names that processes meet by, as files in the device root's /dev/shm: a name given as a
// /dev/shm path keeps it, any other name becomes "ipc.<name>" there.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/board.h"

int board_ipc_path(const char* name, char* out, size_t out_len) {
  static constexpr char conShmDir[] = "/dev/shm/";
  if (!name || !*name || !*board_root() || strstr(name, "..")) {
    errno = EINVAL;
    return -1;
  }
  bool shm_path = strncmp(name, conShmDir, sizeof conShmDir - 1) == 0;
  const char* rest = shm_path ? name + sizeof conShmDir - 1 : name;
  if (!*rest || (shm_path && strchr(rest, '/'))) {
    errno = EINVAL;
    return -1;
  }
  int n = snprintf(out, out_len, "%s/dev/shm/%s", board_root(), shm_path ? "" : "ipc.");
  if (n < 0 || (size_t)n >= out_len) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Other names are flat: a '/' inside them is kept out of the directory tree.
  for (const char* p = rest; *p; ++p) {
    if ((size_t)n + 1 >= out_len) {
      errno = ENAMETOOLONG;
      return -1;
    }
    out[n++] = *p == '/' ? '%' : *p;
  }
  out[n] = '\0';
  return 0;
}
