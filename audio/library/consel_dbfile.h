// What the three database files share: a whole-file write that never loses the file that was
// there, and the records of the favourites and the media library (a u16 record length, a u16
// text length, then the record's own fields and its UTF-16 text).
#pragma once

#include <cstdint>

#include "consel_list.h"
#include "zarnof/zarnof_types.h"

inline constexpr int conDbPathUnits = 1023;  // stored paths of the handles, and a terminator
inline constexpr int conDbWorkBytes = 512;   // the work record: no stored record is larger
inline constexpr int conDbTmpUnits = conDbPathUnits + 5;

// Writes the content to "<path>.tmp", syncs it, then renames it over path. write answers
// whether every byte went out (it prints its own message). The temporary file is removed on
// failure, so the old file stays as it was.
enum : int { CONSEL_DB_WRITTEN = 0, CONSEL_DB_OPEN_FAILED = 1, CONSEL_DB_WRITE_FAILED = 2 };
using ConselDbWriteFn = bool (*)(HANDLE file, void* ctx);
int consel_db_replace(const char16_t* path, ConselDbWriteFn write, void* ctx);

// A database file's header and records: load messages, the header check, the records behind
// it and how the handle's lists are emptied.
struct ConselDbFormat {
  int header_bytes;
  const char* open_error;
  const char* read_error;
  const char* head_error;
  bool (*header_valid)(const void* header);
  bool (*read_records)(HANDLE file, const void* header, void* handle);  // false when damaged
  void (*clear)(void* handle);
};
// Loads path into the handle's lists (not cleared first): 0, or 1 when it does not open or is
// damaged, the lists then emptied (the messages through the log printer).
int consel_db_load(const char16_t* path, const ConselDbFormat& format, void* handle);

// consel_db_replace when *dirty: 0 (the flag then cleared), or 1 with the flag kept for the next
// write. open_error is printed through print when the file cannot be made (null: no message).
int consel_db_flush(uint32_t* dirty, const char16_t* path, ConselDbWriteFn write, void* ctx,
                    void (*print)(const char*), const char* open_error);

// Checks one record read into the work record (its length at 0 and text length at 2).
using ConselDbCheckFn = bool (*)(const unsigned char* record, uint32_t length);
// Appends the records of a section of size bytes at the file position to list; false on a
// short read, a record below 3 or above the work record's bytes, a record check refuses, or
// lengths that do not add up exactly to size.
bool consel_db_read_section(HANDLE file, ConselList* list, uint32_t size, ConselDbCheckFn check);
// Writes every record of list; false on a short write.
bool consel_db_write_list(HANDLE file, ConselList* list);
// The sum of the record lengths of list.
uint32_t consel_db_list_bytes(ConselList* list);

// The index of the first record whose text (at text_at, its byte length at offset 2) equals the
// bytes of text, or -1: equal length and equal bytes.
int consel_db_find_text(ConselList* list, int text_at, const char16_t* text, int bytes);
// The stored text of a record: its bytes, with *text pointing into the list.
int consel_db_record_text(const unsigned char* record, int text_at, const char16_t** text);
// Stores path (terminated) into the handle's buffer of conDbPathUnits + 1 units; false when it
// is longer.
bool consel_db_store_path(char16_t* dst, int units, const char16_t* path);
