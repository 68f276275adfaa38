// The state that every process of the device shares: one file under the device root, mapped
// by each process at its own address, so it is fixed-size and pointer-free. A robust
// process-shared mutex guards it: a holder killed inside cannot wedge the device.
#pragma once

#include <atomic>

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>

#include "zarnof/zarnof_types.h"

inline constexpr uint32_t ZAR_STATE_MAGIC = 0x4E52415Au;  // "ZARN"
inline constexpr uint32_t ZAR_STATE_VERSION = 1;
inline constexpr int ZAR_MAX_PROCS = 64;
inline constexpr int ZAR_MAX_WINDOWS = 1024;  // a power of two: the slot is in the handle's low bits
inline constexpr int ZAR_CLASS_LEN = 64;
inline constexpr int ZAR_TITLE_LEN = 128;
inline constexpr int ZAR_PATH_LEN = 256;
inline constexpr int ZAR_METRICS = 128;
inline constexpr int ZAR_TASKS = 6;
inline constexpr int ZAR_DEVICES = 4;

struct ZarProcEntry {
  int32_t pid;         // 0: free
  uint32_t session;    // 1 while its user session is open
  uint64_t start;      // start time from /proc: tells a reused pid apart
  uint32_t focus;      // keyboard focus window of the process
  uint32_t last_top;   // last top-level window it showed
  char path[ZAR_PATH_LEN];  // actual path it runs from ("/nand1/programs/audio")
};
static_assert(sizeof(ZarProcEntry) == 280);

struct ZarWinEntry {
  uint32_t hwnd;  // 0: free
  int32_t pid;
  int32_t tid;
  uint32_t parent;
  uint32_t style;
  uint32_t exstyle;
  int32_t id;
  int32_t layer;
  RECT rect;      // relative to the parent's client area (the screen for top-level windows)
  uint64_t zseq;  // higher is nearer the top
  WCHAR cls[ZAR_CLASS_LEN];
  WCHAR title[ZAR_TITLE_LEN];
};
static_assert(sizeof(ZarWinEntry) == 56 + 2 * (ZAR_CLASS_LEN + ZAR_TITLE_LEN));
static_assert(offsetof(ZarWinEntry, zseq) == 48);

struct ZarTaskEntry {
  int32_t state;
  int32_t elapse;
};

struct ZarState {
  uint32_t magic;
  uint32_t version;
  uint32_t size;
  uint32_t gen;  // window handle generation
  pthread_mutex_t lock;
  uint64_t zcounter;
  int32_t foreground_pid;
  uint32_t capture;
  int64_t tick_offset;  // added to the monotonic clock (knob tick_start)
  int64_t clock_skew;   // test clock: time moved forward by the test tool
  int32_t metrics[ZAR_METRICS];
  ZarTaskEntry tasks[ZAR_TASKS];
  int32_t claims[ZAR_DEVICES];  // holder pid per device, 0 free
  uint64_t claim_start[ZAR_DEVICES];
  int32_t lang;
  uint32_t power;  // last ExitWindowsEx request
  ZarProcEntry procs[ZAR_MAX_PROCS];
  ZarWinEntry wins[ZAR_MAX_WINDOWS];
  // Processes started by WinExec (windowless ones too), so the top process can end them all.
  int32_t spawned_pid[ZAR_MAX_PROCS];
  uint64_t spawned_start[ZAR_MAX_PROCS];
  // Timing tasks acted out: when each was last restarted, the last input, and whether the
  // backlight task switched the backlight off (device clock ms; 0 not yet).
  int64_t task_from[ZAR_TASKS];
  int64_t last_input;
  int32_t backlight_off;
  int32_t reserved;
};
static_assert(offsetof(ZarState, lock) == 16);
static_assert(sizeof(ZarState) ==
              16 + sizeof(pthread_mutex_t) + 32 + 4 * ZAR_METRICS + 8 * ZAR_TASKS + 12 * ZAR_DEVICES + 8 +
                  sizeof(ZarProcEntry) * ZAR_MAX_PROCS + sizeof(ZarWinEntry) * ZAR_MAX_WINDOWS + 12 * ZAR_MAX_PROCS + 8 * ZAR_TASKS + 16);

// The mapped state, or null when there is no device root (an error line is printed once).
ZarState* zar_state();

// Holds the state's lock; a lock left by a killed holder is made consistent and the dead are
// reclaimed before the caller goes on.
class ZarLock {
 public:
  ZarLock();
  ~ZarLock();
  ZarLock(const ZarLock&) = delete;
  ZarLock& operator=(const ZarLock&) = delete;
  ZarState* operator->() const { return s_; }
  ZarState* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  ZarState* s_;
};

// Under the lock: frees the entries, windows and claims of processes that are gone.
void zar_reclaim_dead(ZarState* s);
// Whether pid runs and (when start is not 0) is the process that started at start.
bool zar_proc_alive(pid_t pid, uint64_t start);
uint64_t zar_proc_start(pid_t pid);
// Under the lock: the entry of pid, or null.
ZarProcEntry* zar_proc_find(ZarState* s, pid_t pid);

// Under the lock: the table entry of a live handle, or null.
ZarWinEntry* zar_win_find(ZarState* s, HWND hwnd);

// A host path inside the device root ("board/zarnof/t123"); -1 when it does not fit.
int zar_root_file(const char* rel, char* out, size_t out_len);

// Milliseconds of the device clock: monotonic, with the tick offset and the test clock added.
// 64 bits inside, so waits never see the 32-bit wrap of GetTickCount.
int64_t zar_now_ms();

// How far the test clock has been moved forward (ms).
int64_t zar_clock_skew();

// The knobs "zarnof.<name>" (board/board_knob.h) that tests and the test tool set; def when absent.
long zar_knob(const char* name, long def);
// An on/off knob asked many times a second (text measuring, the text log): read again only when
// 20 ms have passed since the last read.
struct ZarKnobFlag {
  const char* name;
  std::atomic<long long> next{0};
  std::atomic<bool> on{false};
};
bool zar_knob_flag(ZarKnobFlag& flag);
// Whether the knob's value, a list of words, holds word.
bool zar_knob_has(const char* name, const char* word);

// Diagnostics in the system's form: "name(line) : error : " then the text.
void zar_error(const char* func, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
