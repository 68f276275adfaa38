// The console's play list of video files. Not locked: callers hold their own lock around
// each operation.
#pragma once

#include <cstdint>

#include "soc_filebrws.h"

enum : int32_t { SOC_REPEAT_NONE = 0, SOC_REPEAT_ONE = 1, SOC_REPEAT_ALL = 2, SOC_REPEAT_RANDOM = 3 };

inline constexpr int32_t SOC_PLAYLIST_EMPTY = 0x10000007;

struct soc_playlist_item {
  char name[conSocBrwsName];
  char path[conSocBrwsPath];
  int32_t index;  // 1-based position
  int32_t folder_number;
  int32_t flag;
};
static_assert(sizeof(soc_playlist_item) == 1548);

struct soc_playlist_info {
  int32_t next_index;  // the index the next item gets
  int32_t total;       // the published length
  int32_t current;     // 1-based
  int32_t repeat_mode;
  int32_t count;
  int32_t reserved0;
  int32_t deleted_index;  // Del removes the item with this index + 1
  int32_t reserved1;
  DListElmt* current_node;
  DList list;
};

soc_playlist_info* SOC_Common_UI_Playlist_Get_Info();
// 0, or -1 without memory.
int SOC_Common_UI_Playlist_Init();
void SOC_Common_UI_Playlist_Deinit();
// Adds the video files of the file-browser file list: the number of items, 0 when none
// ("add contents empty"), -1 without memory.
int SOC_Common_UI_Playlist_Add(int kind);
// Adds one file (one item even when several extensions match); as Add.
int SOC_Common_UI_Playlist_Add_File(const char* path, int kind);
// Removes the item with that path: 0, or -1 when none has it.
int SOC_Common_UI_Playlist_Del_File(const char* path);
int SOC_Common_UI_Playlist_Del();
// Removes the items of a folder: SOC_PLAYLIST_EMPTY when the list is then empty, else
// whether an item was removed.
int SOC_Common_UI_Playlist_Update(int folder_number);
int SOC_Common_UI_Playlist_Del_All();
void SOC_Common_UI_Playlist_Reorder(DList* list, const soc_playlist_item* removed);
// Makes item index current: 0, or -1 (current unchanged) outside 1..count.
int SOC_Common_UI_Playlist_Set_Current_Track(int index);
soc_playlist_item* SOC_Common_UI_Playlist_Get_Current_Track();
int SOC_Common_UI_Playlist_Get_Current_Track_Index();
int SOC_Common_UI_Playlist_Update_Total_Track();
int SOC_Common_UI_Playlist_Get_Total_Track();
void SOC_Common_UI_Playlist_Set_Total_Track(int total);
int SOC_Common_UI_Playlist_Get_Repeat_Mode();
void SOC_Common_UI_Playlist_Set_Repeat_Mode(int mode);
// Steps by the repeat mode: 0, or -1 at the last item without repeat (it stays current).
int SOC_Common_UI_Playlist_Set_Next_Track();
int SOC_Common_UI_Playlist_Set_Prev_Track();
int SOC_Common_UI_Playlist_Set_Random_Track();
int SOC_Common_UI_Playlist_Get_Fullpath();
int SOC_Common_UI_Playlist_Reset();
