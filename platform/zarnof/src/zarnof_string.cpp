// Wide strings, numbers as text and code-page conversion.
#include "zarnof/zarnof_string.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "zarnof_state.h"
#include "zarnof_text.h"

namespace {

WCHAR fold(WCHAR c) { return c >= u'A' && c <= u'Z' ? (WCHAR)(c + 32) : c; }

int compare(LPCWSTR a, LPCWSTR b, int n, bool nocase) {
  for (int i = 0; n < 0 || i < n; ++i) {
    WCHAR x = nocase ? fold(a[i]) : a[i], y = nocase ? fold(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

UINT resolve(UINT codepage) { return codepage == CP_ACP ? (UINT)zar_knob("codepage", 936) : codepage; }

// Decodes an 8-bit code page with iconv, one invalid byte at a time to U+FFFD.
std::u16string decode(UINT cp, const char* s, size_t len) {
  if (cp == CP_UTF8) return zar_utf8_to_16(s, len);
  char name[32];
  snprintf(name, sizeof name, "CP%u", cp);
  iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == (iconv_t)-1) return zar_utf8_to_16(s, len);
  std::u16string out;
  char* in = const_cast<char*>(s);
  size_t left = len;
  while (left) {
    char16_t buf[256];
    char* o = reinterpret_cast<char*>(buf);
    size_t room = sizeof buf;
    size_t r = iconv(cd, &in, &left, &o, &room);
    out.append(buf, (size_t)(reinterpret_cast<char16_t*>(o) - buf));
    if (r == (size_t)-1 && errno != E2BIG) {
      out.push_back(0xFFFD);  // invalid or cut sequence
      ++in;
      --left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::string encode(UINT cp, const WCHAR* s, size_t len, const char* def, BOOL* used) {
  if (cp == CP_UTF8) return zar_utf16_to_8(s, len);
  char name[32];
  snprintf(name, sizeof name, "CP%u", cp);
  iconv_t cd = iconv_open(name, "UTF-16LE");
  if (cd == (iconv_t)-1) return zar_utf16_to_8(s, len);
  std::string out;
  for (size_t i = 0; i < len; ++i) {
    size_t units = (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < len) ? 2 : 1;
    char* in = reinterpret_cast<char*>(const_cast<WCHAR*>(s + i));
    size_t left = units * 2;
    char buf[16];
    char* o = buf;
    size_t room = sizeof buf;
    if (iconv(cd, &in, &left, &o, &room) == (size_t)-1) {
      out += def ? def : "?";
      if (used) *used = TRUE;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(buf, (size_t)(o - buf));
    }
    i += units - 1;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

int lstrlenW(LPCWSTR s) { return (int)zar_wlen(s); }

LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  memmove(dst, src, (zar_wlen(src) + 1) * sizeof(WCHAR));
  return dst;
}

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  if (!dst || !src || max <= 0) return nullptr;
  int i = 0;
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
  for (; *s >= u'0' && *s <= u'9'; ++s)
    if (v < 0x80000000ll) v = v * 10 + (*s - u'0');
  if (v > 0x7FFFFFFFll) v = neg ? 0x80000000ll : 0x7FFFFFFFll;
  return neg ? (int)-v : (int)v;
}

LPWSTR litotime(int seconds, LPWSTR buf) {
  if (!buf) return buf;
  if (seconds < 0) seconds = 0;
  char tmp[24];
  snprintf(tmp, sizeof tmp, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  int i = 0;
  for (; tmp[i]; ++i) buf[i] = (WCHAR)tmp[i];
  buf[i] = 0;
  return buf;
}

int MultiByteToWideChar(UINT codepage, DWORD, LPCSTR src, int src_len, LPWSTR dst, int dst_len) {
  if (!src || dst_len < 0) return 0;
  size_t len = src_len < 0 ? strlen(src) + 1 : (size_t)src_len;  // -1 takes the terminator too
  std::u16string w = decode(resolve(codepage), src, len);
  if (dst_len == 0) return (int)w.size();
  if (!dst || w.size() > (size_t)dst_len) return 0;
  memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
  return (int)w.size();
}

int WideCharToMultiByte(UINT codepage, DWORD, LPCWSTR src, int src_len, LPSTR dst, int dst_len, LPCSTR def,
                        BOOL* used) {
  if (used) *used = FALSE;
  if (!src || dst_len < 0) return 0;
  size_t len = src_len < 0 ? zar_wlen(src) + 1 : (size_t)src_len;
  std::string s = encode(resolve(codepage), src, len, def, used);
  if (dst_len == 0) return (int)s.size();
  if (!dst || s.size() > (size_t)dst_len) return 0;
  memcpy(dst, s.data(), s.size());
  return (int)s.size();
}
