// The media browser's listing: the rows of the current frame, made on a worker thread while the
// window thread waits in the wait box's loop (the list is filled by sends to it).
#include "media_state.h"
#include "msc_gui_state.h"
#include "msc_procmd_calls.h"
#include "soc_log.h"
#include "zarnof/zarnof_controls.h"

namespace {

// Turns the current frame into list rows. media_fill hands the dialog's state to fill_worker,
// which empties the list and picks one filler by the frame's mode and, for folders, by its kind.
// The fillers take names from the string table, the library, the favourites or the file system and
// add them through media_insert_row, with 0 as the row value of the tracks they find and
// conMediaLevelRow for the rest.
struct RootRow {
  UINT image, text;
};
// Row 0, the track now playing, is listed only while the player is not stopped.
constexpr RootRow conRootRows[8] = {{2037, 5},  {2006, 7},  {2050, 453}, {2010, 450},
                                    {2004, 451}, {2022, 11}, {1974, 14},  {2053, 12}};
struct DriveRow {
  const char16_t* text;
  UINT image;
};
constexpr DriveRow conDriveFlash{u"FLASH", 1963}, conDriveCard{u"TF-CARD", 1965}, conDriveOtg{u"OTG", 1964};
constexpr UINT conWaitListing = 35;

void fill_root(const MediaState* s) {
  HINSTANCE inst = GetInstanceHandle();
  bool playing = MSC_ProCmd_Get_State() != 0;
  WCHAR text[50];
  // While the player is stopped, seven rows are added and position 0 holds conRootRows[1];
  // otherwise all eight are. A list position therefore names an entry only together with the
  // player's state.
  for (int row = playing ? 0 : 1, at = 0; row < 8; ++row, ++at) {
    // Cleared so that a string that fails to load gives an empty row, not the text of the row
    // before.
    text[0] = 0;
    LoadStringW(inst, conRootRows[row].text, text, 49);
    media_insert_row(s->list, at, text, conRootRows[row].image, conMediaLevelRow);
  }
}

void fill_library(MediaState* s) {
  // This call also sets the flag, so later library listings skip the check. The check can close
  // s->media and store a new handle there, so the handle must not be read before it.
  if (!MediaUpdateFlag()) media_check_library(s);
  const MediaFrame& f = s->cur;
  char16_t path[conMediaTextUnits + 1];
  if (f.kind != CONSEL_MEDIA_ALL && f.index < 0) {
    char16_t name[conMediaTextUnits + 1];
    ConselList* groups = f.kind == CONSEL_MEDIA_TITLE    ? s->media->titles
                         : f.kind == CONSEL_MEDIA_ARTIST ? s->media->artists
                         : f.kind == CONSEL_MEDIA_ALBUM  ? s->media->albums
                                                         : nullptr;
    int count = groups ? consel_list_getcount(groups) : 0;
    for (int i = 0; i < count && consel_media_enumdir(s->media, f.kind, i, name) > 0; ++i)
      media_insert_row(s->list, i, name, conMediaFolderIcon, conMediaLevelRow);
    return;
  }
  int kind = f.kind == CONSEL_MEDIA_ALL ? 0 : f.kind, index = f.kind == CONSEL_MEDIA_ALL ? 0 : f.index;
  for (int i = 0; media_song_path(s->media, kind, index, i, path); ++i)
    media_insert_row(s->list, i, PathFindFileNameW(path), conMediaTrackIcon, 0);
}

void fill_favourites(const MediaState* s) {
  char16_t path[conMediaTextUnits + 1];
  for (int i = 0; media_favo_path(s->favo, i, path); ++i)
    media_insert_row(s->list, i, PathFindFileNameW(path), conMediaTrackIcon, 0);
}

void fill_drives(const MediaState* s) {
  int row = 0;
  media_insert_row(s->list, row++, conDriveFlash.text, conDriveFlash.image, conMediaLevelRow);
  if (dlgGetFileNameIsExistCard()) media_insert_row(s->list, row++, conDriveCard.text, conDriveCard.image, conMediaLevelRow);
  if (dlgGetFileNameIsExistOTGDevice()) media_insert_row(s->list, row++, conDriveOtg.text, conDriveOtg.image, conMediaLevelRow);
}

void fill_folder(const MediaState* s) {
  // The copy holds at most 779 units, so the pattern and its NUL take up to 783 of the 784 units.
  char16_t pattern[conMediaFolderUnits + 4];
  lstrcpynW(pattern, s->cur.folder, conMediaFolderUnits);
  lstrcatW(pattern, u"*.*");
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(pattern, &fd);
  if (find == INVALID_HANDLE_VALUE) {
    soc_log_error("%s(%d) : error : ", "dlgGetFileNameFillFbr", 449);
    soc_log_error("FindFirstFile \n");
    return;
  }
  const char16_t* filter = media_filter(s);
  // Counts folders and files alike, so it is also the position after the last row. If a.mp3, B, C
  // and d.mp3 are found in that order, each folder goes in at 0 and the list ends as C, B, a.mp3,
  // d.mp3, with d.mp3 inserted at 3.
  int rows = 0;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!lstrcmpW(fd.cFileName, u".") || !lstrcmpW(fd.cFileName, u"..")) continue;
      media_insert_row(s->list, 0, fd.cFileName, conMediaFolderIcon, conMediaLevelRow);  // folders above files
      ++rows;
    } else if (PathMatchSpecExW(fd.cFileName, filter, 1) == S_OK) {
      media_insert_row(s->list, rows++, fd.cFileName, conMediaTrackIcon, 0);
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

DWORD fill_worker(void* p) {
  auto* s = static_cast<MediaState*>(p);
  SendMessageW(s->list, LVM_DELETEALLITEMS, 0, 0);
  switch (s->cur.mode) {
    case MEDIA_ROOT: fill_root(s); break;
    case MEDIA_LIBRARY: fill_library(s); break;
    case MEDIA_FAVOURITES: fill_favourites(s); break;
    case MEDIA_FOLDERS:
      if (s->cur.kind == conMediaDrives) fill_drives(s);
      else fill_folder(s);
      break;
    default: break;
  }
  InvalidateRect(s->list, nullptr, FALSE);
  return 0;
}

}  // namespace

void media_fill(HWND dialog) {
  MediaState* s = media_state(dialog);
  if (!s) return;
  // Returns only when the worker has ended, so the repaint below comes after the last row was
  // added.
  msc_gui_wait_for(conWaitListing, dialog, fill_worker, s);
  InvalidateRect(dialog, nullptr, FALSE);
}
