// The video UI layer's play-list editing: the console's file browser collects a folder's
// files, the play list takes the video files among them.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "soc_filebrws.h"
#include "soc_playlist.h"
#include "soc_playlist_lock.h"
#include "soc_ui_video_dec.h"
#include "soc_video_dec_cmd.h"
#include "soc_video_dec_process.h"
#include "sys/soc_string.h"

namespace {

constexpr const char* conVideoFolders[] = {"/nand1/video/", "/nand2/video/"};
enum : int32_t { conIsFolder = 1, conIsFile = 2 };

// The browser's lists emptied, then the folder's files collected: how many.
int collect(const char* folder) {
  SOC_Common_UI_Filebrowser_List_Init();
  SOC_Common_UI_Filebrowser_Get_Filelist(folder, SOC_MEDIA_VIDEO);
  const soc_filebrws_info* b = SOC_Common_UI_Filebrowser_Get_Info();
  return b ? b->files.size : 0;
}

void clear_current() {
  SOC_UI_Video_Dec_Set_Path("");
  SOC_UI_Video_Dec_Set_Name("");
  SOC_UI_Video_Dec_Set_Track_Index(0);
}

// Path, index and name of the play list's current item (held by the caller's lock).
void take_current() {
  const soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
  if (!item) {
    clear_current();
    return;
  }
  SOC_UI_Video_Dec_Set_Path(item->path);
  SOC_UI_Video_Dec_Set_Name(item->name);
  SOC_UI_Video_Dec_Set_Track_Index(item->index);
}

// After an add: the total, and the record's item current again (or the list's current one).
void after_add() {
  soc_playlist_hold hold;
  SOC_UI_Video_Dec_Set_Total_Track(SOC_Common_UI_Playlist_Update_Total_Track());
  const int32_t index = SOC_UI_Video_Dec_Get_Track_Index();
  if (index > 0 && SOC_Common_UI_Playlist_Set_Current_Track(index) == 0) return;
  take_current();
}

// Adds a folder's video files or one file; false when a folder had none.
bool add(const char* path, int32_t kind, const char* refused) {
  if (kind == conIsFolder) {
    if (collect(path) == 0) {
      printf(refused, path);
      return false;
    }
    SOC_UI_Video_Dec_Set_Playlist_Path(path);
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Add(SOC_MEDIA_VIDEO);
  } else {
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Add_File(path, SOC_MEDIA_VIDEO);
  }
  return true;
}

}  // namespace

int32_t SOC_UI_Video_Dec_Is_Path(const char* path) {
  const size_t n = strlen(path);
  if (n > 0 && path[n - 1] != '/' && strchr(path, '.')) {
    if (SOC_Stat(path) == 0) return conIsFile;
    SOC_UI_Video_Dec_Error_Message(SOC_VIDEO_ERR_FILE);
    return SOC_VIDEO_ERR_FILE;
  }
  if (DIR* d = opendir(path)) {
    closedir(d);
    return conIsFolder;
  }
  SOC_UI_Video_Dec_Error_Message(SOC_VIDEO_ERR_FOLDER);
  return SOC_VIDEO_ERR_FOLDER;
}

void SOC_UI_Video_Dec_Add_Playlist(const char* path) {
  const int32_t kind = SOC_UI_Video_Dec_Is_Path(path);
  if (kind != conIsFolder && kind != conIsFile) {
    printf("Error : Video Add playlist failed\n");
    return;
  }
  SOC_UI_Video_Dec_Stop();
  add(path, kind, "Faile Add playlist : (%s) path has not conform video playlist \n");
  after_add();
}

void SOC_UI_Video_Dec_Change_Playlist(const char* path) {
  const int32_t kind = SOC_UI_Video_Dec_Is_Path(path);
  if (kind != conIsFolder && kind != conIsFile) return;
  SOC_UI_Video_Dec_Stop();
  {
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Del_All();
  }
  SOC_UI_Video_Dec_Set_Total_Track(0);
  clear_current();
  add(path, kind, "Faile Add playlist : (%s) path has not conform audio playlist \n");
  after_add();
}

void SOC_UI_Video_Dec_Del_Playlist(const char* path) {
  const int32_t kind = SOC_UI_Video_Dec_Is_Path(path);
  if (kind != conIsFolder && kind != conIsFile) {
    printf("Error : Video Del playlist failed\n");
    return;
  }
  if (SOC_UI_Video_Dec_Get_State() == SOC_VIDEO_STATE_PLAYING) SOC_UI_Video_Dec_Stop();
  if (kind == conIsFolder) {
    if (collect(path) == 0) {
      printf("Error : (%s) path has not conform video playlist \n", path);
    } else {
      const soc_filebrws_info* b = SOC_Common_UI_Filebrowser_Get_Info();
      soc_playlist_hold hold;
      for (DListElmt* e = b->files.head; e; e = e->next)
        SOC_Common_UI_Playlist_Del_File(static_cast<const soc_scan_entry*>(e->data)->path);
    }
  } else {
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Del_File(path);
  }
  soc_playlist_hold hold;
  const int total = SOC_Common_UI_Playlist_Update_Total_Track();
  SOC_UI_Video_Dec_Set_Total_Track(total);
  if (total > 0) {
    SOC_Common_UI_Playlist_Set_Current_Track(1);
    take_current();
  } else {
    clear_current();
    printf("Empty playlist\n");
  }
}

void SOC_UI_Video_Dec_Filebrws_Playlist_Add() {
  soc_playlist_hold hold;
  if (SOC_Common_UI_Playlist_Add(SOC_MEDIA_VIDEO) <= 0) return;
  const int total = SOC_Common_UI_Playlist_Update_Total_Track();
  SOC_UI_Video_Dec_Set_Total_Track(total);
  if (total == 0) {
    clear_current();
    printf("playlist is empty\n");
    return;
  }
  const int32_t index = SOC_UI_Video_Dec_Get_Track_Index();
  SOC_Common_UI_Playlist_Set_Current_Track(1);
  if (index <= 0 || SOC_Common_UI_Playlist_Set_Current_Track(index) != 0) take_current();
  SOC_Video_Dec_Get_Info_CMD();
}

void SOC_UI_Video_Dec_Filebrws_Playlist_Del() {
  if (SOC_UI_Video_Dec_Get_State() == SOC_VIDEO_STATE_PLAYING) SOC_UI_Video_Dec_Stop();
  soc_playlist_hold hold;
  SOC_Common_UI_Playlist_Del();
  SOC_UI_Video_Dec_Set_Total_Track(SOC_Common_UI_Playlist_Update_Total_Track());
}

void SOC_UI_Video_Dec_Filebrws_Playlist_Del_All() {
  if (SOC_UI_Video_Dec_Get_State() == SOC_VIDEO_STATE_PLAYING) SOC_UI_Video_Dec_Stop();
  soc_playlist_hold hold;
  SOC_Common_UI_Playlist_Del_All();
  SOC_UI_Video_Dec_Set_Total_Track(0);
}

void SOC_UI_Video_Dec_Reset_Playlist() {
  if (SOC_UI_Video_Dec_Get_State() == SOC_VIDEO_STATE_PLAYING) SOC_UI_Video_Dec_Stop();
  SOC_Common_UI_Filebrowser_List_Init();
  soc_playlist_hold hold;
  SOC_Common_UI_Playlist_Init();
  SOC_UI_Video_Dec_Set_Total_Track(0);
}

void SOC_UI_Video_Dec_Scan_Folders() {
  SOC_Common_UI_Filebrowser_List_Init();
  {
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Init();
  }
  for (const char* folder : conVideoFolders) SOC_Common_UI_Filebrowser_Get_Filelist(folder, SOC_MEDIA_VIDEO);
  const soc_filebrws_info* b = SOC_Common_UI_Filebrowser_Get_Info();
  if (b && b->counter > 0) {
    SOC_UI_Video_Dec_Filebrws_Playlist_Add();
  } else {
    printf("contents empty\n");
  }
  SOC_UI_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
}
