// The media library's rescan: every matching file of the drives present, written as a new
// library that replaces the old one only once it has been written whole.
#include "media_state.h"
#include "msc_gui_state.h"
#include "msc_procmd_calls.h"
#include "soc_log.h"

namespace {

constexpr int conRescanStackBytes = 78000;  // fifty folder paths per segment
constexpr UINT conWaitRescan = 34;

struct FolderItem {
  char16_t path[conMediaFolderUnits];
};

void push_folder(ConselStack* stack, const char16_t* path) {
  FolderItem item{};
  lstrcpynW(item.path, path, conMediaFolderUnits);
  if (!consel_stack_push(stack, &item, sizeof item)) soc_log_error("mediaupdate: no room for the folder \n");
}

// A library handle with the library's name and nothing loaded.
ConselMedia* fresh_library() {
  ConselMedia* lib = consel_media_open();
  if (!lib) return nullptr;
  consel_media_setid3cb(lib, MediaID3load);
  consel_db_store_path(lib->path, conDbPathUnits, conMediaLibraryFile);
  lib->dirty = 1;  // written even when nothing was found
  return lib;
}

void scan_folder(ConselMedia* lib, ConselStack* stack, FolderItem* item, const char16_t* filter) {
  char16_t pattern[conMediaFolderUnits + 4];
  lstrcpynW(pattern, item->path, conMediaFolderUnits);
  lstrcatW(pattern, u"*.*");
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(pattern, &fd);
  if (find == INVALID_HANDLE_VALUE) {
    soc_log_error("%s(%d) : error : ", "Thread_MediaUpdate", __LINE__);
    soc_log_error("FindFirstFile \n");
    return;  // skipped: the rest of the scan goes on
  }
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
    FolderItem found{};
    lstrcpyW(found.path, item->path);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!lstrcmpW(fd.cFileName, u".") || !lstrcmpW(fd.cFileName, u"..")) continue;
      if (!media_append_folder(found.path, fd.cFileName)) {
        soc_log_error("%s(%d) : error : folder path too long, skipped \n", "Thread_MediaUpdate", __LINE__);
        continue;
      }
      push_folder(stack, found.path);
    } else if (PathMatchSpecExW(fd.cFileName, filter, 1) == S_OK) {
      if (lstrlenW(found.path) + lstrlenW(fd.cFileName) + 1 > conMediaFolderUnits) continue;
      lstrcatW(found.path, fd.cFileName);
      consel_media_addfile(lib, found.path, 1);
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

DWORD rescan_worker(void* p) {
  media_rescan(static_cast<MediaState*>(p));
  return 0;
}

}  // namespace

void media_rescan(MediaState* s) {
  soc_log_info("mediaupdate\n");
  ConselStack* stack = consel_stack_openex(conRescanStackBytes, 1);
  ConselMedia* lib = fresh_library();
  if (!stack || !lib) {
    if (stack) consel_stack_close(stack);
    if (lib) consel_media_close(lib);
    return;
  }
  push_folder(stack, u"D:\\");
  if (dlgGetFileNameIsExistCard()) push_folder(stack, u"E:\\");
  if (dlgGetFileNameIsExistOTGDevice()) push_folder(stack, u"F:\\");
  auto* item = static_cast<FolderItem*>(calloc(1, sizeof(FolderItem)));
  while (item && consel_stack_pop(stack, item) > 0) scan_folder(lib, stack, item, media_filter(s));
  free(item);
  consel_stack_close(stack);
  if (consel_media_flush(lib) != 0) {
    // The old library file and handle stay; the new one is dropped without a second write.
    soc_log_error("%s(%d) : error : the media library was not written \n", "Thread_MediaUpdate", __LINE__);
    lib->dirty = 0;
    consel_media_close(lib);
    return;
  }
  if (s->media) {
    s->media->dirty = 0;
    consel_media_close(s->media);
  }
  s->media = lib;
}

void media_check_library(MediaState* s) {
  if (!s || !s->media) return;
  char16_t path[conMediaTextUnits + 1];
  for (int i = 0; media_song_path(s->media, 0, 0, i, path); ++i) {
    if (!dlgGetFileNameIsExist(path)) {
      media_rescan(s);
      return;
    }
  }
}

void MediaUpdate(HWND dialog) {
  if (MediaState* s = media_state(dialog)) msc_gui_wait_for(conWaitRescan, dialog, rescan_worker, s);
}

void MediaIsUpdate(HWND dialog) { media_check_library(media_state(dialog)); }
