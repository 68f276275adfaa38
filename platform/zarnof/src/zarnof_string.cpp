// Wide strings, numbers as text and code-page conversion.
#include "zarnof/zarnof_string.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "zarnof_text.h"

namespace {

// Copies, compares and converts 16-bit text in buffers the caller supplies. The three comparison
// functions share one loop, treat a null string as empty and fold only the letters A to Z, while
// the copying functions return null when given a null pointer.
WCHAR fold(WCHAR c) { return c >= u'A' && c <= u'Z' ? (WCHAR)(c + 32) : c; }

// A negative n means no length limit; otherwise at most n characters count. Stopping at a shared
// terminator keeps both reads inside their strings.
int compare(LPCWSTR a, LPCWSTR b, int n, bool nocase) {
  for (int i = 0; n < 0 || i < n; ++i) {
    WCHAR x = nocase ? fold(a[i]) : a[i], y = nocase ? fold(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

}  // namespace

int lstrlenW(LPCWSTR s) { return (int)zar_wlen(s); }

LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  // memmove lets the two strings overlap, and the extra character carries the terminator.
  memmove(dst, src, (zar_wlen(src) + 1) * sizeof(WCHAR));
  return dst;
}

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  if (!dst || !src || max <= 0) return nullptr;
  int i = 0;
  // max includes the terminator: "hello" with max 4 gives "hel".
  for (; i + 1 < max && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  lstrcpyW(dst + zar_wlen(dst), src);
  return dst;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return compare(a ? a : u"", b ? b : u"", -1, false); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return compare(a ? a : u"", b ? b : u"", -1, true); }
int lstrcmpin(LPCWSTR a, LPCWSTR b, int n) { return compare(a ? a : u"", b ? b : u"", n, true); }

LPWSTR litot(int value, LPWSTR buf, int radix) {
  if (!buf) return buf;
  if (radix < 2 || radix > 36) radix = 10;
  char tmp[40];
  int n = 0;
  bool neg = value < 0 && radix == 10;
  // Negating as unsigned also covers the lowest int. Outside radix 10 the bits are shown unsigned,
  // so -1 in radix 16 is "ffffffff".
  uint32_t v = neg ? 0u - (uint32_t)value : (uint32_t)value;
  do {
    uint32_t d = v % (uint32_t)radix;
    tmp[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
    v /= (uint32_t)radix;
  } while (v);
  int o = 0;
  if (neg) buf[o++] = u'-';
  while (n) buf[o++] = (WCHAR)tmp[--n];
  buf[o] = 0;
  return buf;
}

int lttoi(LPCWSTR s) {
  if (!s) return 0;
  while (*s == u' ' || *s == u'\t' || *s == u'\r' || *s == u'\n') ++s;
  bool neg = *s == u'-';
  if (*s == u'-' || *s == u'+') ++s;
  int64_t v = 0;
  // Further digits are skipped once v reaches 2^31, so it cannot overflow 64 bits before the clamp
  // below.
  for (; *s >= u'0' && *s <= u'9'; ++s)
    if (v < 0x80000000ll) v = v * 10 + (*s - u'0');
  if (v > 0x7FFFFFFFll) v = neg ? 0x80000000ll : 0x7FFFFFFFll;
  return neg ? (int)-v : (int)v;
}

LPWSTR litotime(int seconds, LPWSTR buf) {
  if (!buf) return buf;
  if (seconds < 0) seconds = 0;
  char tmp[24];
  // 3725 seconds gives "01:02:05"; the hours may grow past two digits.
  snprintf(tmp, sizeof tmp, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  int i = 0;
  for (; tmp[i]; ++i) buf[i] = (WCHAR)tmp[i];
  buf[i] = 0;
  return buf;
}
