// UTF-16 strings of the consel_ modules (char16_t, lengths in bytes) and the UTF-8 conversion.
#pragma once

// Copies src with its terminator; the bytes copied without it. No bound: constant sources only.
int consel_uni_strcpy(char16_t* dst, const char16_t* src);
// Copies at most dst_bytes / 2 - 1 units of src, cut there, and always terminates (dst_bytes
// of 2 or more); the bytes copied without the terminator.
int consel_uni_strlcpy(char16_t* dst, int dst_bytes, const char16_t* src);
// Bytes (units x 2) before the terminator.
int consel_uni_strlen(const char16_t* text);
// The first (last) unit equal to unit within bytes, or within the terminated text when bytes
// is 0 or less; null when absent.
const char16_t* consel_uni_strchr(const char16_t* text, int bytes, char16_t unit);
const char16_t* consel_uni_strrchr(const char16_t* text, int bytes, char16_t unit);
// UTF-8 to UTF-16 into dst of dst_bytes: a lead byte 0xE0 or above takes three bytes, 0xC0 to
// 0xDF two, any other byte one unchanged. Stops at the end of the input, at a cut sequence or
// when dst is full (at most (dst_bytes - 2) / 2 units); always terminated. The bytes written
// without the terminator; empty for a negative count or dst_bytes below 3.
int utf_utf82uni(const unsigned char* utf8, int count, char16_t* dst, int dst_bytes);
