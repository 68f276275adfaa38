// The four line extractors: one walk over characters of either width, with or without break
// candidates.
#include "consel_extract.h"

#include <cstring>

namespace {

constexpr bool is_delimiter(uint32_t c) { return c == ' ' || c == ';' || c == ':' || c == ','; }

// A text seen as characters: UTF-16 units (2 bytes each) or 8-bit characters of 1 or 2 bytes.
struct UniText {
  const char* text;
  int bytes;
  ConselUniWidth width;
  static constexpr int conUnit = 2;
  uint32_t unit(int at) const {
    char16_t u;
    memcpy(&u, text + at, 2);
    return u;
  }
  // Length (0: does not fit whole) and width of the character at byte at.
  int measure(int at, int* w) const {
    if (bytes - at < 2) return 0;
    *w = width((char16_t)unit(at));
    return 2;
  }
  uint32_t code(int at) const { return bytes - at >= 2 ? unit(at) : 0xFFFFFFFFu; }
};

struct AscText {
  const char* text;
  int bytes;
  ConselAscWidth width;
  static constexpr int conUnit = 1;
  int measure(int at, int* w) const {
    *w = 0;
    int n = width(text + at, w);
    if (n < 1) n = 1;
    return n <= bytes - at ? n : 0;
  }
  // A one-byte character's value; a lead byte or the end matches no delimiter.
  uint32_t code(int at) const {
    if (at >= bytes) return 0xFFFFFFFFu;
    auto c = (unsigned char)text[at];
    return c < 0x80 ? c : 0xFFFFFFFFu;
  }
};

template <typename Text>
int extract(const Text& t, int max_width, int extra, bool wordbreak) {
  constexpr int u = Text::conUnit;
  if (t.bytes < u) return 0;
  int sum = 0, candidate = 0;
  bool seen = false;
  int at = 0;
  while (at < t.bytes) {
    if (t.code(at) == '\r' && t.code(at + u) == '\n') return at + 2 * u;
    int w = 0;
    int len = t.measure(at, &w);
    if (len == 0) return at;  // a cut character ends the line before it
    if (sum + w > max_width) {
      if (!wordbreak || is_delimiter(t.code(at)) || !seen) return at;
      return candidate;
    }
    sum += w + extra;
    at += len;
    if (wordbreak && is_delimiter(t.code(at))) {
      candidate = at;
      seen = true;
    }
  }
  return at;
}

}  // namespace

int consel_extract_uni_wordbreak(const char* text, int bytes, int max_width, int extra, ConselUniWidth width) {
  return text && width ? extract(UniText{text, bytes, width}, max_width, extra, true) : 0;
}

int consel_extract_uni_nowordbreak(const char* text, int bytes, int max_width, int extra, ConselUniWidth width) {
  return text && width ? extract(UniText{text, bytes, width}, max_width, extra, false) : 0;
}

int consel_extract_asc_wordbreak(const char* text, int bytes, int max_width, int extra, ConselAscWidth width) {
  return text && width ? extract(AscText{text, bytes, width}, max_width, extra, true) : 0;
}

int consel_extract_asc_nowordbreak(const char* text, int bytes, int max_width, int extra, ConselAscWidth width) {
  return text && width ? extract(AscText{text, bytes, width}, max_width, extra, false) : 0;
}
