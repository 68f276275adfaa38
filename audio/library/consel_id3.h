// Tags of music files: title, artist, album, year, comment, track and genre of MP3 and MP2
// (ID3v2.3, ID3v1), FLAC (Vorbis comments), APE (APEv2) and WMA (ASF content description) files,
// and where a cover picture lies in the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zarnof/zarnof_types.h"

// The seven texts, in record order; field f is read with mask bit 1 << f.
enum : int {
  CONSEL_ID3_TITLE,
  CONSEL_ID3_ARTIST,
  CONSEL_ID3_ALBUM,
  CONSEL_ID3_YEAR,
  CONSEL_ID3_COMMENT,
  CONSEL_ID3_TRACK,
  CONSEL_ID3_GENRE,
  conId3Texts
};
enum : int { CONSEL_ID3_MASK_TEXTS = 0x7F, CONSEL_ID3_MASK_PICTURE = 0x80 };
enum : int { CONSEL_ID3_PIC_NONE, CONSEL_ID3_PIC_BMP, CONSEL_ID3_PIC_JPEG, CONSEL_ID3_PIC_PNG };

inline constexpr int conId3FieldBytes = 128;
inline constexpr int conId3TextBytes = 126;  // a field always ends with two zero bytes

// Zeroed by consel_id3_load before every read. Texts are UTF-16LE when their wide flag is 1,
// else 8-bit; lengths in bytes (0: not found).
struct ConselId3Info {
  unsigned char text[conId3Texts][conId3FieldBytes];
  int32_t length[conId3Texts];
  int32_t wide[conId3Texts];
  int32_t pic_kind;
  int32_t pic_offset;  // of the picture's first signature byte, from the start of the file
};
static_assert(sizeof(ConselId3Info) == 960 && offsetof(ConselId3Info, length) == 896 &&
              offsetof(ConselId3Info, wide) == 924 && offsetof(ConselId3Info, pic_kind) == 952 &&
              offsetof(ConselId3Info, pic_offset) == 956);

// 0 found, 1 the file does not open, 2 not found, damaged, or a type without a reader. A
// negative type is taken from the path's extension.
int consel_id3_load(const char16_t* path, ConselId3Info* info, int mask, int type);
// The readers on an open file: 0 found, 2 not found or damaged (what was filled stays).
int consel_id3_load_mp3(HANDLE file, ConselId3Info* info, int mask);
int consel_id3_load_flac(HANDLE file, ConselId3Info* info, int mask);
int consel_id3_load_ape(HANDLE file, ConselId3Info* info, int mask);
int consel_id3_load_asf(HANDLE file, ConselId3Info* info, int mask);
