// Focus, capture and the input of the touch screen and keys.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "zarnof/zarnof_device.h"
#include "zarnof_text.h"
#include "zarnof_win.h"

namespace {

// The right and bottom edges are outside, so windows that share an edge never both claim a point.
bool contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Under the lock: the topmost visible window under the point among parent's children.
ZarWinEntry* hit(ZarState* s, HWND parent, int x, int y) {
  ZarWinEntry* best = nullptr;
  for (auto& w : s->wins) {
    if (!w.hwnd || w.parent != parent || !(w.style & WS_VISIBLE)) continue;
    if (!contains(zar_screen_rect(s, &w), x, y)) continue;
    if (!best || zar_stack_key(w) > zar_stack_key(*best)) best = &w;
  }
  if (!best) return nullptr;
  // Only the children of the winning window are searched, so children of a hidden or covered
  // window are not found. Without a child under the point the window itself is the hit.
  ZarWinEntry* child = hit(s, best->hwnd, x, y);
  return child ? child : best;
}

}  // namespace

// Layer is compared first, then topmost, then zseq: a plain window in layer 1 lies above a topmost
// one in layer 0. Only the lowest bit of layer counts, and zseq must stay below bit 61.
uint64_t zar_stack_key(const ZarWinEntry& w) {
  return ((uint64_t)(w.layer & 1) << 62) | ((uint64_t)((w.exstyle & WS_EX_TOPMOST) ? 1 : 0) << 61) | w.zseq;
}

HWND SetFocus(HWND hwnd) {
  HWND old = 0;
  {
    ZarLock s;
    if (!s) return 0;
    ZarProcEntry* p = zar_proc_find(s.get(), getpid());
    ZarWinEntry* w = zar_win_find(s.get(), hwnd);
    // Null clears the focus; a window of another process is refused and nothing changes.
    if (!p || (hwnd && (!w || w->pid != getpid()))) return 0;
    old = p->focus;
    p->focus = hwnd;
  }
  // The messages go out after the lock is released, so a window procedure can call the functions
  // here that take it. The new focus is already stored by then.
  if (old && old != hwnd) zar_call_proc(old, WM_KILLFOCUS, hwnd, 0);
  if (hwnd && old != hwnd) zar_call_proc(hwnd, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetFocus() {
  ZarLock s;
  ZarProcEntry* p = s ? zar_proc_find(s.get(), getpid()) : nullptr;
  // The stored handle may name a window that is gone, so it is looked up before it is returned.
  return p && zar_win_find(s.get(), p->focus) ? p->focus : 0;
}

HWND SetCapture(HWND hwnd) {
  ZarLock s;
  if (!s) return 0;
  ZarWinEntry* old = zar_win_find(s.get(), s->capture);
  // A capture held by another process is reported as 0, though it is replaced all the same.
  HWND prev = old && old->pid == getpid() ? old->hwnd : 0;
  if (zar_win_find(s.get(), hwnd)) s->capture = hwnd;
  return prev;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    ZarLock s;
    if (!s) return FALSE;
    ZarWinEntry* w = zar_win_find(s.get(), s->capture);
    // With no capture, or one owned by another process, there is nothing to release and the call
    // still succeeds.
    if (!w || w->pid != getpid()) return TRUE;
    old = s->capture;
    s->capture = 0;
  }
  zar_call_proc(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  ZarLock s;
  ZarWinEntry* w = s ? zar_win_find(s.get(), s->capture) : nullptr;
  return w && w->pid == getpid() ? w->hwnd : 0;
}

HWND zar_window_at(int x, int y) {
  ZarLock s;
  if (!s) return 0;
  ZarWinEntry* w = hit(s.get(), 0, x, y);
  return w ? w->hwnd : 0;
}

HWND zar_input_touch(int action, int x, int y) {
  zar_timing_input();
  HWND target = 0;
  RECT r{};
  {
    ZarLock s;
    if (!s) return 0;
    zar_reclaim_dead(s.get());
    // A captured window gets the touch wherever it lands; the hit test is used only without one.
    ZarWinEntry* w = zar_win_find(s.get(), s->capture);
    if (!w) w = hit(s.get(), 0, x, y);
    if (!w) return 0;
    target = w->hwnd;
    // The handle and rectangle are copied out because the entry may change once the lock is gone.
    r = zar_screen_rect(s.get(), w);
  }
  static constexpr UINT conTouchMsg[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
  if (action < 0 || action > 2) return 0;
  WPARAM keys = action == ZAR_TOUCH_UP ? 0 : (WPARAM)MK_LBUTTON;
  // The position is relative to the window and may be negative during a capture: x 90 on a window
  // at 100 gives -10, kept as a signed 16-bit value.
  LPARAM pos = MAKELPARAM((WORD)(SHORT)(x - r.left), (WORD)(SHORT)(y - r.top));
  return zar_post(target, conTouchMsg[action], keys, pos, x, y) ? target : 0;
}

HWND zar_input_key(UINT vk, BOOL down) {
  zar_timing_input();
  HWND target = 0;
  {
    ZarLock s;
    if (!s) return 0;
    zar_reclaim_dead(s.get());
    ZarProcEntry* p = zar_proc_find(s.get(), s->foreground_pid);
    // Keys go to the focus window of the foreground process, or to its last_top window when the
    // focus is unset or gone.
    if (p && zar_win_find(s.get(), p->focus)) target = p->focus;
    else if (p && zar_win_find(s.get(), p->last_top)) target = p->last_top;
  }
  if (!target) return 0;
  // Both flags carry a repeat count of 1; a release also sets bits 30 and 31, for a key that was
  // down and is now going up.
  LPARAM flags = down ? 1 : (LPARAM)0xC0000001u;
  return zar_post(target, down ? WM_KEYDOWN : WM_KEYUP, vk, flags, 0, 0) ? target : 0;
}

void zar_clock_advance(DWORD ms) {
  ZarState* s = zar_state();
  if (!s) return;
  // The skew is added before the wake-up, so a waiter that reads the clock on waking sees the new
  // time.
  __atomic_add_fetch(&s->clock_skew, (int64_t)ms, __ATOMIC_RELEASE);
  zar_wake_all();
}

int zar_dump_windows(FILE* out) {
  // Entries and rectangles are copied under the lock and printed after it, so a slow output does
  // not hold up other users of the state.
  std::vector<std::pair<uint64_t, ZarWinEntry>> all;
  std::vector<RECT> rects;
  {
    ZarLock s;
    if (!s) return -1;
    zar_reclaim_dead(s.get());
    for (auto& w : s->wins)
      if (w.hwnd) all.push_back({zar_stack_key(w), w});
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [k, w] : all) rects.push_back(zar_screen_rect(s.get(), &w));
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const ZarWinEntry& w = all[i].second;
    const RECT& r = rects[i];
    fprintf(out, "%08x pid=%d parent=%08x layer=%d %s%s style=%08x ex=%08x (%d,%d)-(%d,%d) id=%d class=\"%s\" title=\"%s\"\n",
            w.hwnd, w.pid, w.parent, w.layer, (w.style & WS_VISIBLE) ? "visible" : "hidden",
            (w.exstyle & WS_EX_TOPMOST) ? " topmost" : "", w.style, w.exstyle, r.left, r.top, r.right, r.bottom, w.id,
            zar_utf16_to_8(w.cls, zar_wlen(w.cls)).c_str(), zar_utf16_to_8(w.title, zar_wlen(w.title)).c_str());
  }
  return (int)all.size();
}
