// Favourites: "D:\FAVO.BIN", a list of file paths behind a 32-byte header "FAVO_INFO".
#pragma once

#include <cstddef>
#include <cstdint>

#include "consel_dbfile.h"
#include "consel_list.h"

inline constexpr int conFavoHeaderBytes = 32;
inline constexpr int conFavoPathUnits = 254;
inline constexpr int conFavoRecordHead = 4;  // record length, path length
inline constexpr uint32_t conFavoVersion = 0x10000;

struct ConselFavoHeader {
  uint32_t file_size;  // 32 + data size
  uint32_t header_size;
  uint32_t version;
  char name[12];  // "FAVO_INFO" and three zero bytes
  uint32_t records_at;
  uint32_t data_size;  // the sum of the record lengths
};
static_assert(sizeof(ConselFavoHeader) == conFavoHeaderBytes && offsetof(ConselFavoHeader, records_at) == 24 &&
              offsetof(ConselFavoHeader, data_size) == 28);

struct ConselFavo {
  ConselList* records;
  uint32_t dirty;
  char16_t path[conDbPathUnits + 1];
  unsigned char work[conDbWorkBytes];  // the key of searches
};

ConselFavo* consel_favo_open();
// Loads the file into the list (not cleared first): 0, 1 when it does not open or is damaged
// (the list is then emptied), 2 for a bad handle.
int consel_favo_play(ConselFavo* h, const char16_t* path);
// With check set a path already present is not added again (0). 2 for a bad handle, an empty
// path or one over 254 units.
int consel_favo_addfile(ConselFavo* h, const char16_t* path, int check);
int consel_favo_delfile(ConselFavo* h, const char16_t* path);
int consel_favo_delfileex(ConselFavo* h, int index);
int consel_favo_delall(ConselFavo* h);
// The path's bytes with *path pointing into the list; 0 beyond the end.
int consel_favo_enumfileex(ConselFavo* h, int index, const char16_t** path);
// The same with the path and a terminator copied into buffer (room for 255 units).
int consel_favo_enumfile(ConselFavo* h, int index, char16_t* buffer);
// Writes the file when changed: 0, or 1 when the write failed (the old file is kept).
int consel_favo_flush(ConselFavo* h);
void consel_favo_close(ConselFavo* h);
