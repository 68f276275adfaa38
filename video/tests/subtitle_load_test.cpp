/*
 * Checks how the bytes of a subtitle file become text, whatever their encoding, and which file
 * sizes are taken. Files are written under /nand2 and loaded by their D: names; SubtitleLoad
 * leaves the text in the shared g_SubtitleClass, and the SRT parser must run after it to build the
 * entries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "subtitle_test_util.h"

namespace {

const char conSrt[] = "1\r\n00:00:01,000 --> 00:00:02,000\r\nCaf\xC3\xA9 <b>one</b>\r\n\r\n"
                      "2\r\n00:00:03,000 --> 00:00:04,000\r\ntwo\r\n";

void write_file(const char* path, const std::string& bytes) {
  FILE* f = fopen(path, "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// The same file is overwritten on each call, and the entries of the new load replace those of the
// one before.
std::vector<SubtitleRow> load_srt(const std::string& bytes) {
  write_file("/nand2/sub.srt", bytes);
  EXPECT_EQ(SubtitleLoad(u"D:\\sub.srt"), 1);
  SubtitleSRT_Init(&g_SubtitleClass);
  return subtitle_entries();
}

TEST(SubtitleLoad, EveryEncodingGivesTheSameEntries) {
  std::u16string text = subtitle_utf16(conSrt);
  std::vector<std::string> files = {
      subtitle_utf16_bytes(text, false), subtitle_utf16_bytes(text, true), std::string("\xEF\xBB\xBF") + conSrt,
      // valid UTF-8 with non-ASCII bytes and no mark is read as UTF-8
      conSrt,
      // 8-bit in the configured page (CP936): "é" has no single byte there, so use plain text
  };
  std::vector<SubtitleRow> reference = load_srt(files[0]);
  ASSERT_EQ(reference.size(), 2u);
  EXPECT_EQ(reference[0].text, "Caf\xC3\xA9 one");
  for (size_t i = 1; i < files.size(); ++i) {
    std::vector<SubtitleRow> got = load_srt(files[i]);
    ASSERT_EQ(got.size(), reference.size()) << i;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].text, reference[k].text) << i;
      EXPECT_EQ(got[k].start, reference[k].start) << i;
    }
  }
  // 8-bit text in the platform's page: GBK bytes for "中文".
  std::vector<SubtitleRow> gbk = load_srt("1\n00:00:01,000 --> 00:00:02,000\n\xD6\xD0\xCE\xC4\n");
  // D6 starts a two-byte UTF-8 sequence but D0 can't continue it, so these bytes aren't valid
  // UTF-8 and are read in the 8-bit page.
  ASSERT_EQ(gbk.size(), 1u);
  EXPECT_EQ(gbk[0].text, "\xE4\xB8\xAD\xE6\x96\x87");
  SubtitleDeinit();
}

TEST(SubtitleLoad, SizesOutsideTheLimitsLeaveNoText) {
  write_file("/nand2/one.srt", "1");
  // The return value is 1 even when the size is refused, and 0 only for the missing file, so the
  // text pointer tells whether there is anything to parse. Two bytes are enough; 0x100001 are too
  // many.
  EXPECT_EQ(SubtitleLoad(u"D:\\one.srt"), 1);
  EXPECT_EQ(g_SubtitleClass.text, nullptr);
  EXPECT_EQ(SubtitleSRT_Init(&g_SubtitleClass), 0);
  write_file("/nand2/big.srt", std::string(0x100001, 'a'));
  EXPECT_EQ(SubtitleLoad(u"D:\\big.srt"), 1);
  EXPECT_EQ(g_SubtitleClass.text, nullptr);
  write_file("/nand2/two.srt", "ab");
  EXPECT_EQ(SubtitleLoad(u"D:\\two.srt"), 1);
  EXPECT_NE(g_SubtitleClass.text, nullptr);
  EXPECT_EQ(SubtitleLoad(u"D:\\missing.srt"), 0);
  SubtitleDeinit();
}

}  // namespace
