// Timed lyrics ("[mm:ss.xx]text" lines, 8-bit text in the system code page): indexed once per
// track, then the line due at any play position. Only times and file positions are held; a
// line's text is read from the file, which stays open while the handle is in use.
#pragma once

#include <cstdint>

#include "zarnof/zarnof_types.h"

inline constexpr int conLrcLineBytes = 4095;     // kept of one line
inline constexpr int conLrcBlockBytes = 4096;    // one read from the file
inline constexpr int conLrcMaxEntries = 9999;
inline constexpr int conLrcSlots = 10000;        // entries and the end mark
inline constexpr int32_t conLrcEndMark = 0x7FFFFFFF;

struct ConselLrcHandle {
  HANDLE file;  // 0: none
  char line[4098];
  char block[conLrcBlockBytes];
  int32_t consumed;  // file bytes read into the block so far
  int32_t left;      // block bytes not yet used
  int32_t block_bytes;
  int32_t text_pos[conLrcSlots];
  int32_t time[conLrcSlots];  // ms; conLrcEndMark behind the last entry
  int32_t text_len[conLrcSlots];
  int32_t count;
};
static_assert(sizeof(ConselLrcHandle::text_pos) == 40000 && sizeof(ConselLrcHandle::time) == 40000 &&
              sizeof(ConselLrcHandle::text_len) == 40000);

// One line handed out: the text points into the handle's line buffer until the next read.
struct ConselLrcNode {
  const char* text;
  int32_t length;
  int32_t start;  // ms
  int32_t end;    // the next entry's start, or conLrcEndMark
};

ConselLrcHandle* consel_lrc_open();
// 0 with the file indexed and left open, 1 when it does not open, 2 for a null handle.
int consel_lrc_play(ConselLrcHandle* h, const char16_t* path);
void consel_lrc_close(ConselLrcHandle* h);
int consel_lrc_getnodecount(const ConselLrcHandle* h);
// The index of the entry due at ms, its text read into node; before the first entry 0 with
// node untouched.
int consel_lrc_loadlrcnode(ConselLrcHandle* h, int32_t ms, ConselLrcNode* node);
// 0 with the entry's text in node, 2 for an index outside 0..count-1.
int consel_lrc_loadlrcnodeex(ConselLrcHandle* h, int index, ConselLrcNode* node);
// index with the entry's times, or -1.
int consel_lrc_getnodetime(const ConselLrcHandle* h, int index, int32_t* start, int32_t* end);
// The index of the entry due at ms, -1 before the first.
int consel_lrc_LoadLrcOneTimer(const ConselLrcHandle* h, int32_t ms);
// Entries before index whose text is empty take the text of the entry at index.
void consel_lrc_checkprevnode(ConselLrcHandle* h, int index);
