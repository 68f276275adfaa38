// The play list: one per process, used from the window thread.
#include <mutex>
#include <string>
#include <vector>

#include "zarnof/zarnof_playlist.h"

namespace {

// Keeps an ordered list of paths with one current position and a repeat mode. The public calls
// take g_list_mutex and then use the helpers: near_index works out a position, move makes it
// current, and give hands out its path. The returned pointer leads into the list itself, so it
// must be used before the list is next added to, deleted from or reset; a caller that needs the
// path longer passes a buffer.
struct ZarListEntry {
  std::u16string path;
  int status_count = 0;
};

struct ZarPlayList {
  std::vector<ZarListEntry> entries;
  // Is -1 when no entry is current, which can also be so while entries remain, after the last one
  // in order was deleted.
  int current = -1;
  int repeat = PLAYER_LIST_REPEAT_NONE;
};

// Guards g_list. The helpers below expect it held and must not lock it themselves, as a std::mutex
// cannot be taken twice by one thread.
std::mutex g_list_mutex;
ZarPlayList g_list;

// A buffer must hold MAX_PATH characters, so the longest path copied has MAX_PATH - 1. A path too
// long for it is still returned in full through the pointer. A bad index returns null and leaves
// the buffer untouched.
LPCWSTR give(int index, LPWSTR buffer) {
  if (index < 0 || index >= (int)g_list.entries.size()) return nullptr;
  const std::u16string& path = g_list.entries[index].path;
  if (buffer) {
    // Never a cut path (it would name another file): one that does not fit leaves "".
    size_t n = path.size() < (size_t)MAX_PATH ? path.size() : 0;
    path.copy(buffer, n);
    buffer[n] = 0;
  }
  return path.c_str();
}

// The index distance entries from the current one, -1 when it lies outside without wrap.
int near_index(int distance, bool wrap) {
  int n = (int)g_list.entries.size();
  if (g_list.current < 0 || n == 0) return -1;
  int at = g_list.current + distance;
  // The remainder of a negative number is negative in C++, so n is added before the second one.
  // With three entries, going -1 from index 0 gives -1, then 2.
  if (wrap) return ((at % n) + n) % n;
  return at >= 0 && at < n ? at : -1;
}

LPCWSTR move(LPWSTR buffer, int distance, bool wrap) {
  int at = near_index(distance, wrap);
  // At an end without wrap the current entry stays as it was, so a failed step loses no position.
  if (at < 0) return nullptr;
  g_list.current = at;
  return give(at, buffer);
}

ZarListEntry* current_entry() {
  return g_list.current >= 0 && g_list.current < (int)g_list.entries.size() ? &g_list.entries[g_list.current]
                                                                            : nullptr;
}

}  // namespace

BOOL player_list_init() {
  std::lock_guard lock(g_list_mutex);
  g_list = ZarPlayList{};
  return TRUE;
}

BOOL player_list_destroy() {
  std::lock_guard lock(g_list_mutex);
  g_list = ZarPlayList{};
  return TRUE;
}

BOOL player_list_add(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  std::lock_guard lock(g_list_mutex);
  g_list.entries.push_back({std::u16string(path), 0});
  // Makes the first path added current, so a new list can be played without setting an index.
  if (g_list.current < 0) g_list.current = 0;
  return TRUE;
}

int player_list_get_count() {
  std::lock_guard lock(g_list_mutex);
  return (int)g_list.entries.size();
}

BOOL player_list_set_current_index(int index) {
  std::lock_guard lock(g_list_mutex);
  if (index < 0 || index >= (int)g_list.entries.size()) return FALSE;
  g_list.current = index;
  return TRUE;
}

int player_list_get_current_index() {
  std::lock_guard lock(g_list_mutex);
  return g_list.current;
}

BOOL player_list_set_repeat(int mode) {
  // Relies on the repeat modes being numbered without gaps from NONE up to ALL.
  if (mode < PLAYER_LIST_REPEAT_NONE || mode > PLAYER_LIST_REPEAT_ALL) return FALSE;
  std::lock_guard lock(g_list_mutex);
  g_list.repeat = mode;
  return TRUE;
}

int player_list_get_repeat() {
  std::lock_guard lock(g_list_mutex);
  return g_list.repeat;
}

LPCWSTR player_list_get_current(LPWSTR buffer) {
  std::lock_guard lock(g_list_mutex);
  return give(g_list.current, buffer);
}

LPCWSTR player_list_next(LPWSTR buffer, BOOL wrap) {
  std::lock_guard lock(g_list_mutex);
  return move(buffer, 1, wrap);
}

LPCWSTR player_list_prev(LPWSTR buffer, BOOL wrap) {
  std::lock_guard lock(g_list_mutex);
  return move(buffer, -1, wrap);
}

LPCWSTR player_list_near(LPWSTR buffer, int distance, BOOL wrap) {
  std::lock_guard lock(g_list_mutex);
  // Only looks: unlike next and prev, it leaves the current entry alone.
  return give(near_index(distance, wrap), buffer);
}

LPCWSTR player_list_modified_next(LPWSTR buffer) {
  std::lock_guard lock(g_list_mutex);
  // Repeating one entry returns the same path again without moving. Repeating all goes from the
  // last entry to the first, and otherwise the end of the list gives null.
  switch (g_list.repeat) {
    case PLAYER_LIST_REPEAT_ONE: return give(g_list.current, buffer);
    case PLAYER_LIST_REPEAT_ALL: return move(buffer, 1, true);
    default: return move(buffer, 1, false);
  }
}

BOOL player_list_del() {
  std::lock_guard lock(g_list_mutex);
  if (!current_entry()) return FALSE;
  // With three entries and index 1 current, the old entry 2 becomes entry 1 and so the current
  // one.
  g_list.entries.erase(g_list.entries.begin() + g_list.current);
  // The next entry slides into the current index; after the last there is none.
  if (g_list.current >= (int)g_list.entries.size()) g_list.current = -1;
  return TRUE;
}

int player_list_get_current_item_status_count() {
  std::lock_guard lock(g_list_mutex);
  ZarListEntry* e = current_entry();
  // Zero stands both for no current entry and for a count never set.
  return e ? e->status_count : 0;
}

BOOL player_list_set_current_item_status_count(int count) {
  std::lock_guard lock(g_list_mutex);
  ZarListEntry* e = current_entry();
  if (!e) return FALSE;
  e->status_count = count;
  return TRUE;
}
