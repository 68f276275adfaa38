#include <gtest/gtest.h>

#include <string>

#include "zarnof/zarnof_codepage.h"

TEST(ZarnofCodepage, ConvertsUtf8AndTheDefaultChinesePageBothWays) {
  WCHAR out[16];
  // "中文" in UTF-8 and in CP936 (GBK).
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE4\xB8\xAD\xE6\x96\x87", 6, out, 16), 2);
  EXPECT_EQ(out[0], 0x4E2D);
  EXPECT_EQ(out[1], 0x6587);
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xD6\xD0\xCE\xC4", -1, out, 16), 3);  // with the NUL
  EXPECT_EQ(std::u16string(out, 3), std::u16string(u"\u4E2D\u6587\0", 3));
  char narrow[16];
  ASSERT_EQ(WideCharToMultiByte(936, 0, out, 2, narrow, 16, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(narrow, 4), "\xD6\xD0\xCE\xC4");
}

TEST(ZarnofCodepage, SizesFailuresAndDamagedInput) {
  WCHAR out[2];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0), 3);  // size query
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, out, 2), 0);      // too small
  EXPECT_EQ(MultiByteToWideChar(12345678, 0, "abc", 3, out, 2), 0);     // unknown page
  WCHAR wide[8];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF" "b", 3, wide, 8), 3);  // damaged byte replaced
  EXPECT_EQ(wide[1], 0xFFFD);
  EXPECT_EQ(wide[2], u'b');
}

// Text measuring converts one character at a time: the short paths agree with the whole-text
// conversion, again and again, and a damaged pair is not remembered as one character.
TEST(ZarnofCodepage, OneCharacterAtATime) {
  const std::string text = "a\xD6\xD0" "b\xCE\xC4\xA3\xAC";
  WCHAR whole[16];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), whole, 16), 5);
  for (int round = 0; round < 2; ++round) {
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
      int n = (unsigned char)text[at] < 0x80 ? 1 : 2;
      WCHAR one[2] = {0, 0};
      ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text.data() + at, n, one, 1), 1);
      EXPECT_EQ(one[0], whole[i]) << round << " " << i;
      at += (size_t)n;
    }
  }
  for (int round = 0; round < 2; ++round) {
    WCHAR two[2] = {0, 0};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x81\x20", 2, two, 2), 2) << round;
    EXPECT_EQ(two[1], u' ');
  }
}
