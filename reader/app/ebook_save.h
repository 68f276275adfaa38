// The reader's settings record "C:\settings\reader.conf": one 16640-byte little-endian record
// with the font, page turning, read-aloud voice, colours, resume point and 30 bookmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int conEbookPathUnits = 260;
constexpr int conEbookBookmarks = 30;
constexpr const char* conEbookSavePath = "C:\\settings\\reader.conf";

struct Ebook_BookMark {
  int32_t namelen;  // characters of the book's file name; 0 marks an empty slot
  int32_t kind;     // always 1
  int32_t page;     // 0-based
  uint32_t reserved;
  char16_t path[conEbookPathUnits];
};
static_assert(sizeof(Ebook_BookMark) == 536);

struct Ebook_SaveFile {
  uint32_t font;      // stock font 102..108
  uint32_t autotime;  // seconds: 0, 10, 15, 20, 25, 30
  uint32_t speed;     // 0..10
  uint32_t pitch;     // 0..10
  uint32_t speaker;   // 0..4
  uint32_t style;     // 0..2
  uint32_t effect;    // 0..7
  int32_t resumepage;
  char16_t resumepath[conEbookPathUnits];
  uint32_t textcolor;  // red in byte 2, green in byte 1, blue in byte 0
  uint32_t backcolor;
  Ebook_BookMark marks[conEbookBookmarks];
};
static_assert(sizeof(Ebook_SaveFile) == 16640 && offsetof(Ebook_SaveFile, textcolor) == 552 &&
              offsetof(Ebook_SaveFile, marks) == 560);

extern Ebook_SaveFile g_SaveFile;

// 1 when a whole record was read from reader.conf, else 0 (what was read stays in rec).
int file_Getebooksave(Ebook_SaveFile* rec);
// Writes the record through a temporary beside reader.conf, flushed, then renamed over it: a
// failed save leaves the old file whole. 1 when written.
int file_ebooksave(const Ebook_SaveFile* rec);
// Loads rec (cleared first) from reader.conf with the defaults, then checks every field.
void Ebookctl_getini(Ebook_SaveFile* rec);
// Puts every field back into its range and closes up the bookmark slots.
void Ebookctl_checkini(Ebook_SaveFile* rec);
// Stores the open book's path and current page as the resume point.
void Ebookctl_saveBreakPoint(Ebook_SaveFile* rec, const char16_t* path, int page);

// Plain file helpers of the same module: open an 8-bit path for reading, read count bytes in
// 512-byte pieces up to the first short one (the bytes read), the size with the position kept.
FILE* file_open(const char* path);
int file_read(FILE* stream, void* buffer, int count);
long filesize(FILE* stream);
