// The ECMA-167 descriptors the reader uses: little-endian fields at fixed offsets of a
// 2048-byte block, each descriptor opened by a 16-byte tag.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint16_t {
  UDF_TAG_PRIMARY_VOLUME = 1,
  UDF_TAG_ANCHOR = 2,
  UDF_TAG_PARTITION = 5,
  UDF_TAG_LOGICAL_VOLUME = 6,
  UDF_TAG_TERMINATING = 8,
  UDF_TAG_FILE_SET = 256,
  UDF_TAG_FILE_IDENTIFIER = 257,
  UDF_TAG_FILE_ENTRY = 261,
  UDF_TAG_EXTENDED_FILE_ENTRY = 266,
};

inline constexpr uint32_t conUdfAnchorBlock = 256;
inline constexpr size_t conUdfTagSize = 16;
inline constexpr size_t conUdfTagChecksum = 4;

// Anchor: the main and reserve volume descriptor sequences (extent: length, location).
inline constexpr size_t conUdfAnchorMain = 16;
inline constexpr size_t conUdfAnchorReserve = 24;
// Primary volume descriptor.
inline constexpr size_t conUdfPvdVolumeId = 24;  // 32-byte dstring
inline constexpr size_t conUdfPvdVolumeSet = 72;  // 128-byte dstring
// Partition descriptor.
inline constexpr size_t conUdfPdNumber = 22;
inline constexpr size_t conUdfPdAccess = 184;
inline constexpr size_t conUdfPdStart = 188;
inline constexpr size_t conUdfPdLength = 192;
// Logical volume descriptor.
inline constexpr size_t conUdfLvdIdentifier = 84;
inline constexpr size_t conUdfLvdBlockSize = 212;
// File set descriptor: the root directory's ICB (long allocation descriptor).
inline constexpr size_t conUdfFsdRoot = 400;
// File entry.
inline constexpr size_t conUdfFeFileType = 27;
inline constexpr size_t conUdfFeIcbFlags = 34;
inline constexpr size_t conUdfFeEaLength = 168;
inline constexpr size_t conUdfFeAdLength = 172;
inline constexpr size_t conUdfFeFixed = 176;
// File identifier descriptor.
inline constexpr size_t conUdfFidCharacteristics = 18;
inline constexpr size_t conUdfFidNameLength = 19;
inline constexpr size_t conUdfFidIcb = 20;
inline constexpr size_t conUdfFidImplLength = 36;
inline constexpr size_t conUdfFidFixed = 38;
// Allocation descriptors: short, long, extended.
inline constexpr size_t conUdfShortAd = 8;
inline constexpr size_t conUdfLongAd = 16;
inline constexpr size_t conUdfExtAd = 20;
inline constexpr uint32_t conUdfExtentLengthMask = 0x3fffffff;  // the top two bits: extent type

inline constexpr uint8_t conUdfFileDirectory = 4;
inline constexpr uint8_t conUdfFidDeleted = 0x04;
inline constexpr uint8_t conUdfFidParent = 0x08;

inline uint16_t udf_le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t udf_le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The tag's checksum: the sum of its bytes but the checksum itself.
inline uint8_t udf_tag_sum(const uint8_t* tag) {
  uint8_t sum = 0;
  for (size_t i = 0; i < conUdfTagSize; ++i)
    if (i != conUdfTagChecksum) sum = (uint8_t)(sum + tag[i]);
  return sum;
}

inline bool udf_tag_is(const uint8_t* tag, uint16_t id) {
  return udf_le16(tag) == id && udf_tag_sum(tag) == tag[conUdfTagChecksum];
}
