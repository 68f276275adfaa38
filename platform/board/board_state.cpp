// Files the board keeps open for the life of a process: the device's state files (locked for
// each use), its logs (appended) and the knob file. Each is opened once per process and opened
// again only when its file went away (a removed root); a forked child opens its own, so its
// locks exclude the parent's.
#include "board_held.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "board_internal.h"

namespace {

std::mutex g_held_lock;
// Never freed: a thread may still use an entry it found while another one looks up.
std::vector<board_held_file*> g_held;
// The root the held files lie in. A process that moves to another root (a test binary makes
// one per test) closes the files of the old one, so descriptors do not pile up.
std::string g_held_root;

void retire_held() {
  for (board_held_file* h : g_held) {
    if (!h->use.try_lock()) continue;  // in use: keeps its descriptor
    if (h->fd >= 0) __real_close(h->fd);
    h->fd = -1;
    h->use.unlock();
  }
  g_held.clear();
}

__attribute__((constructor)) void held_fork_rules() {
  pthread_atfork([] { g_held_lock.lock(); }, [] { g_held_lock.unlock(); },
                 [] {
                   g_held.clear();
                   g_held_lock.unlock();
                 });
}

board_held_file* held_find(int fd) {
  std::lock_guard<std::mutex> hold(g_held_lock);
  for (board_held_file* h : g_held)
    if (h->fd == fd) return h;
  return nullptr;
}

}  // namespace

board_held_file* board_held(const char* rel, int flags) {
  char path[4096];
  if (strstr(rel, "..")) {
    errno = EINVAL;
    return nullptr;
  }
  if (board_root_path(rel, path, sizeof path) != 0) return nullptr;
  std::lock_guard<std::mutex> hold(g_held_lock);
  if (g_held_root != board_root()) {
    retire_held();
    g_held_root = board_root();
  }
  for (board_held_file* h : g_held)
    if (h->flags == flags && h->path == path) return h;
  auto* h = new board_held_file;
  h->path = path;
  h->flags = flags;
  g_held.push_back(h);
  return h;
}

bool board_held_fresh(board_held_file* h) {
  struct stat st;
  if (h->fd >= 0 && fstat(h->fd, &st) == 0 && st.st_nlink > 0) return false;
  if (h->fd >= 0) __real_close(h->fd);
  h->fd = __real_open(h->path.c_str(), h->flags | O_CLOEXEC | O_NOFOLLOW, 0644);
  return true;
}

int board_state_lock(const char* name) {
  board_held_file* h = board_held((std::string("board/") + name).c_str(), O_RDWR | O_CREAT);
  if (!h) return -1;
  h->use.lock();
  board_held_fresh(h);
  bool ok = h->fd >= 0;
  while (ok && flock(h->fd, LOCK_EX) != 0)
    if (errno != EINTR) ok = false;
  if (!ok) {
    int e = errno;
    h->use.unlock();
    errno = e;
    return -1;
  }
  return h->fd;
}

void board_state_unlock(int fd) {
  if (fd < 0) return;
  board_held_file* h = held_find(fd);
  if (!h) {
    __real_close(fd);
    return;
  }
  flock(fd, LOCK_UN);
  h->use.unlock();
}

int board_log_append(const char* rel, const void* data, size_t len) {
  board_held_file* h = board_held(rel, O_WRONLY | O_CREAT | O_APPEND);
  if (!h) return -1;
  std::lock_guard<std::mutex> hold(h->use);
  board_held_fresh(h);
  return h->fd >= 0 && write(h->fd, data, len) == (ssize_t)len ? 0 : -1;
}
