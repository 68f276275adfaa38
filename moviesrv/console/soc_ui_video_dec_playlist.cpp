// The video UI layer's play-list editing: the console's file browser collects a folder's
// files, the play list takes the video files among them.
#include <cstdio>

#include "soc_filebrws.h"
#include "soc_playlist.h"
#include "soc_playlist_edit.h"
#include "soc_playlist_lock.h"
#include "soc_ui_video_dec.h"
#include "soc_video_dec_cmd.h"
#include "soc_video_dec_process.h"

namespace {

constexpr const char* conVideoFolders[] = {"/nand1/video/", "/nand2/video/"};

// Goes by the UI's own copy of the state, and only by playing: a paused file is left alone. The
// callers below run it before they take the play-list hold, so the stop request is not made under
// it.
void stop_if_playing() {
  if (SOC_UI_Video_Dec_Get_State() == SOC_VIDEO_STATE_PLAYING) SOC_UI_Video_Dec_Stop();
}

void set_current(const char* path, const char* name, int32_t index) {
  SOC_UI_Video_Dec_Set_Path(path);
  SOC_UI_Video_Dec_Set_Name(name);
  SOC_UI_Video_Dec_Set_Track_Index(index);
}

// Binds the shared play-list editor to video: media type, error codes, messages and callbacks. The
// entries are positional, and neighbours of the same type, such as the messages, could be swapped
// without a compile error.
const soc_playlist_edit conEdit = {
    SOC_MEDIA_VIDEO,
    SOC_VIDEO_ERR_FILE,
    SOC_VIDEO_ERR_FOLDER,
    "Error : Video Add playlist failed\n",
    "Error : Video Del playlist failed\n",
    "Faile Add playlist : (%s) path has not conform video playlist \n",
    "Faile Add playlist : (%s) path has not conform audio playlist \n",
    "Error : (%s) path has not conform video playlist \n",
    SOC_UI_Video_Dec_Error_Message,
    SOC_UI_Video_Dec_Stop,
    stop_if_playing,
    set_current,
    SOC_UI_Video_Dec_Get_Track_Index,
    SOC_UI_Video_Dec_Set_Total_Track,
    SOC_UI_Video_Dec_Set_Playlist_Path,
};

void clear_current() { set_current("", "", 0); }

}  // namespace

int32_t SOC_UI_Video_Dec_Is_Path(const char* path) { return SOC_Playlist_Edit_Is_Path(&conEdit, path); }
void SOC_UI_Video_Dec_Add_Playlist(const char* path) { SOC_Playlist_Edit_Add(&conEdit, path); }
void SOC_UI_Video_Dec_Change_Playlist(const char* path) { SOC_Playlist_Edit_Change(&conEdit, path); }
void SOC_UI_Video_Dec_Del_Playlist(const char* path) { SOC_Playlist_Edit_Del(&conEdit, path); }

// The hold lasts to the end, so the add, the recount and the choice of the current track are one
// step for others that take the lock. When nothing was added the UI record stays as it was.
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
  // Track 1 is the fallback, set before the UI's own index is tried. With index 3 and a list that
  // accepts it, 3 is current again and the UI's path and name stay; with index 0 track 1 remains
  // and the UI record is refreshed from the list.
  SOC_Common_UI_Playlist_Set_Current_Track(1);
  if (index <= 0 || SOC_Common_UI_Playlist_Set_Current_Track(index) != 0) SOC_Playlist_Edit_Take_Current(&conEdit);
  SOC_Video_Dec_Get_Info_CMD();
}

// Only the total is refreshed afterwards; the UI's path, name and index keep their values.
void SOC_UI_Video_Dec_Filebrws_Playlist_Del() {
  stop_if_playing();
  soc_playlist_hold hold;
  SOC_Common_UI_Playlist_Del();
  SOC_UI_Video_Dec_Set_Total_Track(SOC_Common_UI_Playlist_Update_Total_Track());
}

void SOC_UI_Video_Dec_Filebrws_Playlist_Del_All() {
  stop_if_playing();
  soc_playlist_hold hold;
  SOC_Common_UI_Playlist_Del_All();
  SOC_UI_Video_Dec_Set_Total_Track(0);
}

void SOC_UI_Video_Dec_Reset_Playlist() {
  stop_if_playing();
  SOC_Common_UI_Filebrowser_List_Init();
  soc_playlist_hold hold;
  SOC_Common_UI_Playlist_Init();
  SOC_UI_Video_Dec_Set_Total_Track(0);
}

// Rebuilds the play list from the fixed folders. The inner block ends the hold before the folders
// are read, and the add takes its own.
void SOC_UI_Video_Dec_Scan_Folders() {
  SOC_Common_UI_Filebrowser_List_Init();
  {
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Init();
  }
  for (const char* folder : conVideoFolders) SOC_Common_UI_Filebrowser_Get_Filelist(folder, SOC_MEDIA_VIDEO);
  // A null record and a zero counter are both treated as empty folders.
  const soc_filebrws_info* b = SOC_Common_UI_Filebrowser_Get_Info();
  if (b && b->counter > 0) {
    SOC_UI_Video_Dec_Filebrws_Playlist_Add();
  } else {
    printf("contents empty\n");
  }
  // Reached on both branches; it sets the UI's copy only and sends no stop.
  SOC_UI_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
}
