// Subtitles of the video player: the file next to the video, parsed into one list of timed
// entries whose texts are slices of the file's UTF-16 text.
#pragma once

#include <cstdint>

struct SubtitleEntry {
  SubtitleEntry* next;
  SubtitleEntry* prev;
  uint32_t start;          // ms
  uint32_t end;            // ms
  char16_t* text;          // slice of the store's text, not NUL-terminated
  int32_t length;          // UTF-16 units
};

// The list head doubles as the end marker in both directions.
struct SubtitleListHead {
  SubtitleEntry* first;
  SubtitleEntry* last;
};

struct SubtitleClass {
  SubtitleListHead head;
  uint32_t loaded;
  uint32_t paintState;     // SUBTITLE_PAINT_*
  SubtitleEntry* lastShown;
  char16_t* text;          // the whole file as UTF-16, NUL-terminated, owned
  int32_t textLength;
  char16_t* cursor;        // where parsing stopped
  SubtitleEntry* current;
};

inline constexpr uint32_t SUBTITLE_PAINT_SEEK = 0;
inline constexpr uint32_t SUBTITLE_PAINT_CLEARED = 1;
inline constexpr uint32_t SUBTITLE_PAINT_SHOWN = 2;
inline constexpr int SUBTITLE_MAX_ENTRIES = 10000;
inline constexpr int SUBTITLE_MAX_TRIES = 11;
inline constexpr uint32_t SUBTITLE_MIN_FILE = 2;
inline constexpr uint32_t SUBTITLE_MAX_FILE = 0x100000;

extern SubtitleClass g_SubtitleClass;

void SubtitleInit();
void SubtitleDeinit();
int SubtittleSetVideoFileName(const char16_t* videoPath);
int SubtitleLoad(const char16_t* subtitlePath);
int SubtitleIsExist();
int SubtitleSeek(uint32_t ms);
int SubtitleTimer(uint32_t ms, char16_t** text, int32_t* length);
int SubtitleGetCurrentLines(uint32_t ms, char16_t** text, int32_t* length);
// Draws the band on the overlay window (its own DC when dc is 0).
void SubtitlePaint(uint32_t dc, int clear, int force, int flush);

int SubtitleSRT_Init(SubtitleClass* store);
int SubtitleSSA_Init(SubtitleClass* store);
int SubtitleSUB_Init(SubtitleClass* store);
int SubtitleTXT_Init(SubtitleClass* store);
int SubtitleSMI_Init(SubtitleClass* store);

// Store helpers shared by the parsers and the loader.
void subtitle_store_clear(SubtitleClass* store);        // frees entries and text
int subtitle_store_set_text(SubtitleClass* store, char16_t* text, int32_t length);  // takes ownership
SubtitleEntry* subtitle_store_append(SubtitleClass* store, uint32_t start, uint32_t end,
                                     char16_t* text, int32_t length);
int subtitle_store_count(const SubtitleClass* store);
SubtitleEntry* subtitle_list_end(SubtitleClass* store);
