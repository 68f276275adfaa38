// Typed lines: splitting reads into lines, and the option and path parsers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "soc_cui_input.h"

namespace {

// Checks how typed text becomes lines and how options are read out of a line. The line tests feed
// pieces of text into a buffer that keeps an unfinished tail between calls, with this callback
// storing each finished line in the vector passed as context. The parser tests run tables of lines
// through functions that return 1 when the option is found, 0 when it is absent and -1 when the
// input is refused, and compare the value or text written to the output argument.
void collect(const char* line, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

TEST(CuiLines, SeveralLinesInOneReadAndAnUnfinishedTail) {
  SOC_CUI_Line_Buffer buffer{};
  std::vector<std::string> lines;
  // "res" has no line end, so it stays in the buffer until the next read brings "ume\n"; the
  // callback then gets "resume\n" as one line.
  const std::string first = "seek -t5000\npause\nres";
  SOC_CUI_Lines_Feed(&buffer, first.data(), first.size(), collect, &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"seek -t5000\n", "pause\n"}));
  SOC_CUI_Lines_Feed(&buffer, "ume\n", 4, collect, &lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "resume\n");
  SOC_CUI_Lines_Feed(&buffer, "exit", 4, collect, &lines);
  EXPECT_EQ(lines.size(), 3u);
  // Flush hands over the tail as it stands, without adding a line end, and empties the buffer, so
  // the second flush below delivers nothing.
  SOC_CUI_Lines_Flush(&buffer, collect, &lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "exit");
  SOC_CUI_Lines_Flush(&buffer, collect, &lines);
  EXPECT_EQ(lines.size(), 4u);
}

TEST(CuiLines, AReadWithoutLineEndIsCutAtTheReadSize) {
  SOC_CUI_Line_Buffer buffer{};
  std::vector<std::string> lines;
  // Ten characters more than a full line: the first SOC_CUI_LINE_MAX come out as one line and the
  // last 10 wait in the buffer.
  const std::string big(SOC_CUI_LINE_MAX + 10, 'a');
  SOC_CUI_Lines_Feed(&buffer, big.data(), big.size(), collect, &lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), SOC_CUI_LINE_MAX);
  EXPECT_EQ(buffer.length, 10u);
}

// One row: the parser, the typed line, the expected return and the expected number.
struct NumberCase {
  int (*parse)(const char*, int32_t*);
  const char* line;
  int result;
  int32_t value;
};

TEST(CuiParsers, NumberOptions) {
  const NumberCase cases[] = {
      {SOC_CUI_Parse_ScanVal, "scan -s8\n", 1, 8},
      {SOC_CUI_Parse_ScanVal, "scan -s-4\n", 1, -4},
      {SOC_CUI_Parse_ScanVal, "scan -s\n", 1, 0},
      {SOC_CUI_Parse_ScanVal, "scan\n", 0, 0},
      {SOC_CUI_Parse_Time, "seek\t-t5000\n", 1, 5000},
      {SOC_CUI_Parse_Time, "seek x-t12 -t99\n", 1, 12},  // the first token holding the option
      {SOC_CUI_Parse_Level, "vol -l64\n", 1, 64},
      {SOC_CUI_Parse_Index, "play -i3\n", 1, 3},
      {SOC_CUI_Parse_Mode, "ab -m2", 1, 2},
      {SOC_CUI_Parse_CLOCK, "cclk -c99\n", 1, 99},
      {SOC_CUI_Parse_Bitrate, "bit -b=128\n", 1, 128},  // +1: one character after the option
      {SOC_CUI_Parse_Input, "input -i 7\n", 1, 0},      // the value is not in the option's token
      {SOC_CUI_Parse_Codec, "codec -c\n", 1, 0},        // +1 never reads past the token
      {SOC_CUI_Parse_Wd, "x -w:1920 -h:1080", 1, 1920},
      {SOC_CUI_Parse_Ht, "x -w:1920 -h:1080", 1, 1080},
  };
  for (const NumberCase& c : cases) {
    // No row expects 12345, so a parser that leaves the output alone fails. "scan\n" has no option
    // and must still store 0.
    int32_t value = 12345;
    EXPECT_EQ(c.parse(c.line, &value), c.result) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

TEST(CuiParsers, SpeedAndFolderText) {
  double speed = -1;
  EXPECT_EQ(SOC_CUI_Parse_PlaySpeed("speed -s0.5\n", &speed), 1);
  EXPECT_DOUBLE_EQ(speed, 0.5);
  // An absent option overwrites the 0.5 of the call before with 0.0.
  EXPECT_EQ(SOC_CUI_Parse_PlaySpeed("speed\n", &speed), 0);
  EXPECT_DOUBLE_EQ(speed, 0.0);
  char dir[SOC_CUI_LINE_MAX];
  // The folder text ends at the blank, so "more" is dropped; the path parsers tested below keep
  // blanks, as in "/nand2/a b.avi".
  EXPECT_EQ(SOC_CUI_Parse_Dir_Path("x -d/nand2/video more\n", dir), 1);
  EXPECT_STREQ(dir, "/nand2/video");
}

TEST(CuiParsers, PathTails) {
  struct Case {
    int (*parse)(const char*, char*);
    const char* line;
    int result;
    const char* path;
  };
  const Case cases[] = {
      {SOC_CUI_Parse_File_Path, "play -f/nand2/a.avi\n", 1, "/nand2/a.avi"},
      {SOC_CUI_Parse_File_Path, "play -f/nand2/a b.avi\r\n", 1, "/nand2/a b.avi"},
      {SOC_CUI_Parse_File_Path, "play -f /nand2/a.avi\n", 1, " /nand2/a.avi"},
      {SOC_CUI_Parse_File_Path, "play -f/nand2/a.avi", 1, "/nand2/a.avi"},  // no line end: nothing cut
      {SOC_CUI_Parse_File_Path, "play -f\n", 1, ""},
      {SOC_CUI_Parse_File_Path, "play -f", 1, ""},
      {SOC_CUI_Parse_File_Path, "play\n", 0, ""},
      {SOC_CUI_Parse_Path, "list -p/nand2/video\n", 1, "/nand2/video"},
      {SOC_CUI_Parse_Add, "list -a/nand2/video/b.avi\n", 1, "/nand2/video/b.avi"},
      {SOC_CUI_Parse_Del, "list -d/nand2/video/b.avi\n", 1, "/nand2/video/b.avi"},
  };
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    char path[SOC_CUI_LINE_MAX];
    // Filled without a terminating zero, so the empty results count only if the parser writes them
    // itself.
    memset(path, 'x', sizeof path);
    EXPECT_EQ(c.parse(c.line, path), c.result) << c.line;
    EXPECT_STREQ(path, c.path) << c.line;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the first row's echo.
  EXPECT_EQ(out.rfind("buffer=play -f/nand2/a.avi\n", 0), 0u) << out;
}

TEST(CuiParsers, LongPathsAreRefusedNotCut) {
  char path[SOC_CUI_LINE_MAX];
  // "/" and 1022 letters make 1023 characters, 1024 bytes with the terminating zero. The longer
  // line below holds 1101 characters and must give -1 and an empty path.
  const std::string fits = "list -p/" + std::string(1022, 'a') + "\n";
  EXPECT_EQ(SOC_CUI_Parse_Path(fits.c_str(), path), 1);
  EXPECT_EQ(strlen(path), 1023u);
  const std::string over = "list -p/" + std::string(1100, 'a') + "\n";
  EXPECT_EQ(SOC_CUI_Parse_Path(over.c_str(), path), -1);
  EXPECT_STREQ(path, "");
}

TEST(CuiParsers, DestinationNeedsAllFour) {
  SOC_CUI_Rect rect{};
  EXPECT_EQ(SOC_CUI_Parse_DestResoltuion("destres -x0 -y10 -w1920 -h1080\n", &rect), 1);
  EXPECT_EQ(rect.y, 10);
  EXPECT_EQ(rect.width, 1920);
  EXPECT_EQ(rect.height, 1080);
  // Without -h the result is -1, not the 0 other parsers give for an absent option.
  EXPECT_EQ(SOC_CUI_Parse_DestResoltuion("destres -x0 -y10 -w1920\n", &rect), -1);
  // Both start at 1 to show that the missing -h is stored as 0, while -w alone is enough for a
  // result of 1.
  int32_t w = 1, h = 1;
  EXPECT_EQ(SOC_CUI_Parse_HDMI("hdmi -w720\n", &w, &h), 1);
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 0);
}

}  // namespace
