// Code pages over the C library's iconv: CP_UTF8, CP_ACP (the configured page) and "CPnnn".
#include "zarnof/zarnof_codepage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Open conversions of this thread by (to, from), reset before each use: text measuring converts
// one character at a time.
struct IconvCache {
  struct Entry {
    std::string to, from;
    iconv_t cd;
  };
  std::vector<Entry> open;
  ~IconvCache() {
    for (Entry& e : open) iconv_close(e.cd);
  }
  iconv_t get(const char* to, const char* from) {
    for (Entry& e : open)
      if (e.to == to && e.from == from) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    iconv_t cd = iconv_open(to, from);
    if (cd != (iconv_t)-1) open.push_back({to, from, cd});
    return cd;
  }
};
thread_local IconvCache t_iconv;

UINT effective_codepage(UINT codePage) {
  if (codePage != CP_ACP) return codePage;
  const char* env = getenv("ZAR_CODEPAGE");
  if (env && *env) {
    UINT cp = (UINT)strtoul(env, nullptr, 10);
    if (cp) return cp;
  }
  return ZAR_DEFAULT_CODEPAGE;
}

void codepage_name(UINT cp, char* name, size_t size) {
  if (cp == CP_UTF8) snprintf(name, size, "UTF-8");
  else snprintf(name, size, "CP%u", cp);
}

// Converts whole input; returns false on an unknown code page. Invalid input bytes are
// replaced (U+FFFD one way, '?' the other) rather than failing the whole text.
bool convert(const char* to, const char* from, const char* in, size_t inLen, size_t unit, const char* replacement,
             size_t replacementLen, std::string* out) {
  iconv_t cd = t_iconv.get(to, from);
  if (cd == (iconv_t)-1) return false;
  out->clear();
  char buf[4096];
  char* src = const_cast<char*>(in);
  size_t left = inLen;
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out->append(buf, (size_t)(dst - buf));
    if (r == (size_t)-1) {
      if (errno == E2BIG) continue;
      // EILSEQ or a sequence cut by the end: replace one input unit and go on.
      out->append(replacement, replacementLen);
      size_t skip = left < unit ? left : unit;
      src += skip;
      left -= skip;
    }
  }
  return true;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst, int cchWideChar) {
  if (!src || cbMultiByte == 0 || cchWideChar < 0) return 0;
  size_t len = cbMultiByte < 0 ? strlen(src) + 1 : (size_t)cbMultiByte;
  UINT cp = effective_codepage(codePage);
  // ASCII is itself in CP936 and UTF-8: short ASCII input (text measuring asks per character)
  // needs no conversion.
  if ((cp == 936 || cp == CP_UTF8) && len <= 4 && dst && (size_t)cchWideChar >= len) {
    size_t i = 0;
    while (i < len && (unsigned char)src[i] < 0x80) ++i;
    if (i == len) {
      for (i = 0; i < len; ++i) dst[i] = (unsigned char)src[i];
      return (int)len;
    }
  }
  // One CP936 double-byte character: remembered per thread once converted to one unit.
  thread_local std::unique_ptr<char16_t[]> t_pairs;
  bool pair = cp == 936 && len == 2 && (unsigned char)src[0] >= 0x81;
  uint16_t key = pair ? (uint16_t)((unsigned char)src[0] << 8 | (unsigned char)src[1]) : 0;
  if (pair && t_pairs && t_pairs[key] && dst && cchWideChar >= 1) {
    dst[0] = t_pairs[key];
    return 1;
  }
  char name[32];
  codepage_name(cp, name, sizeof name);
  static const char16_t conReplacement = 0xFFFD;
  std::string wide;
  if (!convert("UTF-16LE", name, src, len, 1, reinterpret_cast<const char*>(&conReplacement), 2, &wide)) return 0;
  size_t units = wide.size() / 2;
  if (pair && units == 1) {
    if (!t_pairs) t_pairs.reset(new char16_t[65536]());
    memcpy(&t_pairs[key], wide.data(), 2);
  }
  if (cchWideChar == 0) return (int)units;
  if (!dst || units > (size_t)cchWideChar) return 0;
  memcpy(dst, wide.data(), units * 2);
  return (int)units;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst, int cbMultiByte,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (!src || cchWideChar == 0 || cbMultiByte < 0) return 0;
  size_t units = 0;
  if (cchWideChar < 0) {
    while (src[units]) ++units;
    ++units;
  } else {
    units = (size_t)cchWideChar;
  }
  char name[32];
  codepage_name(effective_codepage(codePage), name, sizeof name);
  const char* repl = defaultChar ? defaultChar : "?";
  std::string narrow;
  if (!convert(name, "UTF-16LE", reinterpret_cast<const char*>(src), units * 2, 2, repl, strlen(repl), &narrow))
    return 0;
  if (usedDefaultChar) *usedDefaultChar = FALSE;
  if (cbMultiByte == 0) return (int)narrow.size();
  if (!dst || narrow.size() > (size_t)cbMultiByte) return 0;
  memcpy(dst, narrow.data(), narrow.size());
  return (int)narrow.size();
}
