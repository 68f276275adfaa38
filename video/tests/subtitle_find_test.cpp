// Finding the subtitle file next to the video.
#include <gtest/gtest.h>

#include <string>

#include "subtitle_test_util.h"
#include "test_support.h"
#include "zarnof/zarnof_file.h"

namespace {

// The text is 38 bytes long, so sizeof, which counts the closing NUL, is 39; the size arithmetic
// in the last row of the table below depends on this.
const char conSrt[] = "1\n00:00:01,000 --> 00:00:02,000\nhello\n";

std::u16string wide(const std::string& s) { return subtitle_utf16(s); }

TEST(SubtitleFind, WhichNamesAreTaken) {
  // A row passes when the file has the video's stem in either case, at most one extra part such as
  // ".eng", and a known extension. The txt row needs its own content because that format puts its
  // times in braces. The last row pads the 38 bytes with 0x100001 - 39 + 1 = 1048539 blanks,
  // giving 1048577 bytes, one more than 1 MiB, so a good name is refused for its size alone.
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
    // Each row gets its own folder, so a file left by an earlier row can't match. The test writes
    // through /nand2 and the client reads the same place as D:, so both names must use the same
    // number; it is raised only in the second one.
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
      // Loading leaves the current entry at the head of the list, ready for the first timer call.
      EXPECT_EQ(g_SubtitleClass.current, g_SubtitleClass.head.first);
    }
  }
  SubtitleDeinit();
}

// Both subtitle names fit movie.avi, so the winner is whichever the folder lists first. Their
// texts, "upper" and "lower", tell which file was loaded.
TEST(SubtitleFind, FirstMatchInFolderOrderWins) {
  ASSERT_TRUE(test_write_file("/nand2/m/movie.avi", "video"));
  ASSERT_TRUE(test_write_file("/nand2/m/MOVIE.SRT", "1\n00:00:01,000 --> 00:00:02,000\nupper\n"));
  ASSERT_TRUE(test_write_file("/nand2/m/movie.en.srt", "1\n00:00:01,000 --> 00:00:02,000\nlower\n"));
  // The folder decides the order: ask it.
  std::string first;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(u"D:\\m\\*.*", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The pattern lists the video as well, so other names are passed over until one of the two
  // candidates turns up.
  do {
    std::u16string name = found.cFileName;
    if (name == u"MOVIE.SRT" || name == u"movie.en.srt") {
      first = name == u"MOVIE.SRT" ? "upper" : "lower";
      break;
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // Stops here if neither candidate was listed, as there would be no expected text to compare
  // with.
  ASSERT_FALSE(first.empty());
  SubtitleInit();
  ASSERT_EQ(SubtittleSetVideoFileName(u"D:\\m\\movie.avi"), 1);
  EXPECT_EQ(subtitle_entries().at(0).text, first);
  SubtitleDeinit();
}

// Every format in every encoding, found next to the video, loaded, parsed and followed: the
// entry's line inside its time, nothing before it or after it.
TEST(SubtitleFind, EveryFormatInEveryEncodingShowsItsLine) {
  // All rows describe the same line from 1500 to 2250 ms, so one set of checks serves them all.
  // Fractions are decimal, so .50 is 500 ms and .25 is 250 ms. The smi cue has no end time of its
  // own: the blank sync at 2250 ends it.
  struct Format {
    const char* ext;
    const char* text;
    uint32_t start, end;
  } formats[] = {
      {"srt", "1\r\n00:00:01,500 --> 00:00:02,250\r\n<i>Line</i> one\r\n", 1500, 2250},
      {"sub", "[INFORMATION]\n[END INFORMATION]\n00:00:01.50,00:00:02.25\nLine one\n", 1500, 2250},
      {"txt", "{1500}{2250}Line one\n", 1500, 2250},
      {"ssa", "[Script Info]\n[V4+ Styles]\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
              "MarginV, Effect, Text\nDialogue: 0,0:00:01.50,0:00:02.25,Default,,0,0,0,,Line one\n",
       1500, 2250},
      {"smi", "<SAMI><BODY>\n<SYNC Start=1500><P>Line one\n<SYNC Start=2250><P>&nbsp;\n</BODY></SAMI>\n", 1500, 2250},
  };
  const char* encodings[] = {"utf16le", "utf16be", "utf8", "8bit"};
  int folder = 0;
  for (const Format& f : formats)
    for (const char* enc : encodings) {
      SCOPED_TRACE(std::string(f.ext) + " " + enc);
      std::u16string units = wide(f.text);
      // The flag picks big-endian order for UTF-16. The utf8 case carries a byte order mark, while
      // the 8bit case is the bare bytes.
      std::string bytes = enc == std::string("utf16le")   ? subtitle_utf16_bytes(units, false)
                          : enc == std::string("utf16be") ? subtitle_utf16_bytes(units, true)
                          : enc == std::string("utf8")    ? std::string("\xEF\xBB\xBF") + f.text
                                                          : std::string(f.text);
      std::string dir = "/nand2/e" + std::to_string(folder) + "/";
      // Only the subtitle is written; film.avi never exists, because the search needs just the
      // folder and the stem of the video's name.
      ASSERT_TRUE(test_write_file((dir + "film." + f.ext).c_str(), bytes));
      SubtitleInit();
      ASSERT_EQ(SubtittleSetVideoFileName(wide("D:\\e" + std::to_string(folder++) + "\\film.avi").c_str()), 1);
      char16_t* text = nullptr;
      int32_t length = 0;
      // The timer returns 1 only when what is shown changes, and a null text then means clear. The
      // calls run at 1400, 1500, 2249 and 2250 ms, which shows that the start belongs to the entry
      // and the end does not.
      EXPECT_EQ(SubtitleTimer(f.start - 100, &text, &length), 1);  // before it: cleared
      EXPECT_EQ(text, nullptr);
      ASSERT_EQ(SubtitleTimer(f.start, &text, &length), 1);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text, (size_t)length), u"Line one");
      EXPECT_EQ(SubtitleTimer(f.end - 1, &text, &length), 0);  // unchanged
      EXPECT_EQ(SubtitleTimer(f.end, &text, &length), 1);      // past its end: cleared
      EXPECT_EQ(text, nullptr);
    }
  SubtitleDeinit();
}

TEST(SubtitleFind, MissingFolderFindsNothing) {
  SubtitleInit();
  // A folder that can't be listed gives the same 0 as a folder without a match, and nothing counts
  // as loaded.
  EXPECT_EQ(SubtittleSetVideoFileName(u"D:\\nowhere\\movie.avi"), 0);
  EXPECT_EQ(SubtitleIsExist(), 0);
}

}  // namespace
