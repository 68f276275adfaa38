/*
 * Converts AC-3 and DTS data between byte orders and between 8-bit and 14-bit packing.
 * bs_conversion picks a function from a 5 by 5 table, and the public functions are thin wrappers
 * over a byte swap, pack and unpack. The conversions between 16-bit little-endian and 14-bit words
 * go through a temporary big-endian copy. The caller provides dst with the room given by
 * bs_conv_room, since the output can be longer than the input.
 */
#include "spdif_bs_conv.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int kGroupBytes = 7;  // 56 bits
constexpr int kGroupWords = 4;  // of 14 bits

void put16(uint8_t* p, uint16_t v, bool big) {
  p[big ? 0 : 1] = uint8_t(v >> 8);
  p[big ? 1 : 0] = uint8_t(v);
}

uint16_t get16(const uint8_t* p, bool big) { return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }

// Collects 7 bytes, first byte highest, and cuts them into 14-bit words from the top. The bytes 7F
// FE 80 01 begin with the words 0x1FFF and 0x2800. Each group writes 8 bytes for 7 read, so src
// and dst must not be the same buffer: the output would overtake the input.
int pack(const uint8_t* src, uint8_t* dst, int len, bool big) {
  int out = 0;
  for (int i = 0; i < len; i += kGroupBytes) {
    uint64_t v = 0;
    for (int k = 0; k < kGroupBytes; ++k) v = v << 8 | (i + k < len ? src[i + k] : 0);
    for (int w = 0; w < kGroupWords; ++w, out += 2) put16(dst + out, uint16_t(v >> (14 * (3 - w)) & 0x3FFF), big);
  }
  return out;
}

// The reverse of pack: the top two bits of each word are dropped, and a word that is not complete
// within len counts as 0. The result is a multiple of 7 bytes, so 16 bytes give 14.
int unpack(const uint8_t* src, uint8_t* dst, int len, bool big) {
  int out = 0;
  for (int i = 0; i < len; i += 2 * kGroupWords) {
    uint64_t v = 0;
    for (int w = 0; w < kGroupWords; ++w) {
      const int at = i + 2 * w;
      v = v << 14 | (at + 1 < len ? get16(src + at, big) & 0x3FFF : 0);
    }
    for (int k = 0; k < kGroupBytes; ++k) dst[out++] = uint8_t(v >> (8 * (6 - k)));
  }
  return out;
}

// The swapped copy in its own memory: src and dst of a combined row may be one buffer.
std::vector<uint8_t> swapped(const uint8_t* src, int len) {
  // One spare byte for the padding of an odd length; the resize then cuts to the bytes really
  // produced.
  std::vector<uint8_t> tmp(size_t(len) + 1);
  tmp.resize(size_t(bs_conv_swab16(src, tmp.data(), len)));
  return tmp;
}

int unpack_swab(const uint8_t* src, uint8_t* dst, int len, bool big) {
  std::vector<uint8_t> tmp(size_t(bs_conv_room(len)));
  // unpack may return an odd count, which the swap rounds up: 8 bytes in, 7 unpacked, 8 written.
  return bs_conv_swab16(tmp.data(), dst, unpack(src, tmp.data(), len, big));
}

constexpr std::array<int, 5> bs_index = {0, 1, 2, 5, 6};

// Rows: input format, columns: output format, both in the order of bs_index.
constexpr bs_conv_fn conv[5][5] = {
    {bs_conv_copy, bs_conv_copy, bs_conv_swab16, bs_conv_8_14be, bs_conv_8_14le},
    {bs_conv_copy, bs_conv_copy, bs_conv_swab16, bs_conv_8_14be, bs_conv_8_14le},
    {bs_conv_swab16, bs_conv_swab16, bs_conv_copy, bs_conv_16le_14be, bs_conv_16le_14le},
    {bs_conv_14be_8, bs_conv_14be_8, bs_conv_14be_16le, bs_conv_copy, bs_conv_swab16},
    {bs_conv_14le_8, bs_conv_14le_8, bs_conv_14le_16le, bs_conv_swab16, bs_conv_copy},
};

int index_of(int format) {
  for (size_t i = 0; i < bs_index.size(); ++i)
    if (bs_index[i] == format) return int(i);
  return -1;
}

}  // namespace

int bs_conv_copy(const uint8_t* src, uint8_t* dst, int len) {
  if (src != dst) memmove(dst, src, size_t(len));
  return len;
}

// Works in place too. The last odd byte is moved before its old place is zeroed: 01 02 03 becomes
// 02 01 00 03, so dst needs len + 1 bytes.
int bs_conv_swab16(const uint8_t* src, uint8_t* dst, int len) {
  for (int i = 0; i + 1 < len; i += 2) {
    const uint8_t a = src[i];
    dst[i] = src[i + 1];
    dst[i + 1] = a;
  }
  if (len % 2 == 0) return len;
  dst[len] = src[len - 1];
  dst[len - 1] = 0;
  return len + 1;
}

int bs_conv_8_14be(const uint8_t* src, uint8_t* dst, int len) { return pack(src, dst, len, true); }
int bs_conv_8_14le(const uint8_t* src, uint8_t* dst, int len) { return pack(src, dst, len, false); }
int bs_conv_14be_8(const uint8_t* src, uint8_t* dst, int len) { return unpack(src, dst, len, true); }
int bs_conv_14le_8(const uint8_t* src, uint8_t* dst, int len) { return unpack(src, dst, len, false); }

int bs_conv_16le_14be(const uint8_t* src, uint8_t* dst, int len) {
  std::vector<uint8_t> tmp = swapped(src, len);
  return pack(tmp.data(), dst, int(tmp.size()), true);
}

int bs_conv_16le_14le(const uint8_t* src, uint8_t* dst, int len) {
  std::vector<uint8_t> tmp = swapped(src, len);
  return pack(tmp.data(), dst, int(tmp.size()), false);
}

int bs_conv_14be_16le(const uint8_t* src, uint8_t* dst, int len) { return unpack_swab(src, dst, len, true); }
int bs_conv_14le_16le(const uint8_t* src, uint8_t* dst, int len) { return unpack_swab(src, dst, len, false); }

bs_conv_fn bs_conversion(int in_format, int out_format) {
  const int i = index_of(in_format), o = index_of(out_format);
  return i < 0 || o < 0 ? nullptr : conv[i][o];
}

bool is_14bit(int format) { return format == 5 || format == 6; }
