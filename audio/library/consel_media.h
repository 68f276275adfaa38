// The media library "D:\MEDIA.BIN": every music file found on the storage, with indexes of its
// title, artist and album records, browsed by title, artist or album.
#pragma once

#include <cstddef>
#include <cstdint>

#include "consel_dbfile.h"
#include "consel_id3.h"
#include "consel_list.h"

inline constexpr int conMediaHeaderBytes = 68;
inline constexpr int conMediaRecordHead = 12;
inline constexpr int conMediaTextUnits = 250;
inline constexpr uint16_t conMediaNone = 0xFFFF;
inline constexpr int conMediaMaxGroups = 65534;  // of each kind; a real index never reaches 0xFFFF
inline constexpr uint32_t conMediaVersion = 0x10000;

// Browse kinds (3 matches nothing).
enum : int { CONSEL_MEDIA_ALL = 0, CONSEL_MEDIA_TITLE = 1, CONSEL_MEDIA_ARTIST = 2, CONSEL_MEDIA_ALBUM = 4 };

struct ConselMediaHeader {
  uint32_t file_size;  // 68 + the four section sizes
  uint32_t header_size;
  uint32_t version;
  char name[12];  // "MEDIA_INFO" and two zero bytes
  uint32_t counts[3];    // title, artist and album records
  uint32_t offsets[4];   // title, artist, album and song sections
  uint32_t sizes[4];
};
static_assert(sizeof(ConselMediaHeader) == conMediaHeaderBytes && offsetof(ConselMediaHeader, counts) == 24 &&
              offsetof(ConselMediaHeader, offsets) == 36 && offsetof(ConselMediaHeader, sizes) == 52);

// A record of any of the four kinds; the text follows it.
struct ConselMediaRecord {
  uint16_t length;  // text bytes + 12
  uint16_t text_length;
  uint16_t reserved;
  uint16_t title;   // song: its title record; title record: its own index; else 0xFFFF
  uint16_t album;
  uint16_t artist;
};
static_assert(sizeof(ConselMediaRecord) == conMediaRecordHead && offsetof(ConselMediaRecord, title) == 6 &&
              offsetof(ConselMediaRecord, album) == 8 && offsetof(ConselMediaRecord, artist) == 10);

// Fills the record (title, artist and album as UTF-16 with their byte lengths); 0 when it did.
using MEDIA_ID3_CBF = int (*)(const char16_t* path, ConselId3Info* info, int mask, int type);

struct ConselMedia {
  ConselList* songs;
  ConselList* titles;
  ConselList* artists;
  ConselList* albums;
  uint32_t dirty;
  char16_t path[conDbPathUnits + 1];
  unsigned char work[conDbWorkBytes];
  ConselId3Info id3;
  MEDIA_ID3_CBF id3cb;
};

ConselMedia* consel_media_open();
void consel_media_setid3cb(ConselMedia* h, MEDIA_ID3_CBF cb);
// Loads the file into the lists: 0, or 1 when it does not open or is damaged (all four lists
// are then emptied); 2 for a bad handle.
int consel_media_play(ConselMedia* h, const char16_t* path);
// Adds a song with its title, artist and album from the tag callback (mask 135, type -1): 0, or
// 2 for a bad argument, a path over 250 units, no callback or a failed callback.
int consel_media_addfile(ConselMedia* h, const char16_t* path, int check);
// The song's path bytes with *path pointing into the list (0 when there is none): kind 0 the
// song at subindex, kinds 1, 2, 4 the subindex-th song whose title, artist or album is index.
int consel_media_enumfileex(ConselMedia* h, int kind, int index, int subindex, const char16_t** path);
int consel_media_enumfile(ConselMedia* h, int kind, int index, int subindex, char16_t* buffer);
// The name of title, artist or album record index (kind 1, 2, 4) and a terminator into buffer
// (room for 251 units); its bytes.
int consel_media_enumdir(ConselMedia* h, int kind, int index, char16_t* buffer);
int consel_media_delfile(ConselMedia* h, const char16_t* path);
int consel_media_delfileex(ConselMedia* h, int kind, int index, int subindex);
int consel_media_delfileall(ConselMedia* h);
// Writes the file when changed: 0, or 1 when the write failed (the old file is kept).
int consel_media_flush(ConselMedia* h);
void consel_media_close(ConselMedia* h);
