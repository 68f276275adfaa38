// Files the board keeps open for the life of a process: the device's state files (locked for
// each use, their records answered from a shared mapping), its logs (appended) and the knob
// file. Each is opened once per process and opened again only when its file went away (a
// removed root); a forked child opens its own, so its locks exclude the parent's.
#include "board_held.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "board_internal.h"

extern "C" {
void* __real_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset);
int __real_munmap(void* addr, size_t len);
}

namespace {

constexpr size_t conRelMax = 256;  // "board/<name>" of a state file, built without allocating
constexpr int conLockTries = 8;    // a file removed while the lock was awaited is opened again

std::mutex g_held_lock;
// Entries are never freed: a thread may still use an entry it found while another one looks
// up. The key views the entry's own rel.
std::unordered_map<std::string_view, std::vector<board_held_file*>> g_held;
// The root the held files lie in. A process that moves to another root (a test binary makes
// one per test) closes the files of the old one, so descriptors do not pile up.
std::string g_held_root;

// The state files this thread has locked (board_state_lock to board_state_unlock), so that the
// record calls and the unlock find their entry without a search under the table's lock.
constexpr int conThreadLocks = 8;
thread_local board_held_file* t_locked[conThreadLocks];
thread_local int t_locked_count;

void held_drop(board_held_file* h) {
  if (h->map) __real_munmap(h->map, h->map_len);
  h->map = nullptr;
  h->map_len = 0;
  if (h->fd >= 0) __real_close(h->fd);
  h->fd = -1;
}

void held_open(board_held_file* h) {
  held_drop(h);
  h->fd = __real_open(h->path.c_str(), h->flags | O_CLOEXEC | O_NOFOLLOW, 0644);
}

void retire_held() {
  for (auto& [rel, list] : g_held)
    for (board_held_file* h : list) {
      if (!h->use.try_lock()) continue;  // in use: keeps its descriptor
      held_drop(h);
      h->use.unlock();
    }
  g_held.clear();
}

__attribute__((constructor)) void held_fork_rules() {
  pthread_atfork([] { g_held_lock.lock(); }, [] { g_held_lock.unlock(); },
                 [] {
                   g_held.clear();
                   t_locked_count = 0;
                   g_held_lock.unlock();
                 });
}

board_held_file* held_find(int fd) {
  for (int i = t_locked_count - 1; i >= 0; --i)
    if (t_locked[i]->fd == fd) return t_locked[i];
  std::lock_guard<std::mutex> hold(g_held_lock);
  for (auto& [rel, list] : g_held)
    for (board_held_file* h : list)
      if (h->fd == fd) return h;
  return nullptr;
}

void locked_push(board_held_file* h) {
  if (t_locked_count < conThreadLocks) t_locked[t_locked_count++] = h;
}

void locked_pop(board_held_file* h) {
  for (int i = t_locked_count - 1; i >= 0; --i)
    if (t_locked[i] == h) {
      std::copy(t_locked + i + 1, t_locked + t_locked_count, t_locked + i);
      --t_locked_count;
      return;
    }
}

// The mapping of a locked state file's first size bytes; null when it cannot be made.
void* held_map(board_held_file* h, size_t size) {
  if (h->map && h->map_len >= size) return h->map;
  if (h->map) __real_munmap(h->map, h->map_len);
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  h->map_len = (size + page - 1) / page * page;
  h->map = __real_mmap(nullptr, h->map_len, PROT_READ | PROT_WRITE, MAP_SHARED, h->fd, 0);
  if (h->map == MAP_FAILED) {
    h->map = nullptr;
    h->map_len = 0;
  }
  return h->map;
}

}  // namespace

board_held_file* board_held(const char* rel, int flags) {
  const char* root = board_root();
  if (!*root) {
    errno = ENOENT;
    return nullptr;
  }
  while (*rel == '/') ++rel;
  std::lock_guard<std::mutex> hold(g_held_lock);
  if (g_held_root != root) {
    retire_held();
    g_held_root = root;
  }
  auto it = g_held.find(rel);
  if (it != g_held.end())
    for (board_held_file* h : it->second)
      if (h->flags == flags) return h;
  if (strstr(rel, "..")) {
    errno = EINVAL;
    return nullptr;
  }
  char path[4096];
  if (board_root_path(rel, path, sizeof path) != 0) return nullptr;
  auto* h = new board_held_file;
  h->rel = rel;
  h->path = path;
  h->flags = flags;
  g_held[h->rel].push_back(h);
  return h;
}

bool board_held_fresh(board_held_file* h) {
  struct stat st;
  if (h->fd >= 0 && fstat(h->fd, &st) == 0 && st.st_nlink > 0) return false;
  held_open(h);
  return true;
}

int board_state_lock(const char* name) {
  char rel[conRelMax] = "board/";
  size_t len = strlen(name);
  if (len >= sizeof rel - 6) {
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(rel + 6, name, len + 1);
  board_held_file* h = board_held(rel, O_RDWR | O_CREAT);
  if (!h) return -1;
  h->use.lock();
  // Locked, then checked: a file removed while this process waited for its lock is the old one,
  // and the one that now stands at the path is locked instead.
  for (int tries = 1;; ++tries) {
    if (h->fd < 0) held_open(h);
    bool ok = h->fd >= 0;
    while (ok && flock(h->fd, LOCK_EX) != 0)
      if (errno != EINTR) ok = false;
    struct stat st;
    if (ok && fstat(h->fd, &st) != 0) ok = false;
    if (!ok) {
      int e = errno;
      h->use.unlock();
      errno = e;
      return -1;
    }
    if (st.st_nlink > 0 || tries == conLockTries) {
      h->size = st.st_size;
      break;
    }
    flock(h->fd, LOCK_UN);
    held_drop(h);
  }
  locked_push(h);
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
  locked_pop(h);
  h->use.unlock();
}

ssize_t board_state_read(int fd, void* record, size_t size) {
  board_held_file* h = held_find(fd);
  if (!h) return pread(fd, record, size, 0);
  size_t n = std::min(size, (size_t)std::max<off_t>(h->size, 0));
  if (n == 0) return 0;
  // Only bytes the file holds are touched: a page past its end would fault.
  void* map = held_map(h, size);
  if (!map) return pread(fd, record, size, 0);
  memcpy(record, map, n);
  return (ssize_t)n;
}

int board_state_write(int fd, const void* record, size_t size) {
  board_held_file* h = held_find(fd);
  void* map = h && h->size >= (off_t)size ? held_map(h, size) : nullptr;
  if (map) {
    memcpy(map, record, size);
    return 0;
  }
  // A file shorter than the record (new, or written by an older build) grows to it.
  if (pwrite(fd, record, size, 0) != (ssize_t)size) return -1;
  if (h) h->size = std::max(h->size, (off_t)size);
  return 0;
}

int board_log_append(const char* rel, const void* data, size_t len) {
  board_held_file* h = board_held(rel, O_WRONLY | O_CREAT | O_APPEND);
  if (!h) return -1;
  std::lock_guard<std::mutex> hold(h->use);
  board_held_fresh(h);
  return h->fd >= 0 && write(h->fd, data, len) == (ssize_t)len ? 0 : -1;
}
