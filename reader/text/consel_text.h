// Text pagination: a book (8-bit or UTF-16) laid out into pages of display lines by a caller's
// line callback, counted once at open; any page is found again from a sparse page index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zarnof/zarnof_types.h"

enum : int { CONSEL_TEXT_ASC = 0, CONSEL_TEXT_UTF16LE = 1, CONSEL_TEXT_UTF16BE = 2 };
// Result codes.
enum : int {
  CONSEL_TEXT_OK = 0,
  CONSEL_TEXT_EMPTY = 1,
  CONSEL_TEXT_TOO_LARGE = 2,
  CONSEL_TEXT_NOT_OPENED = 3,
  CONSEL_TEXT_BAD = 4,
};
constexpr int MAX_LINES_PERPAGE = 32;
constexpr int CONSEL_TEXT_MAX_PAGES = 999999;
constexpr int CONSEL_TEXT_INDEX_SIZE = 10001;
constexpr int CONSEL_TEXT_BUFFER_SIZE = 131076;
// Bytes a line callback is handed at most: 31 lines never need more than the 64 KiB buffered
// before every page, so a page depends on the text alone.
constexpr int CONSEL_TEXT_LINE_WINDOW = 2048;

// Bytes that form one display line at text (bytes available, format); 0 when none can be formed.
using TEXT_LINE_CBF = int (*)(uint32_t context, char* text, int bytes, uint32_t format);

struct ConselTextHandle {
  uint32_t format;
  HANDLE file;
  int32_t readpos;
  int32_t filebytes;
  char* buffer;
  char* cursor;
  int32_t remain;
  int32_t linesperpage;
  int32_t totalpages;
  int32_t linelen[MAX_LINES_PERPAGE];
  char* lineptr[MAX_LINES_PERPAGE];
  int32_t linecount;
  int32_t stride;
  int32_t indexcount;
  int32_t* pageindex;
  uint32_t cbcontext;
  TEXT_LINE_CBF linecb;
};
static_assert(sizeof(ConselTextHandle) == 472 && offsetof(ConselTextHandle, lineptr) == 176);

struct ConselTextPageInfo {
  int32_t page;
  char* firstline;
  uint32_t zero;
  char* lineptr[MAX_LINES_PERPAGE];
  int32_t linelen[MAX_LINES_PERPAGE];
  int32_t linecount;
};
static_assert(sizeof(ConselTextPageInfo) == 416 && offsetof(ConselTextPageInfo, lineptr) == 24);

// A new empty handle (no file, no callback, stride 1), or null when memory runs out.
ConselTextHandle* consel_text_open();
// Opens the book at the wide path, recognises its format and counts its pages.
int consel_text_play(ConselTextHandle* h, const char16_t* path, int linesperpage, TEXT_LINE_CBF cb,
                     uint32_t context);
// Lays out page (0-based) and copies its lines into info; 4 for a bad handle or page, or
// before any book was paginated; 3 when the book can no longer be read.
int consel_text_getpageinfo(ConselTextHandle* h, int page, ConselTextPageInfo* info);
int consel_text_getpageinfo_pn();
int consel_text_gettotalpage(ConselTextHandle* h);
int consel_text_getformat(ConselTextHandle* h);
void consel_text_close(ConselTextHandle* h);

// Test hook: called for every page counted by consel_text_play with its number, the file
// offset of its first byte and its byte count.
using ConselTextPageHook = void (*)(int page, int offset, int bytes);
void consel_text_setpagehook(ConselTextPageHook hook);
// File offset of the first byte of the page laid out last (-1 when it had no line).
int consel_text_pageoffset(const ConselTextHandle* h);
