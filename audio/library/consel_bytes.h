// Numbers of the tag and database formats, read and written byte by byte.
#pragma once

#include <cstdint>

// Single bytes are combined, so p may have any alignment: 10 01 gives 0x0110, which is 272.
inline uint16_t consel_le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t consel_le32(const unsigned char* p) {
  // Widening comes before the shift; as an int, a top byte of 0x80 or more would run into the sign
  // bit.
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint32_t consel_be32(const unsigned char* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}
inline void consel_put16(unsigned char* p, uint16_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}
inline void consel_put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
