// The software pack: an 80-byte header, a table of 12-byte entries, the records (a UTF-16LE name
// without terminator, then the data) and a 16-byte MD5 of every byte before it. Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char conPackMagic[4] = {'P', 'A', 'C', 'K'};
inline constexpr uint32_t PACK_DIGEST_BYTES = 16;
// The longest name: the unpacker's buffer holds "C:\" and this many bytes of name.
inline constexpr uint32_t PACK_NAME_MAX_BYTES = 1552;

struct PackHeader {
  char magic[4];
  uint32_t reserved;
  uint32_t count;
  uint16_t major;
  uint16_t minor;
  uint8_t reserved2[64];
};
static_assert(sizeof(PackHeader) == 80);
static_assert(offsetof(PackHeader, count) == 8 && offsetof(PackHeader, major) == 12 && offsetof(PackHeader, minor) == 14);

struct PackEntry {
  uint32_t offset;       // file offset of the record
  uint32_t name_length;  // bytes of UTF-16LE name
  uint32_t data_length;
};
static_assert(sizeof(PackEntry) == 12);

// A record: name_length bytes of name (char16_t units; wchar_t is 4 bytes on the host), then the data.
struct PackRecord {
  const char16_t* name;
  const uint8_t* data;
};

struct PackDigest {
  uint8_t md5[PACK_DIGEST_BYTES];
};
static_assert(sizeof(PackDigest) == 16);

// The smallest pack: a header and a digest.
inline constexpr uint64_t PACK_MIN_BYTES = sizeof(PackHeader) + sizeof(PackDigest);
