// The music player's settings record and the window-side state the dialogs share: the record
// the options file carries, the once-per-run library check and the wait box wrappers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zarnof/zarnof.h"

inline constexpr int conMusicPathUnits = 780;

struct MSC_MusicInfo {
  int32_t volume;        // 0 to 100
  int32_t eq_mode;       // 0 to 4 presets, 5 user
  int32_t display_mode;  // 0 spectrum, 1 lyrics
  int32_t play_mode;     // 0 to 4
  int32_t user_eq[5];
  int32_t browse_mode;  // where the media browser's last choice was made
  int32_t browse_kind;
  int32_t browse_index;
  char16_t browse_path[conMusicPathUnits];
  int32_t start_flag;
  int32_t saved_index;
  char16_t last_track[conMusicPathUnits];
};
static_assert(offsetof(MSC_MusicInfo, user_eq) == 16 && offsetof(MSC_MusicInfo, browse_mode) == 36 &&
              offsetof(MSC_MusicInfo, browse_path) == 48 && offsetof(MSC_MusicInfo, start_flag) == 1608 &&
              offsetof(MSC_MusicInfo, last_track) == 1616 && sizeof(MSC_MusicInfo) == 3176);

extern MSC_MusicInfo g_MusicInfo;

// The previous value of the library-checked flag, which is then set: only the first caller of
// a run gets 0.
int MediaUpdateFlag();

// The wait box of the window thread while one worker runs: the box of string id (0 when it
// could not be made), the worker's done flag and the window a failed box's wake-up goes to.
struct MscWaitBox {
  HWND box;
  HWND wake;
  HWND own_wake;  // a hidden window made for the wake-up when there is neither box nor wake
  std::atomic<bool> done;
};
extern MscWaitBox g_MscWaitBox;

// Opens the wait box with string id for a worker about to start; wake is the dialog woken when
// there is no box.
void MSC_GUI_Create_WaitBox(UINT string_id, HWND wake = 0);
// The wait loop until the worker has called MSC_GUI_Destroy_WaitBox.
void MSC_GUI_DoWaitBox();
// From the worker, at its very end: marks it done and wakes the window thread.
void MSC_GUI_Destroy_WaitBox();

// Runs work(arg) on a worker thread behind the wait box with string id and returns when it
// has ended; the window thread keeps serving the worker's sends and other windows' messages.
void msc_gui_wait_for(UINT string_id, HWND wake, DWORD (*work)(void*), void* arg);
