// File types by extension, the UTF-16 helpers and the UTF-8 conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "consel_filetype.h"
#include "consel_string.h"

namespace {

TEST(ConselFileType, TypeByExtensionInBothWidths) {
  struct Case {
    const char* name;
    int type;
  };
  const Case cases[] = {
      {"d:\\a\\Song.Mp3", 0}, {"x.flac", 7},   {"film.rmvb", 20}, {"film.rm", 19}, {"clip.mpeg", FILETYPE_UNKNOWN},
      {"pic.jpeg2", -1},      {"name.", -1},   {"x.MP", 0},       {"noext", -1},   {"a.b.lrc", 29},
      {"GIF.gif", 39},        {"x.m2ts", 27},  {"x.st", 23},      {".txt", 28},    {"x.zzz", FILETYPE_UNKNOWN},
      {"dir.mp3\\file", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(consel_filetype_gettype(c.name, 0, 0), c.type) << c.name;
    std::u16string wide(c.name, c.name + strlen(c.name));
    EXPECT_EQ(consel_filetype_gettype(wide.c_str(), 0, 1), c.type) << c.name;
    EXPECT_EQ(consel_filetype_gettype(wide.c_str(), (int)wide.size() * 2, 1), c.type) << c.name;
  }
  // A given length cuts the name: "song.mp3.txt" by 8 bytes is "song.mp3".
  EXPECT_EQ(consel_filetype_gettype("song.mp3.txt", 8, 0), 0);
  EXPECT_EQ(file_ext_type_asc[7][3], 'C');
  EXPECT_EQ(file_ext_type_uni[19][2], u' ');
  EXPECT_EQ(file_ext_type_uni[40][0], 0);
}

TEST(ConselString, Utf8ToUtf16IsBoundedByBothSides) {
  char16_t out[64];
  EXPECT_EQ(utf_utf82uni((const unsigned char*)"abc", 3, out, 128), 6);
  EXPECT_EQ(std::u16string(out), u"abc");
  // Two and three bytes, and a lead of 0xF0 taken as three bytes.
  const unsigned char mixed[] = {0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98};
  EXPECT_EQ(utf_utf82uni(mixed, 8, out, 128), 6);
  EXPECT_EQ(out[0], u'\u00e9');
  EXPECT_EQ(out[1], u'\u4e2d');
  EXPECT_EQ(out[2], (char16_t)(0xF0 << 12 | 0x1F << 6 | 0x18));
  EXPECT_EQ(out[3], 0);
  // A sequence cut by the end of the input ends the text.
  EXPECT_EQ(utf_utf82uni(mixed, 4, out, 128), 2);
  EXPECT_EQ(utf_utf82uni(mixed, 1, out, 128), 0);
  // 128 bytes hold 63 units and the terminator; the guard behind is never touched.
  std::string many(200, 'x');
  char16_t big[70];
  for (char16_t& u : big) u = 0xAAAA;
  EXPECT_EQ(utf_utf82uni((const unsigned char*)many.data(), 200, big, 128), 126);
  EXPECT_EQ(big[62], u'x');
  EXPECT_EQ(big[63], 0);
  EXPECT_EQ(big[64], 0xAAAA);
  // Destinations too small for a unit, a negative count.
  big[0] = 0xAAAA;
  EXPECT_EQ(utf_utf82uni((const unsigned char*)"a", 1, big, 2), 0);
  EXPECT_EQ(big[0], 0);
  big[1] = 0xAAAA;
  EXPECT_EQ(utf_utf82uni((const unsigned char*)"ab", 2, big, 4), 2);
  EXPECT_EQ(big[1], 0);
  EXPECT_EQ(utf_utf82uni((const unsigned char*)"ab", -1, big, 128), 0);
  EXPECT_EQ(big[0], 0);
}

TEST(ConselString, UnitsCopiesAndSearches) {
  char16_t buf[8];
  for (char16_t& u : buf) u = 0xAAAA;
  EXPECT_EQ(consel_uni_strlcpy(buf, 8, u"abcdef"), 6);  // cut to three units and terminated
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(buf[4], 0xAAAA);
  EXPECT_EQ(consel_uni_strlcpy(buf, 16, u"ab"), 4);
  EXPECT_EQ(consel_uni_strcpy(buf, u"xyz"), 6);
  EXPECT_EQ(consel_uni_strlen(u"xyz"), 6);
  const char16_t* t = u"a\\b\\c";
  EXPECT_EQ(consel_uni_strchr(t, 0, u'\\'), t + 1);
  EXPECT_EQ(consel_uni_strrchr(t, 0, u'\\'), t + 3);
  EXPECT_EQ(consel_uni_strrchr(t, 6, u'\\'), t + 1);  // within the first three units
  EXPECT_EQ(consel_uni_strchr(t, 2, u'\\'), nullptr);
  EXPECT_EQ(consel_uni_strchr(t, 0, u'z'), nullptr);
}

}  // namespace
