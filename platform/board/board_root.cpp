// The device root: one folder per run that holds the device's file systems and state.
#include "board/board.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* conRootDirs[] = {
    "nand1", "nand2", "mnt", "mnt/SD", "mnt/OTG", "dev", "dev/shm", "proc", "proc/soc", "sys", "board",
};

}  // namespace

const char* board_root() {
  const char* r = getenv(BOARD_ROOT_ENV);
  return r ? r : "";
}

int board_root_create(const char* dir) {
  if (mkdir(dir, 0755) != 0 && errno != EEXIST) return -1;
  char path[4096];
  for (const char* d : conRootDirs) {
    if (snprintf(path, sizeof path, "%s/%s", dir, d) >= (int)sizeof path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    if (mkdir(path, 0755) != 0 && errno != EEXIST) return -1;
  }
  return setenv(BOARD_ROOT_ENV, dir, 1);
}
