// The console's play list.
#include "soc_playlist.h"
#include "soc_playlist_lock.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soc_extension.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

namespace {

constexpr int conExtMax = 15;

// Null until SOC_Common_UI_Playlist_Init and again after Deinit; the public functions that use its
// contents test it first, and the helpers here rely on that.
soc_playlist_info* g_list;
bool g_seeded;

void item_free(void* data) { SOC_free(data); }

soc_playlist_item* item_of(DListElmt* e) { return e ? static_cast<soc_playlist_item*>(e->data) : nullptr; }

// A linear search by stored index, not by counting nodes; append and remove_node keep the indexes
// at 1..size without gaps.
DListElmt* node_at(int index) {
  for (DListElmt* e = g_list->list.head; e; e = e->next)
    if (item_of(e)->index == index) return e;
  return nullptr;
}

// Keeps the node and its index in step. A null node stands for an empty list and sets the index to
// 1, the same value as after Init.
void make_current(DListElmt* e) {
  g_list->current_node = e;
  g_list->current = e ? item_of(e)->index : 1;
}

// The text from the last "." of name, upper-cased and cut to 15 characters ("" without one).
void upper_extension(const char* name, char (&out)[conExtMax + 1]) {
  out[0] = '\0';
  const char* dot = strrchr(name, '.');
  if (!dot) return;
  char cut[conExtMax + 1];
  // snprintf cuts and terminates; "clip.mkv" gives ".mkv" here and ".MKV" in out, so a table row
  // must carry its dot to match.
  snprintf(cut, sizeof cut, "%s", dot);
  SOC_Common_UI_String_Upper(cut, out);
}

template <size_t N>
bool by_table(const soc_extension (&table)[N], const char* name) {
  char ext[conExtMax + 1];
  upper_extension(name, ext);
  for (const soc_extension& row : table)
    if (strcmp(ext, row.upper) == 0) return true;
  return false;
}

// The single-file rule: the text from the last "." contains a row's lower or upper form.
template <size_t N>
bool by_contains(const soc_extension (&table)[N], const char* name) {
  // The text is compared as it stands, so ".Mkv" meets neither ".mkv" nor ".MKV", while ".mkv2"
  // contains ".mkv" and passes.
  const char* dot = strrchr(name, '.');
  if (!dot) return false;
  for (const soc_extension& row : table)
    if (strstr(dot, row.lower) || strstr(dot, row.upper)) return true;
  return false;
}

// The lists' file kinds: videos (4) and pictures (5).
bool kind_by_table(int kind, const char* name) {
  return kind == SOC_MEDIA_VIDEO ? by_table(common_extension_video, name)
                                 : kind == SOC_MEDIA_PHOTO && by_table(common_extension_photo, name);
}
bool kind_by_contains(int kind, const char* name) {
  return kind == SOC_MEDIA_VIDEO ? by_contains(common_extension_video, name)
                                 : kind == SOC_MEDIA_PHOTO && by_contains(common_extension_photo, name);
}

// Appends an item: 1 added, 0 when the path does not fit, -1 without memory.
int append(const char* name, const char* path, int32_t folder_number) {
  // A path is refused rather than cut, since a cut one would name another file; the 0 is no error
  // to the callers, who test for below 0. The name is cut to fit.
  if (strlen(path) >= sizeof(soc_playlist_item::path)) return 0;
  auto* item = static_cast<soc_playlist_item*>(SOC_calloc(1, sizeof(soc_playlist_item)));
  if (!item) {
    soc_log_info(":%s:%d: memory allocation error\n", __func__, __LINE__);
    return -1;
  }
  snprintf(item->name, sizeof item->name, "%s", name);
  snprintf(item->path, sizeof item->path, "%s", path);
  item->folder_number = folder_number;
  item->index = g_list->next_index;
  if (dlist_insert_nextelmt(&g_list->list, g_list->list.tail, item) != 0) {
    SOC_free(item);
    return -1;
  }
  // The counters move only after the insert succeeded, so a failure leaves no gap in the indexes.
  ++g_list->next_index;
  ++g_list->count;
  return 1;
}

// Ends both ways of adding: publishes the length and makes the head current, even if another item
// was current before. The result is the length of the whole list, not the number just added.
int finish_add() {
  g_list->total = g_list->count;
  if (g_list->count == 0) {
    soc_log_info("add contents empty\n");
    return 0;
  }
  make_current(g_list->list.head);
  return g_list->count;
}

// Unlinks and frees one item, renumbering the rest; the head becomes current when the
// current item went.
int remove_node(DListElmt* e) {
  bool was_current = e == g_list->current_node;
  void* data = nullptr;
  if (dlist_remove_elmt(&g_list->list, e, &data) != 0) return -1;
  auto* item = static_cast<soc_playlist_item*>(data);
  // Needs the item's old index, so it runs before the free. Deleting item 2 of 4 turns 3 into 2
  // and 4 into 3, and next_index goes from 5 to 4.
  SOC_Common_UI_Playlist_Reorder(&g_list->list, item);
  SOC_free(item);
  --g_list->count;
  --g_list->next_index;
  // A current item that stays keeps its node but may have a new index, so that is read again.
  if (was_current) make_current(g_list->list.head);
  else if (g_list->current_node) g_list->current = item_of(g_list->current_node)->index;
  return 0;
}

int random_index() {
  if (!g_seeded) {
    srand((unsigned)time(nullptr));
    g_seeded = true;
  }
  // Four items give rand() % 4 + 1, which is 1 to 4; the size must not be 0, which the caller
  // checks.
  return rand() % g_list->list.size + 1;
}

}  // namespace

soc_playlist_info* SOC_Common_UI_Playlist_Get_Info() { return g_list; }

// Starts from an empty list even when one exists. deleted_index starts at -1, so Del looks for
// index 0 and finds nothing until it is set.
int SOC_Common_UI_Playlist_Init() {
  SOC_Common_UI_Playlist_Deinit();
  g_list = static_cast<soc_playlist_info*>(SOC_calloc(1, sizeof(soc_playlist_info)));
  if (!g_list) return -1;
  *g_list = soc_playlist_info{1, 0, 1, SOC_REPEAT_ALL, 0, 0, -1, -1, nullptr, {}};
  dlist_init(&g_list->list, item_free);
  return 0;
}

void SOC_Common_UI_Playlist_Deinit() {
  if (!g_list) return;
  dlist_destroy(&g_list->list);
  SOC_free(g_list);
  g_list = nullptr;
}

int SOC_Common_UI_Playlist_Add(int kind) {
  if (!g_list) return -1;
  soc_filebrws_info* brws = SOC_Common_UI_Filebrowser_Get_Info();
  // With no browser record or another kind nothing is added, but finish_add still runs on the list
  // as it is.
  if (brws && (kind == SOC_MEDIA_VIDEO || kind == SOC_MEDIA_PHOTO)) {
    for (DListElmt* e = brws->files.head; e; e = e->next) {
      auto* entry = static_cast<soc_scan_entry*>(e->data);
      if (!strchr(entry->name, '.') || !kind_by_table(kind, entry->name)) continue;
      int r = append(entry->name, entry->path, entry->folder_number);
      if (r < 0) return -1;
    }
  }
  return finish_add();
}

int SOC_Common_UI_Playlist_Add_File(const char* path, int kind) {
  soc_log_info("__%d__ %s\n", __LINE__, __func__);
  if (!g_list || !path) return -1;
  if (kind == SOC_MEDIA_VIDEO || kind == SOC_MEDIA_PHOTO) {
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (kind_by_contains(kind, name) && append(name, path, 0) < 0) return -1;
  }
  return finish_add();
}

// Removes the first item with exactly this path and then makes the head current, whichever item
// was current before.
int SOC_Common_UI_Playlist_Del_File(const char* path) {
  if (!g_list || !path) return -1;
  for (DListElmt* e = g_list->list.head; e; e = e->next) {
    if (strcmp(item_of(e)->path, path) != 0) continue;
    if (remove_node(e) != 0) return -1;
    g_list->total = g_list->count;
    if (g_list->count > 0) make_current(g_list->list.head);
    return 0;
  }
  return -1;
}

int SOC_Common_UI_Playlist_Del() {
  if (!g_list) return -1;
  // A deleted_index of 2 removes item 3.
  DListElmt* e = node_at(g_list->deleted_index + 1);
  if (!e || remove_node(e) != 0) return -1;
  g_list->total = g_list->count;
  if (g_list->count > 0) make_current(g_list->list.head);
  return 0;
}

int SOC_Common_UI_Playlist_Update(int folder_number) {
  if (!g_list) return SOC_PLAYLIST_EMPTY;
  int removed = 0;
  for (DListElmt* e = g_list->list.head; e;) {
    // Read first, because remove_node takes e off the list and frees its item.
    DListElmt* next = e->next;
    if (item_of(e)->folder_number == folder_number) {
      if (remove_node(e) != 0) {
        soc_log_info("check exception\n");
        return 0;
      }
      removed = 1;
    }
    e = next;
  }
  g_list->total = g_list->count;
  if (g_list->count == 0) {
    make_current(nullptr);
    return SOC_PLAYLIST_EMPTY;
  }
  return removed;
}

// Unlike Init this keeps the record and its repeat mode.
int SOC_Common_UI_Playlist_Del_All() {
  if (!g_list) return -1;
  dlist_destroy(&g_list->list);
  dlist_init(&g_list->list, item_free);
  g_list->next_index = 1;
  g_list->current = 1;
  g_list->count = 0;
  g_list->deleted_index = g_list->reserved1 = -1;
  g_list->total = 0;
  g_list->current_node = nullptr;
  return 0;
}

void SOC_Common_UI_Playlist_Reorder(DList* list, const soc_playlist_item* removed) {
  if (!list || !removed) return;
  // The removed item is already unlinked when remove_node calls this, so size counts what is left;
  // a single survivor can only be 1.
  if (list->size == 1) {
    item_of(list->head)->index = 1;
    return;
  }
  for (DListElmt* e = list->head; e; e = e->next)
    if (item_of(e)->index > removed->index) --item_of(e)->index;
}

int SOC_Common_UI_Playlist_Set_Current_Track(int index) {
  if (!g_list || index < 1 || index > g_list->list.size) return -1;
  DListElmt* e = node_at(index);
  if (!e) return -1;
  make_current(e);
  return 0;
}

soc_playlist_item* SOC_Common_UI_Playlist_Get_Current_Track() {
  return g_list && g_list->list.size > 0 ? item_of(g_list->current_node) : nullptr;
}

int SOC_Common_UI_Playlist_Get_Current_Track_Index() {
  soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
  return item ? item->index : 0;
}

// Reads the live list size and stores nothing, while Get_Total_Track gives the published total,
// which Set_Total_Track can change.
int SOC_Common_UI_Playlist_Update_Total_Track() { return g_list ? g_list->list.size : 0; }
int SOC_Common_UI_Playlist_Get_Total_Track() { return g_list ? g_list->total : 0; }
void SOC_Common_UI_Playlist_Set_Total_Track(int total) {
  if (g_list) g_list->total = total;
}
int SOC_Common_UI_Playlist_Get_Repeat_Mode() { return g_list ? g_list->repeat_mode : SOC_REPEAT_NONE; }
void SOC_Common_UI_Playlist_Set_Repeat_Mode(int mode) {
  if (g_list) g_list->repeat_mode = mode;
}

int SOC_Common_UI_Playlist_Set_Next_Track() {
  if (!g_list || g_list->list.size == 0 || !g_list->current_node) return 0;
  if (g_list->repeat_mode == SOC_REPEAT_RANDOM) return SOC_Common_UI_Playlist_Set_Random_Track();
  if (g_list->repeat_mode == SOC_REPEAT_ONE) return 0;
  if (g_list->current_node->next) {
    make_current(g_list->current_node->next);
    return 0;
  }
  // From the last of three items, repeat-all goes to 1; without repeat the call returns -1 and 3
  // stays current.
  if (g_list->repeat_mode == SOC_REPEAT_ALL) {
    make_current(g_list->list.head);
    return 0;
  }
  return -1;
}

// Unlike the step forward, a call at the head without repeat-all returns 0, and the head stays
// current.
int SOC_Common_UI_Playlist_Set_Prev_Track() {
  if (!g_list || g_list->list.size == 0 || !g_list->current_node) return 0;
  if (g_list->repeat_mode == SOC_REPEAT_RANDOM) return SOC_Common_UI_Playlist_Set_Random_Track();
  if (g_list->repeat_mode == SOC_REPEAT_ONE) return 0;
  if (g_list->current_node->prev) {
    make_current(g_list->current_node->prev);
  } else if (g_list->repeat_mode == SOC_REPEAT_ALL) {
    make_current(g_list->list.tail);
  }
  return 0;
}

int SOC_Common_UI_Playlist_Set_Random_Track() {
  if (!g_list || g_list->list.size == 0) return 0;
  return SOC_Common_UI_Playlist_Set_Current_Track(random_index());
}

int SOC_Common_UI_Playlist_Get_Fullpath() {
  soc_log_info("__%d__ %s\n", __LINE__, __func__);
  return 0;
}

int SOC_Common_UI_Playlist_Reset() { return 0; }

// A function-local static is built on first use, so the lock is ready whatever the order of
// start-up. It is not recursive: a thread holding it must not take it again.
std::mutex& SOC_Common_UI_Playlist_Mutex() {
  static std::mutex lock;
  return lock;
}
