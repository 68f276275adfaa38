// Message queues. Every thread that takes or sends messages has a datagram socket under the
// device root named by its thread id; a post or send to a window goes to the socket of the
// window's thread, in whatever process it runs. A thread waiting for the result of a send
// keeps serving the sends made to it, so two threads sending to each other never deadlock.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <unordered_map>

#include "zarnof/zarnof_system.h"
#include "zarnof_win.h"

namespace {

// Delivers messages between threads by datagrams and builds the get, peek, send, paint and timer
// calls on top. wire_send carries a ZarWire to the target thread's socket, where drain reads it
// and handle queues a post, runs a send or files a reply. next_message picks from the posts, the
// quit mark, dirty windows and due timers, in that order, and sleeps in wait_input when there is
// nothing. A ZarQueue is used by its own thread alone; windows' dirty marks and timers are shared
// between threads under zar_local_mutex.
struct ZarQueue {
  int fd = -1;                // listening socket of this thread
  std::vector<int> conns;     // accepted connections, one per sending process
  std::string path;
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  uint64_t seq = 0;
  std::vector<std::pair<uint64_t, int64_t>> replies;  // results of sends still unclaimed
  std::vector<uint64_t> abandoned;                     // sends given up: their late replies are dropped
  std::vector<ZarTimer> timers;                       // timers without a window
  ~ZarQueue() {
    for (int c : conns) close(c);
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
  }
};

// Made on first use by queue_get. When the thread ends, the destructor closes the sockets and
// removes the socket's file.
thread_local std::unique_ptr<ZarQueue> t_queue;
// This process's connections to the queues of other threads, by thread id.
std::mutex g_connMutex;
// Shared by the process's threads, so all they send to one thread travels over one connection and
// arrives in the order sent.
std::unordered_map<int, int> g_conns;

bool sock_addr(int tid, sockaddr_un& a) {
  char rel[64];
  snprintf(rel, sizeof rel, "board/zarnof/t%d", tid);
  memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  return zar_root_file(rel, a.sun_path, sizeof a.sun_path) == 0;
}

ZarQueue* queue_get() {
  if (t_queue) return t_queue.get();
  auto q = std::make_unique<ZarQueue>();
  char dir[512];
  if (zar_root_file("board/zarnof", dir, sizeof dir) != 0) return nullptr;
  mkdir(dir, 0755);
  sockaddr_un a;
  if (!sock_addr(zar_tid(), a)) {
    zar_error("zarnof", __LINE__, "device root too long for a socket name \n");
    return nullptr;
  }
  q->fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (q->fd < 0) return nullptr;
  unlink(a.sun_path);  // left by a dead thread of the same id
  if (bind(q->fd, (sockaddr*)&a, sizeof a) != 0 || listen(q->fd, 64) != 0) return nullptr;
  // Set only once the socket is bound, so a queue that failed earlier removes no file when it is
  // destroyed.
  q->path = a.sun_path;
  t_queue = std::move(q);
  return t_queue.get();
}

int connect_to(int tid) {
  sockaddr_un a;
  if (!sock_addr(tid, a)) return -1;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Asks for 4 MiB, so many messages fit before a busy receiver makes senders wait.
  int size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  if (connect(fd, (sockaddr*)&a, sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// 0 sent, -1 no such queue (its thread or process is gone), -2 the queue stayed full.
int wire_send(int tid, const ZarWire& w) {
  std::lock_guard<std::mutex> g(g_connMutex);
  // The second attempt is for a kept connection that turns out to be dead. It is dropped and a new
  // one is made, which fails with -1 if no thread listens under that id.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto it = g_conns.find(tid);
    if (it == g_conns.end()) {
      int fd = connect_to(tid);
      if (fd < 0) return -1;
      it = g_conns.emplace(tid, fd).first;
    }
    // A full queue is retried every millisecond, for about two seconds in all. The connection
    // mutex stays held meanwhile, so the process's other sends wait too.
    for (int tries = 0; tries < 2000; ++tries) {
      if (send(it->second, &w, sizeof w, MSG_DONTWAIT | MSG_NOSIGNAL) == sizeof w) return 0;
      if (errno != EAGAIN && errno != EINTR) break;
      usleep(1000);
    }
    if (errno == EAGAIN) return -2;
    // The peer went away (or the id now names another thread): connect once more.
    close(it->second);
    g_conns.erase(it);
  }
  return -1;
}

// The owner of a window and whether a message may go to it; false (logged for a pointer
// message to another process) when it may not.
bool target_of(HWND hwnd, UINT msg, const char* caller, int* pid, int* tid) {
  WCHAR cls[ZAR_CLASS_LEN];
  {
    ZarLock s;
    ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
    if (!w) return false;
    *pid = w->pid;
    *tid = w->tid;
    // Copied under the lock because the entry is shared with other processes and may change once
    // the lock is released.
    zar_wcopy(cls, ZAR_CLASS_LEN, w->cls);
  }
  // An address means nothing in another process. Within one process, even between threads, such
  // messages pass.
  if (*pid != getpid() && zar_msg_has_pointer(msg, cls)) {
    zar_error(caller, __LINE__, "message 0x%x to another process carries a pointer \n", msg);
    return false;
  }
  return true;
}

ZarWire wire_make(uint32_t kind, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int x, int y) {
  // Zeroed first, so seq and result are 0 unless the caller sets them afterwards.
  ZarWire w{};
  w.kind = kind;
  w.hwnd = hwnd;
  w.message = msg;
  w.time = GetTickCount();
  w.wParam = wParam;
  w.lParam = lParam;
  w.x = x;
  w.y = y;
  w.pid = getpid();
  w.tid = zar_tid();
  return w;
}

MSG wire_msg(const ZarWire& w) {
  return MSG{w.hwnd, w.message, (WPARAM)w.wParam, (LPARAM)w.lParam, w.time, {w.x, w.y}};
}

// Runs on the window's own thread. A window that has gone still gets a reply, with result 0, so
// that the sender stops waiting. The procedure may send in turn, which enters drain again from
// here.
void serve_send(const ZarWire& w) {
  auto lw = zar_local(w.hwnd);
  LRESULT r = lw ? zar_call_proc(w.hwnd, w.message, (WPARAM)w.wParam, (LPARAM)w.lParam) : 0;
  ZarWire reply{};
  reply.kind = ZAR_WIRE_REPLY;
  reply.hwnd = w.hwnd;
  reply.message = w.message;
  reply.pid = getpid();
  reply.tid = zar_tid();
  reply.seq = w.seq;
  reply.result = r;
  wire_send(w.tid, reply);
}

void handle(ZarQueue* q, const ZarWire& w) {
  switch (w.kind) {
    case ZAR_WIRE_POST: q->posted.push_back(wire_msg(w)); break;
    case ZAR_WIRE_SEND: serve_send(w); break;
    case ZAR_WIRE_REPLY:
      // The sender stopped waiting for this number, so nobody would ever collect the result;
      // dropping it keeps replies from growing.
      if (auto it = std::find(q->abandoned.begin(), q->abandoned.end(), w.seq); it != q->abandoned.end())
        q->abandoned.erase(it);
      else
        q->replies.emplace_back(w.seq, w.result);
      break;
    case ZAR_WIRE_INVALIDATE: {
      // Undoes the packing in zar_invalidate: the low half of each value is left or right, the
      // high half top or bottom. A result of 0 means no rectangle was given, so the whole client
      // area is marked.
      RECT r{(LONG)w.wParam, (LONG)(w.wParam >> 32), (LONG)w.lParam, (LONG)((uint64_t)w.lParam >> 32)};
      zar_invalidate(w.hwnd, w.result ? &r : nullptr);
      break;
    }
    // A wake message needs no work: its arrival has already ended the poll in wait_input.
    default: break;
  }
}

// Takes everything waiting: posts are queued, sends are served at once.
void drain(ZarQueue* q) {
  for (int c; (c = accept4(q->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) q->conns.push_back(c);
  for (size_t i = 0; i < q->conns.size(); ++i) {
    ZarWire w;
    ssize_t n;
    while ((n = recv(q->conns[i], &w, sizeof w, MSG_DONTWAIT)) == sizeof w) handle(q, w);
    // Zero means the sending process closed its end. An empty or interrupted read is no error, and
    // the connection is kept.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      close(q->conns[i]);
      q->conns.erase(q->conns.begin() + (long)i);
      // The next connection has moved into this place. At index 0 the unsigned value wraps round
      // and the loop's ++i brings it back to 0.
      --i;
    }
  }
}

// Waits until something arrives or ms pass (-1 forever).
void wait_input(ZarQueue* q, int ms) {
  std::vector<pollfd> fds;
  // The listening socket is polled too, since the first message from a process comes with a new
  // connection. The result of poll is not needed: the callers drain and look again.
  fds.push_back({q->fd, POLLIN, 0});
  for (int c : q->conns) fds.push_back({c, POLLIN, 0});
  poll(fds.data(), fds.size(), ms);
}

bool is_descendant(HWND hwnd, HWND ancestor) {
  ZarLock s;
  if (!s) return false;
  // The depth limit ends the walk even if the parent links were to form a ring.
  for (int depth = 0; hwnd && depth < ZAR_MAX_WINDOWS; ++depth) {
    if (hwnd == ancestor) return true;
    ZarWinEntry* w = zar_win_find(s.get(), hwnd);
    hwnd = w ? w->parent : 0;
  }
  return false;
}

bool matches(const MSG& m, HWND hwnd, UINT min, UINT max) {
  // Both ends of the range are included, and 0 with 0 means no range.
  if ((min || max) && (m.message < min || m.message > max)) return false;
  return !hwnd || m.hwnd == hwnd || is_descendant(m.hwnd, hwnd);
}

bool power_down() {
  ZarState* s = zar_state();
  // The acquire load pairs with the release store in ExitWindowsEx.
  return s && __atomic_load_n(&s->power, __ATOMIC_ACQUIRE) != 0;
}

// A window of this thread that waits for WM_PAINT.
bool paint_pending(MSG* out, HWND hwnd, UINT min, UINT max) {
  for (auto& lw : zar_local_of_thread(zar_tid())) {
    {
      std::lock_guard<std::mutex> g(zar_local_mutex());
      // The mark is only read here, so WM_PAINT comes back at each call until the window is
      // validated.
      if (!lw->dirty) continue;
    }
    MSG m{lw->hwnd, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
    // A hidden window stays dirty and gets its WM_PAINT once it is visible.
    if (!matches(m, hwnd, min, max) || !IsWindowVisible(lw->hwnd)) continue;
    *out = m;
    return true;
  }
  return false;
}

// A due timer of this thread (its next due time is set when removed); else the earliest due.
bool timer_due(ZarQueue* q, MSG* out, HWND hwnd, UINT min, UINT max, bool remove, int64_t* next) {
  int64_t now = zar_now_ms();
  auto check = [&](HWND owner, std::vector<ZarTimer>& ts) {
    for (auto& t : ts) {
      if (t.due > now) {
        *next = std::min(*next, t.due);
        continue;
      }
      MSG m{owner, WM_TIMER, t.id, (LPARAM)t.proc, (DWORD)(uint64_t)now, {0, 0}};
      if (!matches(m, hwnd, min, max)) continue;
      // Counted from now and not from the old due time, so a late thread gets one message and not
      // a burst. A 150 ms timer looked at 500 ms late fires once, then 150 ms later.
      if (remove) t.due = now + t.elapse;
      *out = m;
      return true;
    }
    return false;
  };
  {
    std::lock_guard<std::mutex> g(zar_local_mutex());
    if (check(0, q->timers)) return true;
  }
  for (auto& lw : zar_local_of_thread(zar_tid())) {
    std::lock_guard<std::mutex> g(zar_local_mutex());
    if (check(lw->hwnd, lw->timers)) return true;
  }
  return false;
}

bool next_message(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove, bool wait) {
  ZarQueue* q = queue_get();
  if (!q) return false;
  for (;;) {
    drain(q);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!matches(*it, hwnd, min, max)) continue;
      *msg = *it;
      if (remove) q->posted.erase(it);
      return true;
    }
    // Looked at after the posts, so matching messages posted before the quit are delivered first.
    // The filter does not apply to WM_QUIT.
    if (q->quit || power_down()) {
      *msg = MSG{0, WM_QUIT, (WPARAM)(q->quit ? q->quit_code : 0), 0, GetTickCount(), {0, 0}};
      // Only the thread's own quit is used up. After a power down each further call gives WM_QUIT
      // again, which ends nested loops one after another.
      if (remove) q->quit = false;
      return true;
    }
    // Paint and timers only when nothing is posted, so a window that never validates
    // cannot starve the queue.
    if (paint_pending(msg, hwnd, min, max)) return true;
    int64_t next = INT64_MAX;
    if (timer_due(q, msg, hwnd, min, max, remove, &next)) return true;
    if (!wait) return false;
    int timeout = -1;
    // A timer due in 150 ms gives 150, and one due in 5000 gives 1000, after which the loop works
    // it out anew. With no timer ahead the thread sleeps until a message arrives, so changes made
    // by other threads must wake it.
    if (next != INT64_MAX) timeout = (int)std::max<int64_t>(0, std::min<int64_t>(next - zar_now_ms(), 1000));
    wait_input(q, timeout);
  }
}

bool target_alive(HWND hwnd) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  return w && zar_proc_alive(w->pid, 0);
}

}  // namespace

bool zar_msg_has_pointer(UINT msg, const WCHAR* target_class) {
  if (msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_NOTIFY || msg == WM_SETCTRLIMAGES) return true;
  if (msg >= LVM_FIRST && msg < LVM_FIRST + 0x100) return true;
  // Message numbers above WM_USER mean different things in each class, so this range counts only
  // for the toolbar class. Without a class name the answer is false.
  return msg > WM_USER && msg < WM_USER + 0x80 && target_class && zar_wcmpi(target_class, u"ToolbarWindow32") == 0;
}

bool zar_queue_open() { return queue_get() != nullptr; }

// Lets a waiting thread serve sends without running its message loop: posts are gathered but not
// dispatched. It returns before ms have passed when something arrives.
void zar_pump(int ms) {
  ZarQueue* q = queue_get();
  if (!q) {
    usleep(ms * 1000);
    return;
  }
  drain(q);
  wait_input(q, ms);
  drain(q);
}

void zar_wake_thread(int tid) {
  // The calling thread is running, so it is not asleep in its own poll.
  if (tid == zar_tid()) return;
  wire_send(tid, wire_make(ZAR_WIRE_WAKE, 0, 0, 0, 0, 0, 0));
}

void zar_wake_all() {
  // A set, so a thread with several windows is woken once. The sends come after the lock is
  // released, as each may wait on a full queue.
  std::set<int> tids;
  {
    ZarLock s;
    if (!s) return;
    for (auto& w : s->wins)
      if (w.hwnd) tids.insert(w.tid);
  }
  for (int tid : tids) zar_wake_thread(tid);
}

void zar_invalidate(HWND hwnd, const RECT* rect) {
  auto lw = zar_local(hwnd);
  if (!lw) {
    // Another process's window: its owner marks it.
    int pid, tid;
    // A window of this process without a local record is already gone, so there is nothing to
    // mark.
    if (!target_of(hwnd, WM_PAINT, "InvalidateRect", &pid, &tid) || pid == getpid()) return;
    ZarWire w = wire_make(ZAR_WIRE_INVALIDATE, hwnd, WM_PAINT, 0, 0, 0, 0);
    if (rect) {
      // Left 10 and top 20 become 20 << 32 | 10. The casts to 32 bits keep the sign of a negative
      // left from spilling into the top half.
      w.wParam = (uint32_t)rect->left | ((uint64_t)(uint32_t)rect->top << 32);
      w.lParam = (int64_t)((uint32_t)rect->right | ((uint64_t)(uint32_t)rect->bottom << 32));
      w.result = 1;
    }
    wire_send(tid, w);
    return;
  }
  RECT r = rect ? *rect : RECT{0, 0, 0, 0};
  if (!rect) GetClientRect(hwnd, &r);
  int tid;
  {
    std::lock_guard<std::mutex> g(zar_local_mutex());
    if (lw->dirty) {
      // The update area is one box around all the parts: (0,0,10,10) and (50,50,60,60) join to
      // (0,0,60,60).
      lw->update.left = std::min(lw->update.left, r.left);
      lw->update.top = std::min(lw->update.top, r.top);
      lw->update.right = std::max(lw->update.right, r.right);
      lw->update.bottom = std::max(lw->update.bottom, r.bottom);
    } else {
      lw->update = r;
    }
    lw->dirty = true;
    tid = lw->tid;
  }
  // Needed when a worker thread marks the window, as its owner may be asleep with no timeout.
  zar_wake_thread(tid);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  if (!IsWindow(hwnd)) return FALSE;
  zar_invalidate(hwnd, rect);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  auto lw = zar_local(hwnd);
  if (!lw) return FALSE;
  std::lock_guard<std::mutex> g(zar_local_mutex());
  // Clears the mark for the whole window, whatever rectangle is passed.
  lw->dirty = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  auto lw = zar_local(hwnd);
  if (!lw) return FALSE;
  std::lock_guard<std::mutex> g(zar_local_mutex());
  if (rect) *rect = lw->dirty ? lw->update : RECT{0, 0, 0, 0};
  return lw->dirty ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto lw = zar_local(hwnd);
  if (!lw) return FALSE;
  bool dirty;
  {
    std::lock_guard<std::mutex> g(zar_local_mutex());
    dirty = lw->dirty;
  }
  // Paints at once through the procedure, not through the queue. The mutex is released by now,
  // because a procedure that invalidates or validates takes it again and would deadlock.
  if (dirty && IsWindowVisible(hwnd)) {
    zar_call_proc(hwnd, WM_PAINT, 0, 0);
    ValidateRect(hwnd, nullptr);
  }
  return TRUE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) return -1;
  // Without a queue (no device root) the loop ends rather than spin on an error.
  if (!next_message(msg, hwnd, min, max, true, true)) *msg = MSG{0, WM_QUIT, 0, 0, 0, {0, 0}};
  // Gives 0 for WM_QUIT, 1 for other messages and -1 for a null msg, so loops must test for > 0.
  return msg->message != WM_QUIT;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  return msg && next_message(msg, hwnd, min, max, (remove & PM_REMOVE) != 0, false);
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // timer_due puts the timer's procedure in lParam. It is called directly, even when the timer has
  // no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    ((TIMERPROC)msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  LRESULT r = zar_call_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // The update region is valid after WM_PAINT whatever the procedure did.
  if (msg->message == WM_PAINT) ValidateRect(msg->hwnd, nullptr);
  return r;
}

// No character messages are made from keys, so windows see just the key messages.
BOOL TranslateMessage(const MSG*) { return FALSE; }

void PostQuitMessage(int code) {
  ZarQueue* q = queue_get();
  if (!q) return;
  // A mark and not a queued message: a second call before the loop takes it replaces the code.
  q->quit = true;
  q->quit_code = code;
}

BOOL zar_post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int x, int y) {
  int pid, tid;
  if (!target_of(hwnd, msg, "PostMessageW", &pid, &tid)) return FALSE;
  if (pid == getpid() && tid == zar_tid()) {
    ZarQueue* q = queue_get();
    if (!q) return FALSE;
    // The thread's own posts skip the socket. Another thread's queue has no lock, so posts to it
    // go over the wire even within one process.
    q->posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {x, y}});
    return TRUE;
  }
  return wire_send(tid, wire_make(ZAR_WIRE_POST, hwnd, msg, wParam, lParam, x, y)) == 0 ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) return BroadcastPostMessage(msg, wParam, lParam);
  if (hwnd == 0) {
    // A thread message: kept when this thread has a queue, else dropped harmlessly.
    if (t_queue) t_queue->posted.push_back(MSG{0, msg, wParam, lParam, GetTickCount(), {0, 0}});
    return TRUE;
  }
  return zar_post(hwnd, msg, wParam, lParam, 0, 0);
}

std::vector<HWND> zar_top_windows() {
  std::vector<HWND> tops;
  ZarLock s;
  if (!s) return tops;
  // Drops the windows of dead processes first. The list is a snapshot, so a window in it may be
  // gone by the time it is used; a post to it then simply fails.
  zar_reclaim_dead(s.get());
  for (auto& w : s->wins)
    if (w.hwnd && !w.parent) tops.push_back(w.hwnd);
  return tops;
}

BOOL BroadcastPostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!zar_state()) return FALSE;
  for (HWND h : zar_top_windows()) zar_post(h, msg, wParam, lParam, 0, 0);
  // TRUE says the broadcast was made, not that each window's post succeeded.
  return TRUE;
}

namespace {

// A send that waits at most timeout_ms (negative: for ever) for a live target; false when the
// target is dead or gone, or the time ran out (a late reply is then dropped).
bool send_wait(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int64_t timeout_ms, LRESULT* result) {
  *result = 0;
  int pid, tid;
  if (!target_of(hwnd, msg, "SendMessageW", &pid, &tid)) return false;
  // The thread's own window is called directly: the thread could not answer itself while waiting
  // for a reply.
  if (pid == getpid() && tid == zar_tid()) {
    *result = zar_call_proc(hwnd, msg, wParam, lParam);
    return true;
  }
  ZarQueue* q = queue_get();
  if (!q) return false;
  ZarWire w = wire_make(ZAR_WIRE_SEND, hwnd, msg, wParam, lParam, 0, 0);
  // Numbers the send within this thread, so nested sends each find their own reply in whatever
  // order they come.
  w.seq = ++q->seq;
  if (wire_send(tid, w) != 0) return false;
  const int64_t deadline = timeout_ms < 0 ? INT64_MAX : zar_now_ms() + timeout_ms;
  for (;;) {
    // Serves sends made to this thread while it waits. Replies are looked through before the time
    // is checked, so one that has arrived is taken even at the deadline.
    drain(q);
    for (auto it = q->replies.begin(); it != q->replies.end(); ++it) {
      if (it->first != w.seq) continue;
      *result = (LRESULT)it->second;
      q->replies.erase(it);
      return true;
    }
    int64_t left = deadline - zar_now_ms();
    if (left <= 0 || !target_alive(hwnd)) {
      // Remembered so that handle drops a reply that still comes.
      q->abandoned.push_back(w.seq);
      return false;
    }
    // Waits at most 100 ms at a time, because no message tells of a target's death; target_alive
    // has to be asked again.
    wait_input(q, (int)std::min<int64_t>(left, 100));
  }
}

}  // namespace

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r;
  send_wait(hwnd, msg, wParam, lParam, -1, &r);
  return r;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout_ms,
                            PDWORD_PTR result) {
  (void)flags;
  LRESULT r;
  // The unsigned timeout never turns negative when widened, so it cannot mean for ever. On failure
  // the result is 0.
  bool answered = send_wait(hwnd, msg, wParam, lParam, timeout_ms, &r);
  if (result) *result = (DWORD_PTR)r;
  return answered ? 1 : 0;
}

int sysDialogMessageCircle(HWND) {
  MSG m;
  while (GetMessageW(&m, 0, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return (int)m.wParam;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  int64_t due = zar_now_ms() + elapse;
  if (!hwnd) {
    ZarQueue* q = queue_get();
    if (!q) return 0;
    std::lock_guard<std::mutex> g(zar_local_mutex());
    UINT_PTR nid = 1;
    // The id passed in is ignored without a window. A new one is made above those in use: with 1
    // and 3 taken it is 4.
    for (auto& t : q->timers) nid = std::max(nid, t.id + 1);
    q->timers.push_back({nid, elapse, proc, due});
    return nid;
  }
  auto lw = zar_local(hwnd);
  if (!lw) return 0;
  int tid;
  {
    std::lock_guard<std::mutex> g(zar_local_mutex());
    bool found = false;
    for (auto& t : lw->timers)
      if (t.id == id) {
        // Setting an id again replaces the timer and starts its time anew, so an id occurs once
        // per window.
        t = {id, elapse, proc, due};
        found = true;
      }
    if (!found) lw->timers.push_back({id, elapse, proc, due});
    tid = lw->tid;
  }
  // A thread of another id may be asleep for longer than the new timer allows, so it must work out
  // its wait again.
  zar_wake_thread(tid);
  // Zero means failure to the caller, so a timer with id 0 reports 1.
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::vector<ZarTimer>* ts = nullptr;
  // Declared out here so that it holds the window's record while ts points into it.
  std::shared_ptr<ZarLocalWin> lw;
  if (!hwnd) {
    // A thread without a queue has no such timers, so none is created just to look.
    if (!t_queue) return FALSE;
    ts = &t_queue->timers;
  } else {
    lw = zar_local(hwnd);
    if (!lw) return FALSE;
    ts = &lw->timers;
  }
  std::lock_guard<std::mutex> g(zar_local_mutex());
  auto n = ts->size();
  std::erase_if(*ts, [id](const ZarTimer& t) { return t.id == id; });
  return ts->size() != n ? TRUE : FALSE;
}
