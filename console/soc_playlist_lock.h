// The one lock around each play-list operation: the UI thread edits the list, the main loop's
// process handlers read and step it.
#pragma once

#include <mutex>

std::mutex& SOC_Common_UI_Playlist_Mutex();

struct soc_playlist_hold {
  std::lock_guard<std::mutex> hold{SOC_Common_UI_Playlist_Mutex()};
};
