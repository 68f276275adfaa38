// The media browser "OpenMedia": the track now playing, the media library by title, artist and
// album, the favourites, the folders of the drives, and a rescan of the library; a chosen track
// ends it with the track list in the caller's record.
#pragma once

#include "consel_id3.h"
#include "ctrl_dialogs.h"

// 1 when tracks were chosen (the record's buffer holds them), 0 when the track now playing was
// chosen or the window could not be made, -1 when the user went back past the root.
int OpenMedia(OPENFILENAMEW* record);
// Rescans the library behind the wait box (string 34).
void MediaUpdate(HWND dialog);
// Rescans at once when a track of the library no longer exists (on the listing worker).
void MediaIsUpdate(HWND dialog);
// The library's tag callback: title, artist and album as UTF-16 texts; 0 when the file opened.
int MediaID3load(const char16_t* path, ConselId3Info* info, int mask, int type);
// System metrics 94 (an SD card) and 93 (a USB disk).
int dlgGetFileNameIsExistCard();
int dlgGetFileNameIsExistOTGDevice();
// Deletes a file; 1 on success.
int dlgGetFileDelete(const char16_t* path);
