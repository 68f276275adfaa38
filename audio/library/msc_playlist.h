// The play list: the tracks the music player plays one after another, numbered from 1, one
// current track, and the next track by play mode. One process-wide instance, used from the
// window thread only (the thread that called MSC_Playlist_Init; debug builds assert it).
#pragma once

#include <cstdint>

#include "sys/dlist.h"

enum : int32_t {
  MSC_PLAYMODE_ONCE = 0,
  MSC_PLAYMODE_REPEAT_ONE = 1,
  MSC_PLAYMODE_IN_ORDER = 2,
  MSC_PLAYMODE_REPEAT_ALL = 3,
  MSC_PLAYMODE_RANDOM = 4,
};

inline constexpr int conPlaylistNameUnits = 256;  // with the terminator
inline constexpr int conPlaylistPathUnits = 258;

// One track: the display name (the path's file-name part) and the whole virtual path.
struct MSC_Playlist_Entry {
  char16_t name[conPlaylistNameUnits];
  char16_t path[conPlaylistPathUnits];
};
static_assert(sizeof(MSC_Playlist_Entry) == 1028);

struct MSC_Playlist_Info {
  int32_t mode;
  int32_t total;
  int32_t current_num;  // 1-based, 1 also for an empty list
  DListElmt* current;   // null while the list is empty
  DList list;           // of MSC_Playlist_Entry, destroyed with free
};

void MSC_Playlist_Init(int32_t mode);
void MSC_Playlist_Reset(int32_t mode);
void MSC_Playlist_Deinit();
// Appends a track; 0, or -1 when there is no memory or the path does not fit an entry (a path
// is never cut: a cut path names another file). A longer display name is cut.
int32_t MSC_Playlist_Insert_Contentslist(const char16_t* path, const char16_t* name);
void MSC_Playlist_Set_Mode(int32_t mode);
int32_t MSC_Playlist_Get_Mode();
void MSC_Playlist_Change_Mode(int32_t mode);
int32_t MSC_Playlist_Get_TotalNum();
int32_t MSC_Playlist_Get_CurrentNum();
int32_t MSC_Playlist_Get_CurrentTrack_Index();
MSC_Playlist_Entry* MSC_Playlist_Get_CurrentTrack();
// number (1-based), or -1 with no change outside 1..total.
int32_t MSC_Playlist_Set_CurrentTrack(int32_t number);
// The path of the track at a 1-based position (below 2: the first); null above total or for an
// empty list.
const char16_t* MSC_Playlist_Get_PathFromIndex(int32_t number);
int32_t MSC_Playlist_NextTrack();
int32_t MSC_Playlist_PrevTrack();
int32_t MSC_Playlist_PlayDone();
int32_t MSC_Playlist_RandomTrack();
// The header, for the play-list dialog's walk along the entries.
const MSC_Playlist_Info* MSC_Playlist_Get_Info();
// Seeds the random draw (done once by MSC_Playlist_Init with the time); tests give a seed.
void MSC_Playlist_Seed(unsigned seed);
