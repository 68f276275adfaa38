// Bookmarks: a file of fixed 272-byte records without header, whose contents the module does
// not look into (the music player keeps its remembered texts in "D:\AUDIOBOOKMARK.BIN").
#pragma once

#include <cstdint>

#include "consel_list.h"

inline constexpr int conBookmarkBytes = 272;
inline constexpr int conBookmarkPathUnits = 127;

struct ConselBookmark {
  ConselList* records;
  uint32_t dirty;
  char16_t path[conBookmarkPathUnits + 1];
};

// A handle with the file's records, or with none when it does not load; null when the path is
// longer than the handle holds or memory is short.
ConselBookmark* consel_bookmark_open(int ignored, const char16_t* path);
// 0 with record index in out (272 bytes, cleared first), 2 for a bad handle or index.
int consel_bookmark_loadmark(ConselBookmark* h, int index, void* out);
// Inserts a copy of the 272-byte record at the list position (-2 appends).
int consel_bookmark_addmark(ConselBookmark* h, int index, const void* record);
// -1 deletes every record.
int consel_bookmark_delmark(ConselBookmark* h, int index);
// Writes the file when changed: 0, or 1 when the write failed (the old file is kept).
int consel_bookmark_flushfile(ConselBookmark* h);
void consel_bookmark_close(ConselBookmark* h);
int consel_bookmark_gettotalcount(ConselBookmark* h);
void* consel_bookmark_loadmarkptr(ConselBookmark* h, int index);
