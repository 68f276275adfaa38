// Detached threads with a handle that can be waited on.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "zarnof/zarnof_ipc.h"
#include "zarnof/zarnof_thread.h"
#include "zarnof_handle.h"

namespace {

// Shared by the handle and the running thread; whichever ends last frees it.
struct ZarThread {
  std::mutex mutex;
  std::condition_variable ended_cv;
  // Guarded by mutex and never reset, so every later wait succeeds at once.
  bool ended = false;
};
using ZarThreadRef = std::shared_ptr<ZarThread>;

// The object is a heap-allocated shared_ptr, hence the double dereference. A timeout of 0 merely
// polls.
DWORD thread_wait(void* object, DWORD milliseconds) {
  ZarThread& t = **static_cast<ZarThreadRef*>(object);
  std::unique_lock lock(t.mutex);
  if (milliseconds == INFINITE) {
    t.ended_cv.wait(lock, [&] { return t.ended; });
    return WAIT_OBJECT_0;
  }
  return t.ended_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return t.ended; })
             ? WAIT_OBJECT_0
             : WAIT_TIMEOUT;
}

// Drops the handle's reference only; a running thread keeps its own and carries on.
void thread_destroy(void* object) { delete static_cast<ZarThreadRef*>(object); }

constexpr zar_handle_ops con_thread_ops = {"thread", thread_wait, thread_destroy};

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    LPDWORD thread_id) {
  if (!start) return 0;
  auto state = std::make_shared<ZarThread>();
  try {
    std::thread([state, start, parameter] {
      start(parameter);
      // Setting the flag under the mutex keeps a waiter from missing the wake-up between its check
      // and its sleep.
      std::lock_guard lock(state->mutex);
      state->ended = true;
      state->ended_cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return 0;
  }
  static std::atomic<DWORD> next_id{1};
  // Ids come from a counter of this process and are used up only when asked for.
  if (thread_id) *thread_id = next_id.fetch_add(1);
  return zar_handle_new(&con_thread_ops, new ZarThreadRef(state));
}
