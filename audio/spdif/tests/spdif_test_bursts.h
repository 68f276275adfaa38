// The IEC 61937 layout as the tests expect it, written from the standard and not from the
// burst builder.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes swab(const Bytes& b) {
  Bytes s(b);
  for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
  return s;
}

// Preamble (8 zero bytes, Pa, Pb, Pc, Pd as little-endian words), payload, zero fill.
inline Bytes burst(int dataType, const Bytes& payload, size_t size) {
  Bytes b(size, 0);
  const uint16_t words[] = {0xF872, 0x4E1F, uint16_t(dataType), uint16_t(payload.size() * 8)};
  for (int i = 0; i < 4; ++i) {
    b[size_t(8 + 2 * i)] = uint8_t(words[i]);
    b[size_t(9 + 2 * i)] = uint8_t(words[i] >> 8);
  }
  memcpy(b.data() + 16, payload.data(), payload.size());
  return b;
}

// A raw frame: the payload at offset 0, zero fill.
inline Bytes raw(const Bytes& payload, size_t size) {
  Bytes b(size, 0);
  memcpy(b.data(), payload.data(), payload.size());
  return b;
}
