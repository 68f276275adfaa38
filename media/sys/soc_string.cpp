#include "soc_log.h"
#include "sys/soc_string.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

size_t SOC_StrLen(const char* str) {
  return strlen(str);
}

int SOC_Stat(const char* path) {
  struct stat st;
  return stat(path, &st);
}

int SOC_UnicodeStrLen(const unsigned char* str) {
  if (str == nullptr) return 0;
  int bytes = 0;
  while (str[bytes] != 0 || str[bytes + 1] != 0) bytes += 2;
  return bytes;
}

// UTF-8 of one unit into out; the number of bytes (1 to 3).
static size_t soc_utf8_encode(unsigned u, char* out) {
  if (u <= 0x7F) {
    out[0] = char(u);
    return 1;
  }
  if (u <= 0x7FF) {
    out[0] = char(0xC0 | (u >> 6));
    out[1] = char(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = char(0xE0 | (u >> 12));
  out[1] = char(0x80 | ((u >> 6) & 0x3F));
  out[2] = char(0x80 | (u & 0x3F));
  return 3;
}

// Converts `units` units of src into dst, never writing more than cap bytes; stops before a
// character that would not fit and always terminates (cap > 0).
static void soc_utf16_to_utf8(const unsigned char* src, size_t units, char* dst, size_t cap) {
  size_t at = 0;
  for (size_t i = 0; i < units; i++) {
    char enc[3];
    size_t n = soc_utf8_encode(unsigned(src[2 * i]) << 8 | src[2 * i + 1], enc);
    if (at + n + 1 > cap) break;
    memcpy(dst + at, enc, n);
    at += n;
  }
  dst[at] = 0;
}

char* SOC_UnicodeString2Utf8(const unsigned char* src, char* dst) {
  if (src == nullptr) {
    soc_log_info("__%d__ %s :::: NULL return\n", 210, __func__);
    return nullptr;
  }
  size_t units = size_t(SOC_UnicodeStrLen(src)) / 2;
  soc_utf16_to_utf8(src, units, dst, 3 * units + 1);
  return dst;
}

unsigned char* SOC_Utf82UnicodeString(const char* src, unsigned char* dst) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  unsigned char* out = dst;
  for (;;) {
    unsigned lead = *s++;
    if (lead == 0) break;
    if (lead < 0x80) {
      *out++ = 0;
      *out++ = (unsigned char)lead;
      continue;
    }
    // A sequence cut by the terminator ends the string: the NUL is never taken as a
    // continuation byte, so nothing past it is read.
    unsigned p1 = *s;
    if (p1 == 0) break;
    s++;
    if (lead >= 0xE0) {
      unsigned p2 = *s;
      if (p2 == 0) break;
      s++;
      *out++ = (unsigned char)((lead << 4) | ((p1 >> 2) & 0x0F));
      *out++ = (unsigned char)((p1 << 6) | (p2 & 0x3F));
    } else {
      *out++ = (unsigned char)((lead >> 2) & 0x07);
      *out++ = (unsigned char)((lead << 6) | (p1 & 0x3F));
    }
  }
  *out++ = 0;
  *out = 0;
  return dst;
}

void SOC_UnicodePrintf(const unsigned char* str) {
  char buf[1028];
  memset(buf, 0, sizeof buf);
  size_t units = size_t(SOC_UnicodeStrLen(str)) / 2;
  if (str != nullptr) soc_utf16_to_utf8(str, units, buf, sizeof buf);
  soc_log_info("unicode printf:%s:\n", buf);
}
