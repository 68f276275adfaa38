// UTF-16 string helpers and the UTF-8 conversion.
#include "consel_string.h"

int consel_uni_strcpy(char16_t* dst, const char16_t* src) {
  int n = 0;
  while ((dst[n] = src[n]) != 0) ++n;
  return n * 2;
}

int consel_uni_strlcpy(char16_t* dst, int dst_bytes, const char16_t* src) {
  if (!dst || dst_bytes < 2) return 0;
  // One unit is kept for the terminator: 8 bytes give room for 3 units, and the result is at most
  // 6. A null src leaves an empty string.
  int room = dst_bytes / 2 - 1;
  int n = 0;
  if (src)
    while (n < room && src[n] != 0) {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = 0;
  return n * 2;
}

int consel_uni_strlen(const char16_t* text) {
  if (!text) return 0;
  int n = 0;
  while (text[n] != 0) ++n;
  return n * 2;
}

const char16_t* consel_uni_strchr(const char16_t* text, int bytes, char16_t unit) {
  if (!text) return nullptr;
  // A positive byte count is trusted as it stands, so the search does not stop at a terminator
  // inside it.
  int units = bytes > 0 ? bytes / 2 : consel_uni_strlen(text) / 2;
  for (int i = 0; i < units; ++i)
    if (text[i] == unit) return text + i;
  return nullptr;
}

const char16_t* consel_uni_strrchr(const char16_t* text, int bytes, char16_t unit) {
  if (!text) return nullptr;
  int units = bytes > 0 ? bytes / 2 : consel_uni_strlen(text) / 2;
  for (int i = units - 1; i >= 0; --i)
    if (text[i] == unit) return text + i;
  return nullptr;
}

int utf_utf82uni(const unsigned char* utf8, int count, char16_t* dst, int dst_bytes) {
  if (!dst || dst_bytes < 2) return 0;
  dst[0] = 0;
  if (!utf8 || count < 0 || dst_bytes < 3) return 0;
  int room = (dst_bytes - 2) / 2;
  int in = 0, out = 0;
  while (in < count && out < room) {
    unsigned lead = utf8[in];
    if (lead >= 0xE0) {
      if (count - in < 3) break;
      // The cast to 16 bits drops the upper bits of the lead: E4 B8 AD gives 0x4000 | 0xE00 | 0x2D
      // = 0x4E2D.
      dst[out++] = (char16_t)((lead << 12) | (utf8[in + 1] & 63u) << 6 | (utf8[in + 2] & 63u));
      in += 3;
    } else if (lead >= 0xC0) {
      if (count - in < 2) break;
      // C3 A9 gives 0xC0 | 0x29 = 0xE9; the mask 127 clears the top bit of the second byte.
      dst[out++] = (char16_t)((lead & 0x3Fu) << 6 | (utf8[in + 1] & 127u));
      in += 2;
    } else {
      dst[out++] = (char16_t)lead;
      in += 1;
    }
  }
  dst[out] = 0;
  return out * 2;
}
