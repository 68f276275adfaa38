// The command words, the displays and error texts, and the clock words on the clock model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board_ckc.h"
#include "soc_cui_clock.h"
#include "soc_cui_display.h"
#include "soc_cui_words.h"

namespace {

// Checks the tables and texts behind the console's commands: the word that starts a line gives a
// code, config phrases give a number, and error codes give a text. The display tests capture
// stdout and compare the printed blocks, and the capture test also looks at the files written. The
// clock tests pass a code with its typed line to SOC_CUI_Set_Clock and then read the board's clock
// model to see whether anything reached it.
TEST(CuiWords, EveryWordGivesItsCode) {
  int count = 0;
  const SOC_CUI_Word* words = SOC_CUI_Get_Words(&count);
  ASSERT_EQ(count, 75);
  // Stops before the closing row, whose word is null and must not be made into a std::string.
  for (int i = 0; i + 1 < count; ++i) {
    // Each word has to find its own row, so a word must stand before any shorter one that begins
    // it: with "rew" compared first, a longer word starting with "rew" would never be reached.
    EXPECT_EQ(SOC_CUI_Parse_CMD((std::string(words[i].word) + "\n").c_str()), words[i].code) << words[i].word;
  }
  EXPECT_EQ(words[count - 1].word, nullptr);
}

// Only the beginning of the line is compared: "rewind" gives REW, and "shore" gives SHOW, so less
// than the full "show" is enough. Leading blanks are not skipped, hence " play" gives NONE.
TEST(CuiWords, PrefixesAndOrder) {
  const struct {
    const char* line;
    int32_t code;
  } cases[] = {
      {"rewind\n", SOC_CUI_CMD_REW},         {"show_state all\n", SOC_CUI_CMD_SHOW_STATE},
      {"shore\n", SOC_CUI_CMD_SHOW},         {"resum\n", SOC_CUI_CMD_RESUME},
      {"thumb\n", SOC_CUI_CMD_THUMB},        {"frobnicate\n", SOC_CUI_CMD_NONE},
      {"\n", SOC_CUI_CMD_NONE},              {"", SOC_CUI_CMD_NONE},
      {"config show+\n", SOC_CUI_CMD_CONFIG}, {" play\n", SOC_CUI_CMD_NONE},
      {"conf_deintl -m1\n", SOC_CUI_CMD_CONF_DEINTL},
  };
  for (const auto& c : cases) EXPECT_EQ(SOC_CUI_Parse_CMD(c.line), c.code) << c.line;
}

// Unlike the command words, a config phrase may follow leading blanks, and the line end is
// optional. Numbers start at 0, so an unknown phrase gives -1.
TEST(CuiWords, ConfigPhrases) {
  EXPECT_EQ(SOC_CUI_Parse_Config("config show+\n"), 0);
  EXPECT_EQ(SOC_CUI_Parse_Config("  config frame mode-\n"), 11);
  EXPECT_EQ(SOC_CUI_Parse_Config("config track repeat+"), 8);
  EXPECT_EQ(SOC_CUI_Parse_Config("config nothing\n"), -1);
}

TEST(CuiDisplay, ErrorTexts) {
  const uint32_t with_text[] = {0x10000000, 0x10000001, 0x10000002, 0x10000003, 0x10000004, 0x10000005, 0x10000006,
                                0x10000007, 0x1000000a, 0x1000000b, 0x1000000c, 0x1000000d, 0x1000000e, 0x10000010,
                                0x10000011, 0x9000001D, 0x9000001E, 0x90001000, 0x90001001, 0x90001002, 0x90001003,
                                0x90001004, 0x90001005, 0x90001006, 0x90001007, 0x90001008, 0x90001009, 0x9000100B,
                                0x9000100C, 0x9000100F, 0x90001010};
  for (uint32_t code : with_text) EXPECT_NE(SOC_CUI_Error_Text(code), nullptr) << std::hex << code;
  testing::internal::CaptureStdout();
  // This call must print nothing: the captured text compared below belongs to the second call
  // alone.
  SOC_CUI_Display_Error_Message(0x10000008);  // the end of the list: no text
  SOC_CUI_Display_Error_Message(0x1000000e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nSOC Error Message : The Seek Time is out of Track total Time\n");
  EXPECT_EQ(SOC_CUI_Error_Text(0x90001012), nullptr);
  EXPECT_STREQ(SOC_CUI_Error_Text(0x9000100C), "SOC_CMD_ERROR_VPU_INIT_ERROR");
}

TEST(CuiDisplay, BlocksAndTimes) {
  testing::internal::CaptureStdout();
  // 1 h 2 min 3.5 s: the play block shows minutes modulo 60, the seek block the whole minutes.
  const SOC_CUI_Track track{2, "a.avi", 3723500, 3723500};
  SOC_CUI_Display_Play_Info(track);
  SOC_CUI_Display_Seek_Info(track);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n#############  Play Information ####################  #Track Index=2\n#Track Name=a.avi\n"
                     "# Track Total Time[h:m:s](ms) =[1:2:3](3723500ms) \n"),
            std::string::npos)
      << out;
  // 3723500 ms are 62 whole minutes and 3.5 s. The seek block prints 62, the play block 62 modulo
  // 60 = 2, and both drop the half second.
  EXPECT_NE(out.find("#############  Seek  Information ####################  #Track Index=2\n#Track Name=a.avi\n"
                     "# Track Total Time[h:m:s](ms) =[1:62:3](3723500ms) \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n#############################################\n\n#############  Video Player Command"),
            std::string::npos);
  EXPECT_NE(out.find("#Display Menu        : help\n"), std::string::npos);

  testing::internal::CaptureStdout();
  // With an empty list the folder block says "No Contents", and the track passed in must not bring
  // up a play block.
  SOC_CUI_Display_Info(SOC_CUI_List_Info{"/nand2/video", 0, 0, nullptr, 2}, 64, false, track);
  const std::string info = testing::internal::GetCapturedStdout();
  EXPECT_NE(info.find("#No Contents#Current Voluem Level =64\n#Current Play Mode =2 : TOTAL_REPEAT  \n"),
            std::string::npos)
      << info;
  EXPECT_EQ(info.find("Play Information"), std::string::npos);
}

TEST(CuiDisplay, CaptureIsWrittenAndCounted) {
  // Two bytes per pixel: 272 * 160 * 2 = 87040, the file size expected below.
  std::vector<unsigned char> pixels(272 * 160 * 2, 0x5a);
  testing::internal::CaptureStdout();
  ASSERT_EQ(SOC_CUI_Caputer_Screen_Done(pixels.data(), pixels.size()), 0);
  // The size comes from the argument, not from the screen, so two bytes are a valid capture too.
  // It gets the next number, 1, and leaves the first file as it was.
  ASSERT_EQ(SOC_CUI_Caputer_Screen_Done(pixels.data(), 2), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Saved in ./scap_rgb565_#0.raw"), std::string::npos) << out;
  EXPECT_NE(out.find("Saved in ./scap_rgb565_#1.raw"), std::string::npos) << out;
  const int fd = open("./scap_rgb565_#0.raw", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_END), 87040);
  close(fd);
  // The captures land in the working directory, so the test removes them itself.
  unlink("./scap_rgb565_#0.raw");
  unlink("./scap_rgb565_#1.raw");
}

// Refused items cover both ends of a table, such as -1 and 99 for cclk. They return 0 and print
// the command help after the message, whereas a code that is no clock command returns -1.
TEST(CuiClock, ItemsOutsideTheTablesAnswerAndSetNothing) {
  const struct {
    int32_t code;
    const char* line;
  } refused[] = {
      {SOC_CUI_CMD_CCLK, "cclk -c99\n"}, {SOC_CUI_CMD_CCLK, "cclk -c-1\n"}, {SOC_CUI_CMD_MCLK, "mclk -c24\n"},
      {SOC_CUI_CMD_FGIO, "fgio -c0\n"},  {SOC_CUI_CMD_FGRP, "fgrp -c35\n"},
  };
  for (const auto& c : refused) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(SOC_CUI_Set_Clock(c.code, c.line), 0) << c.line;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("invalid cmd!!\n\n#############  Video Player Command", 0), 0u) << out;
  }
  board_ckc_log_entry log[8];
  // Nothing may be logged, which shows that the item is checked before the clock model is called.
  EXPECT_EQ(board_ckc_log(log, 8), 0u);
  EXPECT_EQ(SOC_CUI_Set_Clock(SOC_CUI_CMD_PLAY, "play\n"), -1);
}

TEST(CuiClock, ItemsInTheTablesReachTheClocks) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(SOC_CUI_Set_Clock(SOC_CUI_CMD_CCLK, "cclk -c2\n"), 1);
  EXPECT_EQ(SOC_CUI_Set_Clock(SOC_CUI_CMD_FVBUS, "fvbus -c34\n"), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("SOC_CUI_Set_CORECLOCK 2 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("SOC_CUI_Set_FVBUSCLOCK 34 \n"), std::string::npos) << out;
  // The typed 2 picks a table row and is not itself a frequency; the CPU then reports 4860000.
  EXPECT_EQ(board_ckc_cpu_freq(), 4860000);
  board_ckc_log_entry log[8];
  // At least one entry for each of the two settings; a setting may log more than one.
  EXPECT_GE(board_ckc_log(log, 8), 2u);
}

}  // namespace
