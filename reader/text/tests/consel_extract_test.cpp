// The four line extractors over one table: word breaks before delimiters, CR LF, hard breaks,
// characters cut by the end of the bytes.
#include <gtest/gtest.h>

#include <string>

#include "consel_extract.h"

namespace {

// ASCII 10 pixels, any other unit 20.
int uni_width(char16_t u) { return u < 0x80 ? 10 : 20; }
int asc_width(const char* t, int* w) {
  bool two = (unsigned char)t[0] >= 0x80;
  *w = two ? 20 : 10;
  return two ? 2 : 1;
}

std::string utf16(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(ConselExtract, LinesOfBothWidthsWithAndWithoutWordBreak) {
  struct Case {
    const char* name;
    std::string text;  // 8-bit; the UTF-16 run widens every byte to one unit
    int bytes;         // bytes given (-1: all)
    int max_width, extra;
    int word, noword;  // results in characters
  } cases[] = {
      {"fits whole", "hello", -1, 100, 0, 5, 5},
      {"break before the blank", "hello world", -1, 80, 0, 5, 8},
      {"blank at the edge ends the line", "abcdefgh ij", -1, 80, 0, 8, 8},
      {"comma, colon, semicolon", "ab,cd:ef;gh", -1, 70, 0, 5, 7},
      {"CR LF ends and belongs", "ab\r\ncd", -1, 100, 0, 4, 4},
      {"lone LF is measured", "ab\ncd", -1, 100, 0, 5, 5},
      {"CR at the end is measured", "ab\r", -1, 100, 0, 3, 3},
      {"hard break", "abcdefghij", -1, 50, 0, 5, 5},
      {"extra spacing", "abcdefghij", -1, 50, 5, 3, 3},
      {"first character too wide", "abc", -1, 5, 0, 0, 0},
      {"nothing given", "abc", 0, 100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int n = c.bytes < 0 ? (int)c.text.size() : c.bytes;
    EXPECT_EQ(consel_extract_asc_wordbreak(c.text.c_str(), n, c.max_width, c.extra, asc_width), c.word);
    EXPECT_EQ(consel_extract_asc_nowordbreak(c.text.c_str(), n, c.max_width, c.extra, asc_width), c.noword);
    std::string w = utf16(c.text);
    EXPECT_EQ(consel_extract_uni_wordbreak(w.data(), n * 2, c.max_width, c.extra, uni_width), c.word * 2);
    EXPECT_EQ(consel_extract_uni_nowordbreak(w.data(), n * 2, c.max_width, c.extra, uni_width), c.noword * 2);
  }
}

TEST(ConselExtract, NeverReturnsMoreThanGiven) {
  // A two-byte character whose trail byte is not given ends the line before it.
  const char asc[] = "ab\xD6\xD0";
  EXPECT_EQ(consel_extract_asc_wordbreak(asc, 3, 1000, 0, asc_width), 2);
  EXPECT_EQ(consel_extract_asc_wordbreak(asc + 2, 1, 1000, 0, asc_width), 0);
  EXPECT_EQ(consel_extract_asc_nowordbreak(asc, 4, 1000, 0, asc_width), 4);
  // A two-byte character is 20 pixels wide and a blank after it is a candidate.
  const char mixed[] = "\xD6\xD0 \xD6\xD0\xD6\xD0";
  EXPECT_EQ(consel_extract_asc_wordbreak(mixed, 7, 50, 0, asc_width), 2);
  // An odd byte count: the stray byte is never part of a line.
  const std::string w = utf16("abc");
  EXPECT_EQ(consel_extract_uni_wordbreak(w.data(), 5, 1000, 0, uni_width), 4);
  EXPECT_EQ(consel_extract_uni_wordbreak(w.data(), 1, 1000, 0, uni_width), 0);
  // CR whose LF is past the bytes given is an ordinary character.
  const std::string crlf = utf16("a\r\n");
  EXPECT_EQ(consel_extract_uni_nowordbreak(crlf.data(), 4, 1000, 0, uni_width), 4);
  EXPECT_EQ(consel_extract_uni_nowordbreak(crlf.data(), 6, 1000, 0, uni_width), 6);
}

}  // namespace
