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
