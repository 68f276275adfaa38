// Finding the subtitle file next to the video.
#include <gtest/gtest.h>

#include <string>

#include "subtitle_test_util.h"
#include "test_support.h"
#include "zarnof/zarnof_file.h"

namespace {

const char conSrt[] = "1\n00:00:01,000 --> 00:00:02,000\nhello\n";

std::u16string wide(const std::string& s) { return subtitle_utf16(s); }

TEST(SubtitleFind, WhichNamesAreTaken) {
  struct Row {
    const char* video;
    const char* file;
    std::string content;
    bool taken;
  } rows[] = {
      {"base.avi", "base.srt", conSrt, true},
      {"base.avi", "BASE.SRT", conSrt, true},
      {"base.avi", "base.eng.srt", conSrt, true},
      {"base.avi", "base.txt", "{1000}{2000}hello\n", true},
      {"base.avi", "base.a.b.srt", conSrt, false},
      {"base.avi", "base.long", conSrt, false},
      {"base.avi", "base.srt.bak", conSrt, false},
      {"base.avi", "basex.srt", conSrt, false},
      {"base", "base.srt", conSrt, true},  // a video without an extension
      {".hidden.avi", ".hidden.srt", conSrt, false},
      {"base.avi", "base.srt", "1", false},                                 // 1 byte
      {"base.avi", "base.srt", std::string(conSrt) + std::string(0x100001 - sizeof conSrt + 1, ' '), false},
  };
  int folder = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.video) + " / " + r.file);
    std::string dir = "/nand2/v" + std::to_string(folder) + "/";
    std::string vdir = "D:\\v" + std::to_string(folder++) + "\\";
    ASSERT_TRUE(test_write_file((dir + r.video).c_str(), "video"));
    ASSERT_TRUE(test_write_file((dir + r.file).c_str(), r.content));
    SubtitleInit();
    EXPECT_EQ(SubtittleSetVideoFileName(wide(vdir + r.video).c_str()), r.taken ? 1 : 0);
    EXPECT_EQ(SubtitleIsExist(), r.taken ? 1 : 0);
    if (r.taken) {
      auto entries = subtitle_entries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].text, "hello");
      EXPECT_EQ(g_SubtitleClass.current, g_SubtitleClass.head.first);
    }
  }
  SubtitleDeinit();
}

TEST(SubtitleFind, FirstMatchInFolderOrderWins) {
  ASSERT_TRUE(test_write_file("/nand2/m/movie.avi", "video"));
  ASSERT_TRUE(test_write_file("/nand2/m/MOVIE.SRT", "1\n00:00:01,000 --> 00:00:02,000\nupper\n"));
  ASSERT_TRUE(test_write_file("/nand2/m/movie.en.srt", "1\n00:00:01,000 --> 00:00:02,000\nlower\n"));
  // The folder decides the order: ask it.
  std::string first;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(u"D:\\m\\*.*", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    std::u16string name = found.cFileName;
    if (name == u"MOVIE.SRT" || name == u"movie.en.srt") {
      first = name == u"MOVIE.SRT" ? "upper" : "lower";
      break;
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  ASSERT_FALSE(first.empty());
  SubtitleInit();
  ASSERT_EQ(SubtittleSetVideoFileName(u"D:\\m\\movie.avi"), 1);
  EXPECT_EQ(subtitle_entries().at(0).text, first);
  SubtitleDeinit();
}

TEST(SubtitleFind, MissingFolderFindsNothing) {
  SubtitleInit();
  EXPECT_EQ(SubtittleSetVideoFileName(u"D:\\nowhere\\movie.avi"), 0);
  EXPECT_EQ(SubtitleIsExist(), 0);
}

}  // namespace
