// The resource file of a program ("<program>.res" next to it), the project's own format,
// little-endian: a 16-byte header {"ZRES", version 1, entry count, 0}, the entries
// {id, kind, offset, size} (16 bytes each, offsets from the file's start), then the data.
// Kinds: 1 a string (UTF-16LE, no terminator; language index in the kind's high 16 bits),
// 2 a bitmap {width, height, then width x height RGB 5:6:5 pixels}, 3 a PNG file.
// build/bin/zarres writes it from a text list (tools/zarres.cpp says how).
#pragma once

#include <cstdint>

inline constexpr uint32_t ZAR_RES_MAGIC = 0x5345525Au;  // "ZRES"
inline constexpr uint32_t ZAR_RES_VERSION = 1;
enum : uint32_t { ZAR_RES_STRING = 1, ZAR_RES_BITMAP = 2, ZAR_RES_PNG = 3 };
inline constexpr uint32_t ZAR_RES_MAX_SIDE = 4096;  // larger pictures are refused

struct ZarResHeader {
  uint32_t magic, version, count, reserved;
};
struct ZarResEntry {
  uint32_t id, kind, offset, size;
};
static_assert(sizeof(ZarResHeader) == 16 && sizeof(ZarResEntry) == 16);
