// The play list over the media framework's double-linked list.
#include "msc_playlist.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "consel_string.h"
#include "soc_log.h"

namespace {

// Holds the tracks in a double-linked list together with a current element and its 1-based number.
// Init or Reset starts an empty list, Insert_Contentslist appends entries, and the Next, Prev,
// PlayDone and Random calls then move the current track according to the mode. Movement goes
// through take, which sets element and number together; the walks and end tests rely on the two
// agreeing.
MSC_Playlist_Info g_playlist;
// Set by MSC_Playlist_Init. Until then it equals no running thread's id, so owner_check asserts.
std::thread::id g_owner;  // the window thread

void owner_check() { assert(std::this_thread::get_id() == g_owner && "the play list belongs to the window thread"); }

MSC_Playlist_Entry* entry_of(DListElmt* e) { return static_cast<MSC_Playlist_Entry*>(e->data); }

void take(DListElmt* e, int32_t number) {
  g_playlist.current = e;
  g_playlist.current_num = number;
}

// Forgets the list without freeing it, so a filled list has to go through dlist_destroy first, as
// in Reset and Deinit. Entries come from calloc, which is why free is the list's destroy function.
void clear(int32_t mode) {
  memset(&g_playlist, 0, sizeof g_playlist);
  g_playlist.current_num = 1;
  g_playlist.mode = mode;
  dlist_init(&g_playlist.list, free);
}

bool empty() { return g_playlist.list.size == 0 || !g_playlist.current; }

// One track on; after the last the first when wrap is set. 0, or -1 at the end without wrap.
int32_t forward(bool wrap) {
  if (g_playlist.current_num < g_playlist.total)
    take(g_playlist.current->next, g_playlist.current_num + 1);
  else if (wrap)
    take(g_playlist.list.head, 1);
  else
    return -1;
  return 0;
}

}  // namespace

void MSC_Playlist_Init(int32_t mode) {
  g_owner = std::this_thread::get_id();
  clear(mode);
  MSC_Playlist_Seed((unsigned)time(nullptr));
}

void MSC_Playlist_Reset(int32_t mode) {
  owner_check();
  dlist_destroy(&g_playlist.list);
  clear(mode);
}

void MSC_Playlist_Deinit() {
  owner_check();
  dlist_destroy(&g_playlist.list);
  // The mode is passed by value before clear wipes the structure, so it survives.
  clear(g_playlist.mode);
}

int32_t MSC_Playlist_Insert_Contentslist(const char16_t* path, const char16_t* name) {
  owner_check();
  // The limit counts the terminator: 257 units fit, 258 are refused.
  if (!path || consel_uni_strlen(path) / 2 >= conPlaylistPathUnits) {
    soc_log_error(":%d: path too long\n", 446);
    return -1;
  }
  auto* entry = static_cast<MSC_Playlist_Entry*>(calloc(1, sizeof(MSC_Playlist_Entry)));
  if (!entry) {
    soc_log_error(":%d: memory allocation error\n", 446);
    return -1;
  }
  consel_uni_strlcpy(entry->path, sizeof entry->path, path);
  consel_uni_strlcpy(entry->name, sizeof entry->name, name);
  if (dlist_insert_nextelmt(&g_playlist.list, g_playlist.list.tail, entry) != 0) {
    // The list did not take the entry, so it is still owned here.
    free(entry);
    return -1;
  }
  g_playlist.total = g_playlist.list.size;
  // The head becomes current at every insertion, the number untouched: every filler resets first.
  assert(g_playlist.total > 1 || g_playlist.current_num == 1);
  g_playlist.current = g_playlist.list.head;
  return 0;
}

void MSC_Playlist_Set_Mode(int32_t mode) {
  owner_check();
  g_playlist.mode = mode;
}

int32_t MSC_Playlist_Get_Mode() { return g_playlist.mode; }

void MSC_Playlist_Change_Mode(int32_t) {}

int32_t MSC_Playlist_Get_TotalNum() { return g_playlist.total; }

int32_t MSC_Playlist_Get_CurrentNum() { return g_playlist.current_num; }

int32_t MSC_Playlist_Get_CurrentTrack_Index() { return g_playlist.current_num; }

MSC_Playlist_Entry* MSC_Playlist_Get_CurrentTrack() {
  owner_check();
  return empty() ? nullptr : entry_of(g_playlist.current);
}

// Walks from the current track, not from the head, and just one of the two loops runs: from 5 to 3
// the second goes back two elements.
int32_t MSC_Playlist_Set_CurrentTrack(int32_t number) {
  owner_check();
  if (empty() || number < 1 || number > g_playlist.total) return -1;
  DListElmt* e = g_playlist.current;
  for (int32_t n = g_playlist.current_num; n < number; ++n) e = e->next;
  for (int32_t n = g_playlist.current_num; n > number; --n) e = e->prev;
  take(e, number);
  return number;
}

const char16_t* MSC_Playlist_Get_PathFromIndex(int32_t number) {
  owner_check();
  if (g_playlist.list.size == 0 || number > g_playlist.total) return nullptr;
  DListElmt* e = g_playlist.list.head;
  for (int32_t n = 1; n < number; ++n) e = e->next;
  return entry_of(e)->path;
}

// A skip asked for by hand moves on and wraps in the four ordered modes, ONCE and REPEAT_ONE
// included; PlayDone is where those modes differ. An unknown mode returns 0 without moving.
int32_t MSC_Playlist_NextTrack() {
  owner_check();
  if (empty()) return -1;
  switch (g_playlist.mode) {
    case MSC_PLAYMODE_ONCE:
    case MSC_PLAYMODE_REPEAT_ONE:
    case MSC_PLAYMODE_IN_ORDER:
    case MSC_PLAYMODE_REPEAT_ALL: return forward(true);
    case MSC_PLAYMODE_RANDOM: return MSC_Playlist_RandomTrack();
    default: return 0;
  }
}

// On the first track IN_ORDER stays there, while ONCE and both repeat modes go to the last.
int32_t MSC_Playlist_PrevTrack() {
  owner_check();
  if (empty()) return -1;
  switch (g_playlist.mode) {
    case MSC_PLAYMODE_ONCE:
    case MSC_PLAYMODE_REPEAT_ONE:
    case MSC_PLAYMODE_REPEAT_ALL:
    case MSC_PLAYMODE_IN_ORDER:
      if (g_playlist.current_num > 1)
        take(g_playlist.current->prev, g_playlist.current_num - 1);
      else if (g_playlist.mode == MSC_PLAYMODE_IN_ORDER)
        take(g_playlist.list.head, 1);  // no wrap
      else
        take(g_playlist.list.tail, g_playlist.total);
      return 0;
    case MSC_PLAYMODE_RANDOM: return MSC_Playlist_RandomTrack();
    default: return 0;
  }
}

// Called when a track has ended: 0 means play the current track, -1 means stop. REPEAT_ONE returns
// 0 without moving, and IN_ORDER at the end returns -1 with the last track still current.
int32_t MSC_Playlist_PlayDone() {
  owner_check();
  if (empty()) return -1;
  switch (g_playlist.mode) {
    case MSC_PLAYMODE_ONCE: return -1;
    case MSC_PLAYMODE_REPEAT_ONE: return 0;
    case MSC_PLAYMODE_IN_ORDER:
    case MSC_PLAYMODE_REPEAT_ALL: return forward(g_playlist.mode == MSC_PLAYMODE_REPEAT_ALL);
    case MSC_PLAYMODE_RANDOM: return MSC_Playlist_RandomTrack();
    default: return 0;
  }
}

// The empty test also keeps the remainder from dividing by zero. A draw of 3 takes three steps
// from the head and becomes track number 4.
int32_t MSC_Playlist_RandomTrack() {
  owner_check();
  if (empty()) return -1;
  int32_t r = rand() % g_playlist.total;  // repeats allowed
  DListElmt* e = g_playlist.list.head;
  for (int32_t n = 0; n < r; ++n) e = e->next;
  take(e, r + 1);
  return 0;
}

// Points at the live state, so later insertions and moves show through it.
const MSC_Playlist_Info* MSC_Playlist_Get_Info() { return &g_playlist; }

void MSC_Playlist_Seed(unsigned seed) { srand(seed); }
