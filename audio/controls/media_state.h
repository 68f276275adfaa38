// Inside the media browser: the dialog's state, its navigation frames and the pieces the
// window, the listing worker and the rescan share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "consel_favo.h"
#include "consel_media.h"
#include "consel_stack.h"
#include "media_browser.h"

inline constexpr int conMediaFolderUnits = 780;

enum : int32_t { MEDIA_ROOT = 0, MEDIA_LIBRARY = 1, MEDIA_FAVOURITES = 2, MEDIA_FOLDERS = 3 };
inline constexpr int32_t conMediaDrives = 8;  // the folder browser's kind while the drives are listed
inline constexpr LPARAM conMediaLevelRow = 16;
inline constexpr UINT conMediaTrackIcon = 1977, conMediaFolderIcon = 1974;

// Where the list is: pushed and popped whole, so going back shows exactly the list before.
struct MediaFrame {
  int32_t mode;
  int32_t kind;
  int32_t index;  // the library group, -1 while the groups are listed
  char16_t folder[conMediaFolderUnits];
};
static_assert(sizeof(MediaFrame) == 1572);

struct MediaState {
  HWND list;
  HWND toolbar;
  ConselMedia* media;
  ConselFavo* favo;
  ConselStack* nav;
  MediaFrame cur;
  OPENFILENAMEW* ofn;
  WCHAR text[49];
  int32_t back_down;  // a key-down of back reached the dialog
};

inline constexpr const char16_t* conMediaLibraryFile = u"D:\\MEDIA.BIN";
inline constexpr const char16_t* conMediaFavoFile = u"D:\\FAVO.BIN";

MediaState* media_state(HWND dialog);
// Fills the list for the current frame on a worker behind the wait box (string 35).
void media_fill(HWND dialog);
// The rescan itself, on the calling thread; the library handle is replaced only when the new
// library was written.
void media_rescan(MediaState* s);
// Rescans at once when a track of the library no longer exists.
void media_check_library(MediaState* s);
// folder + name + a separator, when the whole and its NUL fit into 780 units; false otherwise.
bool media_append_folder(char16_t* folder, const char16_t* name);
// A new row of the list at position row; its index.
int media_insert_row(HWND list, int row, const char16_t* text, UINT image, LPARAM param);
// The library's or the favourites' path at a row, NUL-ended into out (room for 251 units);
// false past the end.
bool media_song_path(ConselMedia* media, int kind, int index, int row, char16_t* out);
bool media_favo_path(ConselFavo* favo, int row, char16_t* out);
// The filter of the record, "*.*" without one.
const char16_t* media_filter(const MediaState* s);
