// The device root: one folder per run that holds the device's file systems and state, and the
// small file helpers the board keeps its own state with.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board_internal.h"

namespace {

// Parents stand before their children, since mkdir makes one level at a time.
constexpr const char* conRootDirs[] = {
    "nand1", "nand2", "mnt", "mnt/SD", "mnt/OTG", "dev", "dev/shm", "proc", "proc/soc", "sys", "board",
};

// A non-zero result ends the nftw walk, so the first failed removal stops board_unlink_tree.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return __real_remove(path); }

}  // namespace

// Never null. The pointer belongs to the environment, so copy the text if it must outlast a
// setenv.
const char* board_root() {
  const char* r = getenv(BOARD_ROOT_ENV);
  return r ? r : "";
}

// Folders that already exist are accepted, so a root can be laid out again.
int board_root_create(const char* dir) {
  if (__real_mkdir(dir, 0755) != 0 && errno != EEXIST) return -1;
  char path[4096];
  for (const char* d : conRootDirs) {
    if (snprintf(path, sizeof path, "%s/%s", dir, d) >= (int)sizeof path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    if (__real_mkdir(path, 0755) != 0 && errno != EEXIST) return -1;
  }
  // An empty knob file, so that readers hold it open from the start (board_knob.cpp).
  if (snprintf(path, sizeof path, "%s/board/knobs", dir) < (int)sizeof path) {
    // Without O_TRUNC, knobs already in the file survive.
    int fd = __real_open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) __real_close(fd);
  }
  // Set before the setup hooks run, so that board_root and board_root_path already answer for the
  // new root there.
  if (setenv(BOARD_ROOT_ENV, dir, 1) != 0) return -1;
  board_models_setup(dir);
  return 0;
}

int board_root_path(const char* rel, char* out, size_t out_len) {
  const char* root = board_root();
  if (!*root) {
    errno = ENOENT;
    return -1;
  }
  while (*rel == '/') ++rel;
  // snprintf returns the length it needed, so a result of out_len or more means the path was cut.
  if (snprintf(out, out_len, "%s/%s", root, rel) >= (int)out_len) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return 0;
}

// Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b".
int board_mkdirs(const std::string& host_dir) {
  for (size_t i = 1; i <= host_dir.size(); ++i) {
    if (i == host_dir.size() || host_dir[i] == '/') {
      std::string part = host_dir.substr(0, i);
      if (__real_mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    }
  }
  return 0;
}

// An unreadable file gives "", just like an empty one. Reading to the end also suits /proc files,
// whose reported size is 0.
std::string board_read_text(const std::string& host_path) {
  std::string text;
  int fd = __real_open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, n);
  __real_close(fd);
  return text;
}

int board_append_text(const std::string& host_path, const std::string& text) {
  int fd = __real_open(host_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  ssize_t n = write(fd, text.data(), text.size());
  __real_close(fd);
  // A short write counts as failure, though the part written stays in the file.
  return n == (ssize_t)text.size() ? 0 : -1;
}

int board_unlink_tree(const std::string& host_path) {
  // FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
  // removes links instead of following them.
  return nftw(host_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}
