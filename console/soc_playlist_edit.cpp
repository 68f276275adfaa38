/*
 * Turns a console's add, change and delete commands on a path into play-list operations. The path
 * is first classed as file or folder; anything else ends the command before playback is stopped or
 * the list touched. A folder is scanned by the file browser, the play list then takes or drops
 * what was collected, and the total and current item go to the console through its hooks. The
 * play-list lock is not recursive, so each hold ends with its block before the next is taken, and
 * folder scans run outside it.
 */
#include "soc_playlist_edit.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "soc_filebrws.h"
#include "soc_playlist.h"
#include "soc_playlist_lock.h"
#include "sys/soc_string.h"

namespace {

// The browser's lists emptied, then the folder's files collected: how many.
int collect(const soc_playlist_edit* e, const char* folder) {
  SOC_Common_UI_Filebrowser_List_Init();
  SOC_Common_UI_Filebrowser_Get_Filelist(folder, e->kind);
  const soc_filebrws_info* b = SOC_Common_UI_Filebrowser_Get_Info();
  return b ? b->files.size : 0;
}

void set_current(const soc_playlist_edit* e, const char* path, const char* name, int32_t index) {
  if (e->set_current) e->set_current(path, name, index);
}

void set_total(const soc_playlist_edit* e, int32_t total) {
  if (e->set_total) e->set_total(total);
}

void call(void (*f)()) {
  if (f) f();
}

// After an add: the total, and the UI's item current again (or the list's current one).
void after_add(const soc_playlist_edit* e) {
  soc_playlist_hold hold;
  set_total(e, SOC_Common_UI_Playlist_Update_Total_Track());
  // Adding has made the list's head current. With the UI at 3, item 3 is made current again and
  // set_current is not called; with 0, or an index the list lacks, the list's own current item is
  // published.
  const int32_t index = e->get_index ? e->get_index() : 0;
  if (index > 0 && SOC_Common_UI_Playlist_Set_Current_Track(index) == 0) return;
  SOC_Playlist_Edit_Take_Current(e);
}

// Adds a folder's files of the kind or one file; false when a folder had none.
bool add(const soc_playlist_edit* e, const char* path, int32_t kind, const char* refused) {
  if (kind == SOC_PLAYLIST_EDIT_FOLDER) {
    if (collect(e, path) == 0) {
      printf(refused, path);
      return false;
    }
    if (e->set_playlist_path) e->set_playlist_path(path);
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Add(e->kind);
  } else {
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Add_File(path, e->kind);
  }
  return true;
}

// The edit's error codes come back through the same value, so they must differ from 1 and 2.
bool usable(int32_t kind) { return kind == SOC_PLAYLIST_EDIT_FOLDER || kind == SOC_PLAYLIST_EDIT_FILE; }

}  // namespace

void SOC_Playlist_Edit_Take_Current(const soc_playlist_edit* e) {
  const soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
  if (item) set_current(e, item->path, item->name, item->index);
  else set_current(e, "", "", 0);
}

int32_t SOC_Playlist_Edit_Is_Path(const soc_playlist_edit* e, const char* path) {
  const size_t n = strlen(path);
  // A dot anywhere makes it a file unless the path ends in a slash: "/mnt/v1.0/" is opened as a
  // folder, "/mnt/v1.0" is looked up as a file. The length test guards path[n - 1] against an
  // empty path.
  if (n > 0 && path[n - 1] != '/' && strchr(path, '.')) {
    if (SOC_Stat(path) == 0) return SOC_PLAYLIST_EDIT_FILE;
    if (e->error) e->error(e->err_file);
    return e->err_file;
  }
  if (DIR* d = opendir(path)) {
    closedir(d);
    return SOC_PLAYLIST_EDIT_FOLDER;
  }
  if (e->error) e->error(e->err_folder);
  return e->err_folder;
}

void SOC_Playlist_Edit_Add(const soc_playlist_edit* e, const char* path) {
  const int32_t kind = SOC_Playlist_Edit_Is_Path(e, path);
  if (!usable(kind)) {
    fputs(e->add_failed, stdout);
    return;
  }
  call(e->stop);
  add(e, path, kind, e->add_refused);
  after_add(e);
}

void SOC_Playlist_Edit_Change(const soc_playlist_edit* e, const char* path) {
  const int32_t kind = SOC_Playlist_Edit_Is_Path(e, path);
  if (!usable(kind)) return;
  call(e->stop);
  {
    soc_playlist_hold hold;
    // The old list goes before the new folder is scanned, so a folder without files leaves the
    // list empty.
    SOC_Common_UI_Playlist_Del_All();
  }
  set_total(e, 0);
  set_current(e, "", "", 0);
  add(e, path, kind, e->change_refused);
  after_add(e);
}

void SOC_Playlist_Edit_Del(const soc_playlist_edit* e, const char* path) {
  const int32_t kind = SOC_Playlist_Edit_Is_Path(e, path);
  if (!usable(kind)) {
    fputs(e->del_failed, stdout);
    return;
  }
  call(e->stop_if_playing);
  if (kind == SOC_PLAYLIST_EDIT_FOLDER) {
    if (collect(e, path) == 0) {
      printf(e->del_refused, path);
    } else {
      // collect found files, so b is not null. For scanned files that are not on the list Del_File
      // returns -1, which is passed over.
      const soc_filebrws_info* b = SOC_Common_UI_Filebrowser_Get_Info();
      soc_playlist_hold hold;
      for (DListElmt* el = b->files.head; el; el = el->next)
        SOC_Common_UI_Playlist_Del_File(static_cast<const soc_scan_entry*>(el->data)->path);
    }
  } else {
    soc_playlist_hold hold;
    SOC_Common_UI_Playlist_Del_File(path);
  }
  soc_playlist_hold hold;
  const int total = SOC_Common_UI_Playlist_Update_Total_Track();
  set_total(e, total);
  if (total > 0) {
    SOC_Common_UI_Playlist_Set_Current_Track(1);
    SOC_Playlist_Edit_Take_Current(e);
  } else {
    set_current(e, "", "", 0);
    printf("Empty playlist\n");
  }
}
