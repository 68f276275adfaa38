// The consoles' play-list editing ("list -p", "-a", "-d"): the file browser collects a folder's
// files, the play list takes those of the console's media kind. Each console states its kind,
// its messages and the hooks into its own UI record.
#pragma once

#include <cstdint>

struct soc_playlist_edit {
  int32_t kind;                  // SOC_MEDIA_VIDEO, SOC_MEDIA_PHOTO, ...
  int32_t err_file, err_folder;  // shown for a missing file or folder
  const char* add_failed;        // "-a" on a path that is neither
  const char* del_failed;        // "-d" on a path that is neither
  const char* add_refused;       // "-a" on a folder without such files (printf, %s the path)
  const char* change_refused;    // "-p" on such a folder
  const char* del_refused;       // "-d" on such a folder
  void (*error)(int32_t code);
  void (*stop)();                  // before the list changes
  void (*stop_if_playing)();       // before items are deleted
  void (*set_current)(const char* path, const char* name, int32_t index);  // "" and 0: none
  int32_t (*get_index)();          // the UI's current index (0: none)
  void (*set_total)(int32_t total);
  void (*set_playlist_path)(const char* path);
};

enum : int32_t { SOC_PLAYLIST_EDIT_FOLDER = 1, SOC_PLAYLIST_EDIT_FILE = 2 };

// SOC_PLAYLIST_EDIT_FILE for an existing file (a name with an extension), _FOLDER for an
// openable folder, else the edit's error code, shown.
int32_t SOC_Playlist_Edit_Is_Path(const soc_playlist_edit* e, const char* path);
void SOC_Playlist_Edit_Add(const soc_playlist_edit* e, const char* path);
// The list becomes the folder's files or the one file.
void SOC_Playlist_Edit_Change(const soc_playlist_edit* e, const char* path);
void SOC_Playlist_Edit_Del(const soc_playlist_edit* e, const char* path);
// The list's current item published through set_current (caller holds the list's lock).
void SOC_Playlist_Edit_Take_Current(const soc_playlist_edit* e);
