// UTF-16 (high byte first) and UTF-8 conversions.
#include "sys/soc_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes utf16(const std::vector<unsigned>& units) {
  Bytes b;
  for (unsigned u : units) {
    b.push_back((unsigned char)(u >> 8));
    b.push_back((unsigned char)u);
  }
  return b;
}

TEST(SocString, UnicodeStrLenCountsBytesToTheZeroUnit) {
  EXPECT_EQ(SOC_UnicodeStrLen(nullptr), 0);
  Bytes ab = {0x00, 0x41, 0x00, 0x42, 0x00, 0x00};
  EXPECT_EQ(SOC_UnicodeStrLen(ab.data()), 4);
  Bytes hiZero = {0x41, 0x00, 0x00, 0x00};  // a unit with a zero low byte is not the end
  EXPECT_EQ(SOC_UnicodeStrLen(hiZero.data()), 2);
  std::vector<unsigned> units(300, 0x0041);
  units.push_back(0);
  EXPECT_EQ(SOC_UnicodeStrLen(utf16(units).data()), 600);  // no wrap at 256
}

TEST(SocString, Utf16ToUtf8) {
  struct Case {
    std::vector<unsigned> units;  // without the terminator
    std::string utf8;
  };
  const Case cases[] = {
      {{0x0041, 0x00E9, 0x4E2D}, "\x41\xC3\xA9\xE4\xB8\xAD"},
      {{}, ""},
      {{0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {std::vector<unsigned>(300, 0x4E2D),
       [] {
         std::string s;
         for (int i = 0; i < 300; i++) s += "\xE4\xB8\xAD";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    std::vector<unsigned> units = c.units;
    units.push_back(0);
    Bytes in = utf16(units);
    std::string out(c.utf8.size() + 8, '\x55');
    EXPECT_EQ(SOC_UnicodeString2Utf8(in.data(), out.data()), out.data());
    EXPECT_EQ(std::string(out.c_str()), c.utf8) << c.units.size() << " units";
    EXPECT_EQ(out[c.utf8.size()], '\0');
  }
}

TEST(SocString, Utf16ToUtf8RefusesNull) {
  char out[4] = "xyz";
  testing::internal::CaptureStdout();
  EXPECT_EQ(SOC_UnicodeString2Utf8(nullptr, out), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "__210__ SOC_UnicodeString2Utf8 :::: NULL return\n");
}

TEST(SocString, Utf8ToUtf16) {
  struct Case {
    const char* name;
    Bytes utf8;   // with the terminator and whatever lies behind it
    Bytes utf16;  // expected, with its zero unit
  };
  const Case cases[] = {
      {"ascii", {0x41, 0x00}, {0x00, 0x41, 0x00, 0x00}},
      {"empty", {0x00}, {0x00, 0x00}},
      {"two and three bytes",
       {0x41, 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0x00},
       {0x00, 0x41, 0x00, 0xE9, 0x4E, 0x2D, 0x00, 0x00}},
      // A sequence cut by the terminator ends the string; what follows the NUL is not read.
      {"two-byte lead at the end", {0x41, 0xC3, 0x00, 0x42, 0x00}, {0x00, 0x41, 0x00, 0x00}},
      {"three-byte lead at the end", {0xE4, 0x00, 0x42, 0x43, 0x00}, {0x00, 0x00}},
      {"three-byte sequence cut after one", {0xE4, 0xB8, 0x00, 0x42, 0x00}, {0x00, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes out(c.utf16.size() + 4, 0xEE);
    EXPECT_EQ(SOC_Utf82UnicodeString(reinterpret_cast<const char*>(c.utf8.data()), out.data()), out.data());
    Bytes expect = c.utf16;
    expect.resize(out.size(), 0xEE);  // nothing written past the terminator
    EXPECT_EQ(out, expect) << c.name;
  }
}

TEST(SocString, UnicodePrintfStaysInItsBuffer) {
  std::vector<unsigned> units(600, 0x4E2D);  // 1800 bytes of UTF-8
  units.push_back(0);
  Bytes in = utf16(units);
  testing::internal::CaptureStdout();
  SOC_UnicodePrintf(in.data());
  std::string out = testing::internal::GetCapturedStdout();
  std::string body;
  for (int i = 0; i < 342; i++) body += "\xE4\xB8\xAD";  // whole characters within 1027 bytes
  EXPECT_EQ(out, "unicode printf:" + body + ":\n");
}

}  // namespace
