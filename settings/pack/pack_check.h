// The whole check of a software pack before anything of it is used: size, magic, digest, the
// entry table against the file, and every name (an application file below "C:\" that stays
// there, or one of the three ROM images).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pack_format.h"

enum PackKind { PACK_APP, PACK_ROM_BOOT, PACK_ROM_KERNEL, PACK_ROM_RAMDISK };

struct PackItem {
  PackEntry entry;
  PackKind kind;
  std::u16string path;  // application file: its path below "C:\"; ROM image: its image name
};

struct PackContents {
  PackHeader header;
  uint64_t size;  // bytes of the file
  std::vector<PackItem> items;
};

// Checks the pack on an open file (read from its start). True with out filled, or false with
// why set to a line naming the fault; the file's position is left anywhere.
bool pack_check(FILE* file, PackContents* out, std::string* why);
// Whether the last 16 bytes of the file of size bytes are the MD5 of the bytes before them.
bool pack_digest_ok(FILE* file, uint64_t size);
// Classifies a stored name (count UTF-16 units): "app\" and a path whose parts are neither empty,
// "." nor ".." and hold no ':' or NUL, or "rom\" and an image name (both prefixes compared
// case-insensitively). False with why for any other name.
bool pack_name_check(const char16_t* name, size_t count, PackItem* item, std::string* why);
// The image name of a ROM kind ("tcboot.rom", "linux.rom", "ramdisk.rom").
const char* pack_rom_name(PackKind kind);
