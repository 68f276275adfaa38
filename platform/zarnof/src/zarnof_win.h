// Inside the window system: the process-local half of each window (procedure, longs, timers,
// paint state) and the message record that crosses threads and processes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zarnof/zarnof_window.h"
#include "zarnof_state.h"

struct ZarClass {
  WNDCLASSW wc;
  std::u16string name;
};

struct ZarTimer {
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  int64_t due;  // device clock, ms
};

struct ZarLocalWin {
  HWND hwnd = 0;
  int tid = 0;
  WNDPROC proc = nullptr;
  std::shared_ptr<const ZarClass> cls;
  HINSTANCE inst = 0;
  LONG_PTR userdata = 0;
  std::vector<LONG_PTR> extra;  // one pointer-sized long per byte index below cbWndExtra
  bool destroying = false;
  bool dirty = false;           // needs WM_PAINT
  RECT update{};
  std::vector<ZarTimer> timers;
};

// Guards every ZarLocalWin field and the local window map.
std::mutex& zar_local_mutex();
std::shared_ptr<ZarLocalWin> zar_local(HWND hwnd);
// The windows of this process owned by thread tid.
std::vector<std::shared_ptr<ZarLocalWin>> zar_local_of_thread(int tid);
int zar_tid();

// The message record between threads and processes: values only, 64 bytes.
enum : uint32_t { ZAR_WIRE_POST = 1, ZAR_WIRE_SEND = 2, ZAR_WIRE_REPLY = 3, ZAR_WIRE_WAKE = 4, ZAR_WIRE_INVALIDATE = 5 };
struct ZarWire {
  uint32_t kind;
  uint32_t hwnd;
  uint32_t message;
  uint32_t time;
  uint64_t wParam;
  int64_t lParam;
  int32_t x, y;
  int32_t pid;  // sender
  int32_t tid;  // sender's thread: where the reply goes
  uint64_t seq;
  int64_t result;
};
static_assert(sizeof(ZarWire) == 64);
static_assert(offsetof(ZarWire, wParam) == 16 && offsetof(ZarWire, seq) == 48);

// Whether a message's parameters are pointers by its number (refused between processes).
bool zar_msg_has_pointer(UINT msg, const WCHAR* target_class);
// Calls the window's procedure on this thread.
LRESULT zar_call_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Marks the window for WM_PAINT (whole client area when rect is null), in whatever process.
void zar_invalidate(HWND hwnd, const RECT* rect);
// Under the lock: the window's top-level ancestor.
HWND zar_top_level(ZarState* s, HWND hwnd);
// Under the lock: the window's rectangle in screen coordinates.
RECT zar_screen_rect(ZarState* s, const ZarWinEntry* w);
// Under the lock: whether it and all its ancestors are visible.
bool zar_visible(ZarState* s, const ZarWinEntry* w);
// Stacking key of a window among its siblings: layer 1 above 0, the bar above the rest of its
// layer, later above earlier.
uint64_t zar_stack_key(const ZarWinEntry& w);
// Opens this thread's queue, so posts made before its first GetMessageW are kept.
bool zar_queue_open();
// Waits up to ms serving the sends made to this thread (posts stay queued).
void zar_pump(int ms);
// Wakes the message loop of thread tid (its socket may be in another process).
void zar_wake_thread(int tid);
// Wakes every message loop of the device (the test clock moved).
void zar_wake_all();
// Frees the table entries of this process's windows (session close, process end).
void zar_drop_process_windows();
// Every top-level window of the device (after reclaiming the dead).
std::vector<HWND> zar_top_windows();
// Posts to one window by the table, from any thread or process.
BOOL zar_post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int x, int y);
// Copies a UTF-16 string into a fixed field, cut to fit and terminated.
void zar_wcopy(WCHAR* dst, size_t cap, const WCHAR* src);
// Case-insensitive compare of UTF-16 strings (ASCII letters fold).
int zar_wcmpi(const WCHAR* a, const WCHAR* b);
