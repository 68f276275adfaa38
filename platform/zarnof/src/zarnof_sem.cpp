// Named counting semaphores shared between processes: one small record in a file inside the
// device root, guarded by a robust process-shared mutex, with a futex word for the waiters.
//
// The count is never stored: it is the initial count less what each process took and has not
// given back (its balance). Every change is one store to the caller's own balance, so a process
// killed at any moment leaves a consistent record, and dropping a dead process's entry returns
// its counts (SEM_UNDO rules, see zarnof_ipc.h).
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "zarnof/zarnof_ipc.h"
#include "zarnof_handle.h"
#include "zarnof_state.h"

namespace {

constexpr uint32_t conSemMagic = 0x4D45535A;  // "ZSEM"
constexpr uint32_t conSemVersion = 1;
constexpr int conSemEntries = 64;
// How often a blocked waiter looks for dead holders.
constexpr long conSemReapMs = 50;

struct sem_entry {
  int32_t pid;        // 0: free
  int32_t handles;    // open handles of that process
  int64_t balance;    // counts taken minus counts given
  uint64_t start;     // the process's start time, so a reused pid is not taken for it
};
static_assert(sizeof(sem_entry) == 24);

struct sem_record {
  uint32_t magic;
  uint32_t version;
  uint32_t size;
  int32_t maximum;
  int32_t initial;
  std::atomic<uint32_t> sequence;  // futex word: bumped on every release
  pthread_mutex_t lock;
  sem_entry entries[conSemEntries];
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(offsetof(sem_record, sequence) == 20);
static_assert(sizeof(sem_record) == 64 + conSemEntries * sizeof(sem_entry));

struct sem_object {
  sem_record* record;
};

// This process's start time, read again in a child after fork.
uint64_t self_start() {
  static std::atomic<pid_t> cached_pid{0};
  static std::atomic<uint64_t> cached_start{0};
  pid_t me = getpid();
  if (cached_pid.load() != me) {
    cached_start.store(zar_proc_start(me));
    cached_pid.store(me);
  }
  return cached_start.load();
}

bool entry_alive(const sem_entry& e) {
  uint64_t start = e.pid == getpid() ? self_start() : zar_proc_start(e.pid);
  return start != 0 && start == e.start;
}

// Locks the record; a holder that died in the critical section left it consistent.
void sem_lock(sem_record* r) {
  if (pthread_mutex_lock(&r->lock) == EOWNERDEAD) pthread_mutex_consistent(&r->lock);
}
void sem_unlock(sem_record* r) { pthread_mutex_unlock(&r->lock); }

int64_t sem_count(const sem_record* r) {
  int64_t count = r->initial;
  for (const sem_entry& e : r->entries)
    if (e.pid) count -= e.balance;
  return count;
}

// Drops the entries of processes that are gone: their counts come back.
void sem_reap(sem_record* r) {
  for (sem_entry& e : r->entries)
    if (e.pid && !entry_alive(e)) e = sem_entry{};
}

sem_entry* sem_self(sem_record* r, bool create) {
  pid_t me = getpid();
  for (sem_entry& e : r->entries)
    if (e.pid == me && e.start == self_start()) return &e;
  if (!create) return nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    for (sem_entry& e : r->entries) {
      if (e.pid) continue;
      e = sem_entry{me, 0, 0, self_start()};
      return &e;
    }
    sem_reap(r);
  }
  return nullptr;
}

void sem_destroy(void* object) {
  sem_object* sem = static_cast<sem_object*>(object);
  sem_record* r = sem->record;
  sem_lock(r);
  if (sem_entry* e = sem_self(r, false)) {
    // The balance stays until the process ends: closing a handle gives no counts back.
    if (--e->handles <= 0 && e->balance == 0) *e = sem_entry{};
  }
  sem_unlock(r);
  munmap(r, sizeof *r);
  delete sem;
}

long futex_wait(std::atomic<uint32_t>* word, uint32_t seen, long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, seen, &ts, nullptr, 0);
}

void futex_wake_all(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

int64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

DWORD sem_wait(void* object, DWORD milliseconds) {
  sem_record* r = static_cast<sem_object*>(object)->record;
  const int64_t deadline = now_ms() + milliseconds;
  for (;;) {
    sem_lock(r);
    if (sem_count(r) <= 0) sem_reap(r);
    if (sem_count(r) > 0) {
      sem_entry* e = sem_self(r, true);
      if (!e) {
        sem_unlock(r);
        return WAIT_FAILED;
      }
      e->balance += 1;
      sem_unlock(r);
      return WAIT_OBJECT_0;
    }
    uint32_t seen = r->sequence.load();
    sem_unlock(r);
    long slice = conSemReapMs;
    if (milliseconds != INFINITE) {
      int64_t left = deadline - now_ms();
      if (left <= 0) return WAIT_TIMEOUT;
      if (left < slice) slice = (long)left;
    }
    futex_wait(&r->sequence, seen, slice);
  }
}

constexpr zar_handle_ops conSemOps = {"semaphore", sem_wait, sem_destroy};

sem_record* sem_map(int fd) {
  void* p = mmap(nullptr, sizeof(sem_record), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<sem_record*>(p);
}

bool sem_valid(const sem_record* r) {
  return r->magic == conSemMagic && r->version == conSemVersion && r->size == sizeof(sem_record);
}

void sem_setup(sem_record* r, LONG initial, LONG maximum) {
  memset(static_cast<void*>(r), 0, sizeof *r);
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&r->lock, &attr);
  pthread_mutexattr_destroy(&attr);
  r->initial = initial;
  r->maximum = maximum;
  r->magic = conSemMagic;
  r->version = conSemVersion;
  r->size = sizeof(sem_record);
}

bool sem_held(sem_record* r) {
  sem_reap(r);
  for (const sem_entry& e : r->entries)
    if (e.pid) return true;
  return false;
}

// Registers this process's handle on the mapped record. An open finds no object once every
// process that held a handle is gone.
HANDLE sem_handle(sem_record* r, bool open_existing) {
  sem_lock(r);
  sem_entry* e = !open_existing || sem_held(r) ? sem_self(r, true) : nullptr;
  if (e) e->handles += 1;
  sem_unlock(r);
  if (!e) {
    munmap(r, sizeof *r);
    return 0;
  }
  return zar_handle_new(&conSemOps, new sem_object{r});
}

}  // namespace

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCWSTR name) {
  char path[PATH_MAX];
  if (zar_knob("sem_fail", 0)) return 0;  // the test tool's failure knob
  if (maximum <= 0 || initial < 0 || initial > maximum) return 0;
  if (!zar_name_path(name, path, sizeof path)) return 0;
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  fchmod(fd, 0600);  // owner-only, also when an earlier run made it otherwise
  // The file lock orders creators against each other and against openers of a new record.
  flock(fd, LOCK_EX);
  struct stat st;
  sem_record* r = nullptr;
  if (fstat(fd, &st) == 0 && (st.st_size == (off_t)sizeof(sem_record) || ftruncate(fd, sizeof(sem_record)) == 0))
    r = sem_map(fd);
  if (r) {
    if (!sem_valid(r)) {
      sem_setup(r, initial, maximum);
    } else {
      // An object whose every holder is gone no longer exists: this creates it anew.
      sem_lock(r);
      if (!sem_held(r)) {
        r->initial = initial;
        r->maximum = maximum;
      }
      sem_unlock(r);
    }
  }
  flock(fd, LOCK_UN);
  close(fd);
  return r ? sem_handle(r, false) : 0;
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) {
  char path[PATH_MAX];
  if (!zar_name_path(name, path, sizeof path)) return 0;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  flock(fd, LOCK_SH);
  struct stat st;
  sem_record* r = nullptr;
  if (fstat(fd, &st) == 0 && st.st_size == (off_t)sizeof(sem_record)) r = sem_map(fd);
  flock(fd, LOCK_UN);
  close(fd);
  if (r && !sem_valid(r)) {
    munmap(r, sizeof *r);
    r = nullptr;
  }
  return r ? sem_handle(r, true) : 0;
}

BOOL ReleaseSemaphore(HANDLE handle, LONG count, LPLONG previous) {
  std::shared_ptr<void> object = zar_handle_ref(handle, &conSemOps);
  if (!object || count <= 0) return FALSE;
  sem_record* r = static_cast<sem_object*>(object.get())->record;
  sem_lock(r);
  int64_t before = sem_count(r);
  sem_entry* e = before + count <= r->maximum ? sem_self(r, true) : nullptr;
  if (e) {
    e->balance -= count;
    r->sequence.fetch_add(1);
  }
  sem_unlock(r);
  if (!e) return FALSE;
  if (previous) *previous = (LONG)before;
  futex_wake_all(&r->sequence);
  return TRUE;
}

BOOL zar_semaphore_releases(HANDLE handle, DWORD* out) {
  std::shared_ptr<void> object = zar_handle_ref(handle, &conSemOps);
  if (!object || !out) return FALSE;
  *out = static_cast<sem_object*>(object.get())->record->sequence.load();
  return TRUE;
}

BOOL zar_semaphore_wait_release(HANDLE handle, DWORD seen, DWORD milliseconds) {
  std::shared_ptr<void> object = zar_handle_ref(handle, &conSemOps);
  if (!object) return FALSE;
  sem_record* r = static_cast<sem_object*>(object.get())->record;
  const int64_t deadline = now_ms() + milliseconds;
  for (int64_t left = milliseconds; r->sequence.load() == seen && left > 0; left = deadline - now_ms())
    futex_wait(&r->sequence, seen, (long)left);
  return TRUE;
}
