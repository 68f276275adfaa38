// Mapping of the shared state, its lock, and reclaiming what dead processes left behind.
#include "zarnof_state.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "board/board_knob.h"

// Maps the one state file into this process and gives the rest of the program its lock, lookups,
// device clock and knobs. The first zar_state() call runs state_open, which lays out an empty file
// through state_init and publishes the mapping in g_state. ZarLock builds on that pointer: code
// that walks or changes the tables holds it and passes its pointer to the find and reclaim
// helpers. The clock functions take no lock and read their fields atomically, so they can also be
// called while a ZarLock is held.
void zar_system_defaults(ZarState* s);  // zarnof_system.cpp

namespace {

ZarState* g_state = nullptr;
std::once_flag g_stateOnce;

void state_init(ZarState* s) {
  memset(s, 0, sizeof *s);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&s->lock, &a);
  pthread_mutexattr_destroy(&a);
  s->gen = 1;
  // Knob tick_start: the tick count the device starts at (near 2^32 to test the wrap).
  long start = zar_knob("tick_start", -1);
  if (start >= 0) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // With tick_start 5000 and the monotonic clock at 1200000 ms the offset is -1195000, so
    // zar_now_ms() starts at 5000.
    s->tick_offset = start - ((int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
  }
  // Takes the state as an argument because g_state is not set yet; calling zar_state() from in
  // here would re-enter the running call_once and deadlock.
  zar_system_defaults(s);
  s->version = ZAR_STATE_VERSION;
  s->size = sizeof(ZarState);
  // Stored last, so a valid magic means that every field before it has been filled in.
  __atomic_store_n(&s->magic, ZAR_STATE_MAGIC, __ATOMIC_RELEASE);
}

void state_open() {
  char path[512];
  if (!*board_root() || zar_root_file("board/zarnof.state", path, sizeof path) != 0) {
    fprintf(stdout, "zarnof : error : no device root \n");
    return;
  }
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    fprintf(stdout, "zarnof : error : %s: %s \n", path, strerror(errno));
    return;
  }
  // The first process lays the state out under the file lock; the rest wait for it.
  flock(fd, LOCK_EX);
  struct stat st;
  // Only a zero-length file is fresh. This is decided under the exclusive file lock, so just one
  // process sees it empty and runs state_init.
  bool fresh = fstat(fd, &st) == 0 && st.st_size == 0;
  if (fresh && ftruncate(fd, sizeof(ZarState)) != 0) {
    flock(fd, LOCK_UN);
    close(fd);
    return;
  }
  void* p = mmap(nullptr, sizeof(ZarState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p != MAP_FAILED) {
    auto* s = static_cast<ZarState*>(p);
    if (fresh) state_init(s);
    if (s->magic == ZAR_STATE_MAGIC && s->version == ZAR_STATE_VERSION && s->size == sizeof(ZarState)) {
      g_state = s;
    } else {
      fprintf(stdout, "zarnof : error : %s has another layout \n", path);
      munmap(p, sizeof(ZarState));
    }
  }
  flock(fd, LOCK_UN);
  // The mapping outlives the descriptor, so closing it leaves g_state usable.
  close(fd);
}

}  // namespace

ZarState* zar_state() {
  // A failed state_open still counts as the one call: it is not retried, and this process keeps
  // getting null.
  std::call_once(g_stateOnce, state_open);
  return g_state;
}

ZarLock::ZarLock() : s_(zar_state()) {
  if (!s_) return;
  int r = pthread_mutex_lock(&s_->lock);
  if (r == EOWNERDEAD) {
    // Must come before the unlock, or the robust mutex becomes unusable for every process.
    pthread_mutex_consistent(&s_->lock);
    zar_reclaim_dead(s_);
  }
}

ZarLock::~ZarLock() {
  if (s_) pthread_mutex_unlock(&s_->lock);
}

// Returns 0 when the process is gone, is a zombie or cannot be read, so 0 never stands for a real
// start time.
uint64_t zar_proc_start(pid_t pid) {
  char path[64], buf[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  // Fields after the command's closing parenthesis: state is field 3, start time field 22.
  char* p = strrchr(buf, ')');
  if (!p || p[1] != ' ') return 0;
  p += 2;
  if (*p == 'Z' || *p == 'X') return 0;  // a zombie holds nothing any more
  // p stands on field 3; nineteen steps, each past one space, bring it to field 22.
  for (int field = 3; field < 22 && p; ++field) {
    p = strchr(p, ' ');
    if (p) ++p;
  }
  return p ? strtoull(p, nullptr, 10) : 0;
}

bool zar_proc_alive(pid_t pid, uint64_t start) {
  if (pid <= 0) return false;
  uint64_t now = zar_proc_start(pid);
  return now != 0 && (start == 0 || now == start);
}

ZarProcEntry* zar_proc_find(ZarState* s, pid_t pid) {
  for (auto& p : s->procs)
    if (p.pid == pid) return &p;
  return nullptr;
}

ZarWinEntry* zar_win_find(ZarState* s, HWND hwnd) {
  if (hwnd == 0) return nullptr;
  // The low ten bits pick the slot: handle 0x10405 gives slot 5. Comparing the whole handle then
  // rejects an old one whose slot has been reused.
  ZarWinEntry& w = s->wins[hwnd & (ZAR_MAX_WINDOWS - 1)];
  return w.hwnd == hwnd ? &w : nullptr;
}

void zar_reclaim_dead(ZarState* s) {
  for (auto& p : s->procs) {
    if (p.pid == 0 || zar_proc_alive(p.pid, p.start)) continue;
    memset(&p, 0, sizeof p);
  }
  // Windows of processes that are gone (with or without an entry); one /proc look per pid.
  pid_t last_dead = 0, last_live = 0;
  for (auto& w : s->wins) {
    if (w.hwnd == 0 || w.pid == last_live) continue;
    if (w.pid != last_dead && zar_proc_alive(w.pid, 0)) {
      last_live = w.pid;
      continue;
    }
    last_dead = w.pid;
    // Has to be done before the entry is wiped, while its handle is still there to compare.
    if (s->capture == w.hwnd) s->capture = 0;
    memset(&w, 0, sizeof w);
  }
  for (int d = 0; d < ZAR_DEVICES; ++d)
    if (s->claims[d] && !zar_proc_alive(s->claims[d], s->claim_start[d])) s->claims[d] = 0;
  // The foreground pid is kept without a start time, so 0 is passed and any live process with that
  // pid keeps it.
  if (s->foreground_pid && !zar_proc_alive(s->foreground_pid, 0)) s->foreground_pid = 0;
}

int zar_root_file(const char* rel, char* out, size_t out_len) {
  int n = snprintf(out, out_len, "%s/%s", board_root(), rel);
  // snprintf returns the length it needed, so a result of out_len or more means the path was cut.
  return n > 0 && (size_t)n < out_len ? 0 : -1;
}

int64_t zar_now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  int64_t ms = (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
  ZarState* s = zar_state();
  if (s) ms += s->tick_offset + __atomic_load_n(&s->clock_skew, __ATOMIC_RELAXED);
  return ms;
}

int64_t zar_clock_skew() {
  ZarState* s = zar_state();
  return s ? __atomic_load_n(&s->clock_skew, __ATOMIC_ACQUIRE) : 0;
}

long zar_knob(const char* name, long def) { return board_knob_long("zarnof", name, def); }

bool zar_knob_flag(ZarKnobFlag& flag) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  long long now = ts.tv_sec * 1000000000LL + ts.tv_nsec;
  // next starts at 0, so the first call reads the knob.
  if (now >= flag.next.load(std::memory_order_relaxed)) {
    flag.on.store(zar_knob(flag.name, 0) != 0, std::memory_order_relaxed);
    flag.next.store(now + 20000000LL, std::memory_order_relaxed);
  }
  return flag.on.load(std::memory_order_relaxed);
}

bool zar_knob_has(const char* name, const char* word) { return board_knob_has("zarnof", name, word); }

void zar_error(const char* func, int line, const char* fmt, ...) {
  printf("%s(%d) : error : ", func, line);
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  fflush(stdout);
}
