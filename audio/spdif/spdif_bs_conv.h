// Conversions between the byte layouts of AC-3 and DTS streams: byte stream (0), 16-bit
// big-endian (1) and little-endian (2) words, 14-bit big-endian (5) and little-endian (6)
// words. Each returns the bytes it wrote.
#pragma once

#include <cstdint>

using bs_conv_fn = int (*)(const uint8_t* src, uint8_t* dst, int len);

int bs_conv_copy(const uint8_t* src, uint8_t* dst, int len);
// Exchanges the bytes of every 16-bit word; an odd length is padded with one zero byte.
int bs_conv_swab16(const uint8_t* src, uint8_t* dst, int len);
// Every 7 bytes become four 16-bit words of 14 bits (the top two bits 0), and back; a last
// short group is padded with zero bytes.
int bs_conv_8_14be(const uint8_t* src, uint8_t* dst, int len);
int bs_conv_8_14le(const uint8_t* src, uint8_t* dst, int len);
int bs_conv_14be_8(const uint8_t* src, uint8_t* dst, int len);
int bs_conv_14le_8(const uint8_t* src, uint8_t* dst, int len);
// Swap, then pack; unpack, then swap.
int bs_conv_16le_14be(const uint8_t* src, uint8_t* dst, int len);
int bs_conv_16le_14le(const uint8_t* src, uint8_t* dst, int len);
int bs_conv_14be_16le(const uint8_t* src, uint8_t* dst, int len);
int bs_conv_14le_16le(const uint8_t* src, uint8_t* dst, int len);

// The conversion from one stream format to another (0, 1, 2, 5, 6); null for other formats.
bs_conv_fn bs_conversion(int in_format, int out_format);
// Formats 5 and 6.
bool is_14bit(int format);
// Room a conversion of len bytes may need: the packings grow 7 bytes to 8 (after a swap
// that may add one).
inline constexpr int bs_conv_room(int len) { return (len + 7) / 7 * 8 + 2; }
