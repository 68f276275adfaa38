// Window classes, creation and destruction, the window tree, longs, text and geometry.
// The table entry (shared by all processes) holds what others may read; the procedure,
// longs and paint state stay in the owning process.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "zarnof_control.h"
#include "zarnof_dc.h"
#include "zarnof_win.h"

namespace {

// Creates, finds, changes and destroys windows by handle. Creation looks up a class, fills a
// shared entry under ZarLock, files the process's own record in g_local, and only then sends
// WM_CREATE. Destruction sends WM_DESTROY, then removes the children, the entry, the record and
// last the picture. Calls that hide, move or relayer a window take its area before changing the
// entry and vacate it once the lock is released. g_localMutex guards the classes and local
// records, and no function here takes one lock inside the other or runs a window procedure under
// either.
std::mutex g_localMutex;
std::unordered_map<HWND, std::shared_ptr<ZarLocalWin>> g_local;
std::vector<std::shared_ptr<ZarClass>> g_classes;
// Where entry_alloc starts looking; used under ZarLock. Each process has its own copy, so it is
// only a hint and the entry's hwnd decides whether a slot is free.
uint32_t g_nextSlot = 1;

constexpr LONG conDefaultW = 800, conDefaultH = 480;

// The caller holds g_localMutex. The shared pointer keeps the class alive if it is unregistered
// after the lock is dropped.
std::shared_ptr<ZarClass> class_find(LPCWSTR name) {
  for (auto& c : g_classes)
    if (zar_wcmpi(c->name.c_str(), name) == 0) return c;
  return nullptr;
}

// Under the lock: a free entry with a fresh handle, or null when the table is full.
ZarWinEntry* entry_alloc(ZarState* s) {
  for (int n = 0; n < ZAR_MAX_WINDOWS; ++n) {
    // The mask wraps the scan round to the start, which works only while ZAR_MAX_WINDOWS is a
    // power of two. Slot 0 is never handed out.
    uint32_t slot = (g_nextSlot + n) & (ZAR_MAX_WINDOWS - 1);
    if (slot == 0 || s->wins[slot].hwnd != 0) continue;
    g_nextSlot = slot + 1;
    uint32_t h;
    do {
      // 22 bits of generation above 10 bits of slot: generation 3 in slot 5 gives 3 * 1024 + 5 =
      // 3077. A reused slot thus gets a new handle. Generation 0 and the broadcast value are
      // skipped.
      s->gen = (s->gen + 1) & 0x3FFFFF;
      h = (s->gen << 10) | slot;
    } while (s->gen == 0 || h == HWND_BROADCAST);
    // A nonzero hwnd marks the entry as taken, so the old contents go first and the handle is set
    // after.
    memset(&s->wins[slot], 0, sizeof s->wins[slot]);
    s->wins[slot].hwnd = h;
    return &s->wins[slot];
  }
  return nullptr;
}

// Direct children only. Handles are copied out so that the caller can release the lock before
// acting on them.
void children_of(ZarState* s, HWND parent, std::vector<HWND>& out) {
  for (auto& w : s->wins)
    if (w.hwnd && w.parent == parent) out.push_back(w.hwnd);
}

// Under the lock: puts a top-level window (and so its children) above the others.
void raise(ZarState* s, ZarWinEntry* w) {
  ZarWinEntry* top = zar_win_find(s, zar_top_level(s, w->hwnd));
  // With zcounter at 7, raising a child gives its top-level window 8 and the child 9, above its
  // siblings; a top-level window just gets 8.
  if (top) top->zseq = ++s->zcounter;
  if (top != w) w->zseq = ++s->zcounter;
}

}  // namespace

std::mutex& zar_local_mutex() { return g_localMutex; }

// Null for a window of another process. The returned pointer keeps the record usable even after
// DestroyWindow erases it from the map.
std::shared_ptr<ZarLocalWin> zar_local(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_localMutex);
  auto it = g_local.find(hwnd);
  return it == g_local.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ZarLocalWin>> zar_local_of_thread(int tid) {
  std::vector<std::shared_ptr<ZarLocalWin>> out;
  std::lock_guard<std::mutex> g(g_localMutex);
  for (auto& [h, w] : g_local)
    if (w->tid == tid) out.push_back(w);
  return out;
}

int zar_tid() {
  thread_local int tid = (int)syscall(SYS_gettid);
  return tid;
}

// cap must be at least 1, since the terminator is always written. With cap 4, "hello" becomes
// "hel"; a null src gives an empty string.
void zar_wcopy(WCHAR* dst, size_t cap, const WCHAR* src) {
  size_t n = 0;
  if (src)
    while (n + 1 < cap && src[n]) {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = 0;
}

// Folds only A to Z, then compares 16-bit units. A prefix sorts first: "ab" against "abc" compares
// 0 with 'c' and gives -1.
int zar_wcmpi(const WCHAR* a, const WCHAR* b) {
  for (;; ++a, ++b) {
    WCHAR ca = *a >= u'A' && *a <= u'Z' ? (WCHAR)(*a + 32) : *a;
    WCHAR cb = *b >= u'A' && *b <= u'Z' ? (WCHAR)(*b + 32) : *b;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

HWND zar_top_level(ZarState* s, HWND hwnd) {
  ZarWinEntry* w = zar_win_find(s, hwnd);
  // The depth limit ends the climb should parent links form a loop. If a parent is no longer in
  // the table, the last window reached counts as the top.
  for (int depth = 0; w && w->parent && depth < ZAR_MAX_WINDOWS; ++depth) {
    ZarWinEntry* p = zar_win_find(s, w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->hwnd : 0;
}

RECT zar_screen_rect(ZarState* s, const ZarWinEntry* w) {
  // An entry's rect is relative to its parent, so each ancestor's origin is added. A child at
  // (10,20)-(30,40) in a window at (100,200) gives (110,220)-(130,240).
  RECT r = w->rect;
  for (int depth = 0; w->parent && depth < ZAR_MAX_WINDOWS; ++depth) {
    w = zar_win_find(s, w->parent);
    if (!w) break;
    r.left += w->rect.left;
    r.right += w->rect.left;
    r.top += w->rect.top;
    r.bottom += w->rect.top;
  }
  return r;
}

// Every window up to the top must have WS_VISIBLE; one hidden ancestor, or a parent missing from
// the table, makes the answer false.
bool zar_visible(ZarState* s, const ZarWinEntry* w) {
  for (int depth = 0; w && depth < ZAR_MAX_WINDOWS; ++depth) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
    w = zar_win_find(s, w->parent);
  }
  return false;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  std::lock_guard<std::mutex> g(g_localMutex);
  // Names differing only in ASCII case count as duplicates, and the first registration stays.
  if (class_find(wc->lpszClassName)) return 0;
  auto c = std::make_shared<ZarClass>();
  c->wc = *wc;
  c->name = wc->lpszClassName;
  // The copied structure must point at the class's own string, as the caller's buffer may be gone
  // after the call.
  c->wc.lpszClassName = c->name.c_str();
  c->wc.lpszMenuName = nullptr;
  g_classes.push_back(c);
  // The count already includes the new class, so the first one gets 0xC001 and 0 is left to mean
  // failure.
  return (ATOM)(0xC000 + g_classes.size());
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
  if (!name) return FALSE;
  std::lock_guard<std::mutex> g(g_localMutex);
  auto c = class_find(name);
  if (!c) return FALSE;
  // Existing windows hold their own reference in cls and keep working; only new lookups stop
  // finding the name.
  g_classes.erase(std::find(g_classes.begin(), g_classes.end(), c));
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int w, int h,
                     HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
  if (!cls) return 0;
  std::shared_ptr<ZarClass> c;
  {
    std::lock_guard<std::mutex> g(g_localMutex);
    c = class_find(cls);
  }
  if (!c) {
    // Runs with g_localMutex released, because RegisterClassW locks it and a std::mutex cannot be
    // taken twice by one thread.
    zar_controls_register();  // the platform's controls, on first use
    std::lock_guard<std::mutex> g(g_localMutex);
    c = class_find(cls);
  }
  if (!c || !zar_queue_open()) return 0;
  // A default x sets y to 0 as well, and a default width replaces the height too, whatever the
  // caller passed for them.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (w == CW_USEDEFAULT) {
    w = conDefaultW;
    h = conDefaultH;
  }
  // WS_CHILD without a parent makes a top-level window, and a parent without WS_CHILD is not
  // recorded in the entry.
  bool child = (style & WS_CHILD) && parent;
  HWND hwnd;
  {
    ZarLock s;
    if (!s) return 0;
    ZarWinEntry* p = child ? zar_win_find(s.get(), parent) : nullptr;
    if (child && !p) return 0;
    ZarWinEntry* e = entry_alloc(s.get());
    if (!e) return 0;
    e->pid = getpid();
    e->tid = zar_tid();
    e->parent = child ? parent : 0;
    e->style = style & ~WS_VISIBLE;  // shown after WM_CREATE
    e->exstyle = exStyle;
    // For a child the menu argument carries its control id, which GetDlgItem searches for.
    e->id = child ? (int32_t)menu : 0;
    e->layer = p ? p->layer : 0;
    // Right and bottom are exclusive: x 10 and w 100 give left 10 and right 110.
    e->rect = {x, y, x + w, y + h};
    e->zseq = ++s->zcounter;
    zar_wcopy(e->cls, ZAR_CLASS_LEN, c->name.c_str());
    zar_wcopy(e->title, ZAR_TITLE_LEN, title);
    hwnd = e->hwnd;
  }
  auto lw = std::make_shared<ZarLocalWin>();
  lw->hwnd = hwnd;
  lw->tid = zar_tid();
  lw->proc = c->wc.lpfnWndProc;
  lw->cls = c;
  lw->inst = inst ? inst : c->wc.hInstance;
  // cbWndExtra is used as a number of elements: 4 allows indexes 0 to 3 in GetWindowLongW and
  // SetWindowLongW.
  lw->extra.assign(c->wc.cbWndExtra > 0 ? (size_t)c->wc.cbWndExtra : 0, 0);
  {
    std::lock_guard<std::mutex> g(g_localMutex);
    // Must precede WM_CREATE: zar_call_proc finds the procedure through this map and would
    // otherwise return 0 without calling it.
    g_local[hwnd] = lw;
  }
  CREATESTRUCTW cs{param, lw->inst, menu, parent, h, w, y, x, (LONG)style, title, c->name.c_str(), exStyle};
  // A procedure answering -1 refuses the window. It still receives WM_DESTROY, since the entry and
  // record already exist.
  if (zar_call_proc(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  // The WM_CREATE handler may have destroyed the window itself, hence the check before showing it.
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

HWND CreateWindowW(LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int w, int h, HWND parent, HMENU menu,
                   HINSTANCE inst, LPVOID param) {
  return CreateWindowExW(0, cls, title, style, x, y, w, h, parent, menu, inst, param);
}

BOOL DestroyWindow(HWND hwnd) {
  auto lw = zar_local(hwnd);
  if (!lw) return FALSE;  // not a window of this process
  {
    std::lock_guard<std::mutex> g(g_localMutex);
    // A second call, for example from the WM_DESTROY handler, stops here, so the message is sent
    // once and the teardown is not repeated.
    if (lw->destroying) return TRUE;
    lw->destroying = true;
  }
  // Taken while the entry still exists; its rectangle and layer are wiped below.
  ZarArea area = zar_area_of(hwnd);
  zar_call_proc(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  {
    ZarLock s;
    // Collected after WM_DESTROY, so children the handler added or removed are accounted for.
    if (s) children_of(s.get(), hwnd, kids);
  }
  // The lock is free here because each call takes it again and runs the child's procedure.
  for (HWND k : kids) DestroyWindow(k);
  {
    ZarLock s;
    if (s) {
      if (ZarWinEntry* e = zar_win_find(s.get(), hwnd)) memset(e, 0, sizeof *e);
      // Shared references to the handle go in the same locked step as the entry, so other
      // processes never see capture on a freed window.
      if (s->capture == hwnd) s->capture = 0;
      if (ZarProcEntry* p = zar_proc_find(s.get(), getpid())) {
        if (p->focus == hwnd) p->focus = 0;
        if (p->last_top == hwnd) p->last_top = 0;
      }
    }
  }
  {
    std::lock_guard<std::mutex> g(g_localMutex);
    g_local.erase(hwnd);
  }
  zar_area_vacate(area, hwnd);
  return TRUE;
}

// Clears all of this process's windows at once, without sending WM_DESTROY.
void zar_drop_process_windows() {
  // What the program still shows turns transparent, and the others repaint under it.
  std::vector<HWND> shown;
  {
    ZarLock s;
    if (s)
      for (auto& w : s->wins)
        if (w.hwnd && w.pid == getpid() && !w.parent && (w.style & WS_VISIBLE)) shown.push_back(w.hwnd);
  }
  std::vector<ZarArea> areas;
  // Areas are measured before the next pass wipes the entries they come from.
  for (HWND h : shown) areas.push_back(zar_area_of(h));
  {
    ZarLock s;
    if (s)
      for (auto& w : s->wins)
        if (w.hwnd && w.pid == getpid()) {
          if (s->capture == w.hwnd) s->capture = 0;
          memset(&w, 0, sizeof w);
        }
  }
  {
    std::lock_guard<std::mutex> g(g_localMutex);
    g_local.clear();
  }
  for (const ZarArea& a : areas) zar_area_vacate(a, 0);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      return 0;
  }
}

// Calls the given procedure, not the window's current one. A replacement procedure uses it to pass
// messages on to the one SetWindowLongW returned.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT zar_call_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto lw = zar_local(hwnd);
  if (!lw) return 0;
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> g(g_localMutex);
    // The pointer is copied under the lock and called after its release: the procedure may call
    // GetWindowLongW or DestroyWindow, which lock the same mutex and would deadlock.
    proc = lw->proc;
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

BOOL IsWindow(HWND hwnd) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  // A window of a process that ended without closing it is gone too.
  return w && (w->pid == getpid() || zar_proc_alive(w->pid, 0)) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  return w && zar_visible(s.get(), w) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  return w ? w->parent : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  ZarLock s;
  // Parent 0 is refused because top-level windows store parent 0 and id 0, and would match a
  // search for id 0.
  if (!s || !parent) return 0;
  for (auto& w : s->wins)
    if (w.hwnd && w.parent == parent && w.id == id) return w.hwnd;
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  return w ? w->id : 0;
}

HWND FindWindowW(LPCWSTR cls, LPCWSTR title) {
  ZarLock s;
  if (!s) return 0;
  // Done before the search so that entries left by ended processes are not among the matches.
  zar_reclaim_dead(s.get());
  // Top-level windows first, then children; the newest of each kind wins.
  HWND best = 0;
  uint64_t best_key = 0;
  for (auto& w : s->wins) {
    if (!w.hwnd) continue;
    if (cls && zar_wcmpi(w.cls, cls) != 0) continue;
    if (title && std::u16string_view(w.title) != std::u16string_view(title)) continue;
    // Bit 63 puts top-level windows above children: one with zseq 3 beats a child with zseq 90.
    // Testing best for 0 lets a child with zseq 0, whose key is 0, still be found.
    uint64_t key = (w.parent ? 0 : (1ull << 63)) | w.zseq;
    if (!best || key > best_key) {
      best = w.hwnd;
      best_key = key;
    }
  }
  return best;
}

HWND FindWindowByLayerRect(int layer, const RECT* rect) {
  ZarLock s;
  if (!s) return 0;
  HWND best = 0;
  uint64_t best_key = 0;
  for (auto& w : s->wins) {
    if (!w.hwnd || w.parent || w.layer != layer || !(w.style & WS_VISIBLE)) continue;
    // Edges that only touch do not overlap: a window ending at x 100 misses a rectangle starting
    // there. A null rect accepts any position.
    if (rect && (w.rect.right <= rect->left || w.rect.left >= rect->right || w.rect.bottom <= rect->top ||
                 w.rect.top >= rect->bottom))
      continue;
    // Topmost windows beat the rest whatever their zseq, which then decides within each group.
    uint64_t key = ((w.exstyle & WS_EX_TOPMOST) ? (1ull << 63) : 0) | w.zseq;
    if (!best || key > best_key) {
      best = w.hwnd;
      best_key = key;
    }
  }
  return best;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (pid) *pid = w ? (DWORD)w->pid : 0;
  return w ? (DWORD)w->tid : 0;
}

LONG_PTR GetWindowLongW(HWND hwnd, int index) {
  // Longs of the local record are answered here. Negative indexes it does not hold, such as
  // GWL_STYLE, go on to the shared entry after the mutex is released.
  if (auto lw = zar_local(hwnd)) {
    std::lock_guard<std::mutex> g(g_localMutex);
    switch (index) {
      case GWL_WNDPROC: return (LONG_PTR)lw->proc;
      case GWL_HINSTANCE: return lw->inst;
      case GWL_USERDATA: return lw->userdata;
      default:
        if (index >= 0) return (size_t)index < lw->extra.size() ? lw->extra[index] : 0;
    }
  }
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!w) return 0;
  switch (index) {
    case GWL_HWNDPARENT: return w->parent;
    case GWL_ID: return w->id;
    case GWL_STYLE: return (LONG_PTR)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)w->exstyle;
    default: return 0;
  }
}

// Returns the previous value, so 0 can mean either failure or an old value of 0.
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
  if (auto lw = zar_local(hwnd)) {
    std::lock_guard<std::mutex> g(g_localMutex);
    LONG_PTR old = 0;
    switch (index) {
      case GWL_WNDPROC:
        old = (LONG_PTR)lw->proc;
        lw->proc = (WNDPROC)value;
        return old;
      case GWL_HINSTANCE:
        old = lw->inst;
        lw->inst = (HINSTANCE)value;
        return old;
      case GWL_USERDATA:
        old = lw->userdata;
        lw->userdata = value;
        return old;
      default:
        if (index >= 0) {
          if ((size_t)index >= lw->extra.size()) return 0;
          old = lw->extra[index];
          lw->extra[index] = value;
          return old;
        }
    }
  } else if (index == GWL_USERDATA || index == GWL_WNDPROC || index >= 0) {
    return 0;  // process-local longs of another process's window
  }
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWL_ID:
      old = w->id;
      w->id = (int32_t)value;
      break;
    case GWL_STYLE:
      old = (LONG_PTR)w->style;
      // Only the bits change. Setting WS_VISIBLE this way neither raises nor repaints the window
      // as ShowWindow does.
      w->style = (uint32_t)value;
      break;
    case GWL_EXSTYLE:
      old = (LONG_PTR)w->exstyle;
      w->exstyle = (uint32_t)value;
      break;
    default:
      break;
  }
  return old;
}

// Copies a text field of the window's entry (its title or class) into out.
static int entry_text(HWND hwnd, bool title, LPWSTR out, int max) {
  if (!out || max <= 0) return 0;
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  // An unknown handle gives an empty string and length 0. A longer text is cut: "abcdef" with max
  // 4 gives "abc" and returns 3.
  zar_wcopy(out, (size_t)max, !w ? u"" : title ? w->title : w->cls);
  return (int)std::u16string_view(out).size();
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int max) { return entry_text(hwnd, true, text, max); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!w) return FALSE;
  zar_wcopy(w->title, ZAR_TITLE_LEN, text);
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int max) { return entry_text(hwnd, false, name, max); }

BOOL ShowWindow(HWND hwnd, int cmd) {
  bool was, show = cmd != SW_HIDE;
  std::vector<ZarArea> areas;
  // Areas are gathered while the window still counts as visible, for use after the bit is cleared.
  if (!show) areas = zar_areas_of(hwnd);
  {
    ZarLock s;
    ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
    if (!w) return FALSE;
    was = (w->style & WS_VISIBLE) != 0;
    if (show) {
      w->style |= WS_VISIBLE;
      if (!w->parent) {
        raise(s.get(), w);
        // GetForegroundWindow later reads last_top. SW_SHOWNA updates it and raises the window,
        // but leaves the foreground process as it was.
        if (ZarProcEntry* p = zar_proc_find(s.get(), w->pid)) p->last_top = hwnd;
        if (cmd != SW_SHOWNA) s->foreground_pid = w->pid;
      }
    } else {
      w->style &= ~WS_VISIBLE;
    }
  }
  if (show && !was) {
    // The window and what it holds paint again, children on the other layer as well.
    std::vector<HWND> shown{hwnd};
    {
      ZarLock s;
      // The list grows as it is walked, so grandchildren are reached too; a hidden child ends its
      // branch. Indexes are used because push_back may move the elements.
      for (size_t i = 0; s && i < shown.size(); ++i)
        for (auto& c : s->wins)
          if (c.hwnd && c.parent == shown[i] && (c.style & WS_VISIBLE)) shown.push_back(c.hwnd);
    }
    for (HWND h : shown) zar_invalidate(h, nullptr);
  }
  if (!show && was)
    for (const ZarArea& a : areas) zar_area_vacate(a, hwnd);
  // Tells whether the window was visible before, not whether the call worked; an unknown handle
  // also gives FALSE.
  return was ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!w || !rect) return FALSE;
  *rect = zar_screen_rect(s.get(), w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  // Windows have no frame here: the client area is the whole window, moved to origin (0,0).
  if (!w || !rect) return FALSE;
  *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

static BOOL map_point(HWND hwnd, LPPOINT pt, int sign) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!w || !pt) return FALSE;
  RECT r = zar_screen_rect(s.get(), w);
  // For a window at (100,200), sign 1 turns (5,6) into (105,206), and -1 turns it back.
  pt->x += sign * r.left;
  pt->y += sign * r.top;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) { return map_point(hwnd, pt, 1); }
BOOL ScreenToClient(HWND hwnd, LPPOINT pt) { return map_point(hwnd, pt, -1); }

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int w, int h, UINT flags) {
  bool moved = false;
  ZarArea area = zar_area_of(hwnd);
  {
    ZarLock s;
    ZarWinEntry* e = s ? zar_win_find(s.get(), hwnd) : nullptr;
    if (!e) return FALSE;
    RECT r = e->rect;
    if (!(flags & SWP_NOMOVE)) {
      // Right and bottom shift first, while r.left and r.top still hold the old origin. Moving
      // (10,10)-(110,60) to (30,10) gives right 110 + 20 = 130.
      r.right += x - r.left;
      r.bottom += y - r.top;
      r.left = x;
      r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      // Measured from the origin as already moved, so a combined move and resize comes out right.
      r.right = r.left + w;
      r.bottom = r.top + h;
    }
    moved = memcmp(&r, &e->rect, sizeof r) != 0;
    e->rect = r;
    if (!(flags & SWP_NOZORDER)) {
      // zseq 0 sorts below windows numbered from the counter; any other value of after raises the
      // window to the top.
      if (after == HWND_BOTTOM) e->zseq = 0;
      else raise(s.get(), e);
    }
  }
  // Called after the block because ShowWindow takes ZarLock itself.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (moved) {
    zar_area_vacate(area, hwnd);
    zar_invalidate(hwnd, nullptr);
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  // SWP_NOZORDER keeps the 0 passed as after from raising the window.
  return SetWindowPos(hwnd, 0, x, y, w, h, SWP_NOZORDER);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!w) return FALSE;
  BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  // The result is the earlier disabled state, so FALSE covers both an enabled window and an
  // unknown one.
  return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  // Looks at the window's own bit only; a disabled parent does not count.
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  if (!w) return FALSE;
  raise(s.get(), w);
  return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  ZarLock s;
  // A child handle brings its top-level window forward, and that window is what last_top records.
  ZarWinEntry* w = s ? zar_win_find(s.get(), zar_top_level(s.get(), hwnd)) : nullptr;
  if (!w) return FALSE;
  raise(s.get(), w);
  s->foreground_pid = w->pid;
  if (ZarProcEntry* p = zar_proc_find(s.get(), w->pid)) p->last_top = w->hwnd;
  return TRUE;
}

HWND GetForegroundWindow() {
  ZarLock s;
  if (!s || !s->foreground_pid) return 0;
  ZarProcEntry* p = zar_proc_find(s.get(), s->foreground_pid);
  // The foreground is stored as a process; its last_top names the window, and is checked because
  // that window may have gone since.
  return p && zar_win_find(s.get(), p->last_top) ? p->last_top : 0;
}

BOOL SetWindowLayer(HWND hwnd, int layer) {
  if (layer < 0 || layer > 1) return FALSE;
  ZarArea area = zar_area_of(hwnd);
  bool moved;
  {
    ZarLock s;
    ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
    if (!w) return FALSE;
    moved = w->layer != layer;
    w->layer = layer;
    // Raised even when the layer is unchanged; only a real change clears and repaints.
    raise(s.get(), w);
  }
  // Its pictures stay behind on the old layer unless cleared; it paints itself on the new one.
  if (moved) {
    zar_area_vacate(area, hwnd);
    zar_invalidate(hwnd, nullptr);
  }
  return TRUE;
}

int GetWindowLayer(HWND hwnd) {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), hwnd) : nullptr;
  return w ? w->layer : 0;
}
