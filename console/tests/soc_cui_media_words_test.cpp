// The picture and recorder consoles' words: each word gives its code, first match wins, and
// an unknown line gives the closing row's 0.
#include <gtest/gtest.h>

#include <string>

#include "soc_cui_media_words.h"

namespace {

TEST(CuiMediaWords, WordsCodesAndPrefixes) {
  int count = 0;
  const SOC_CUI_Word* words = SOC_CUI_Media_Get_Words(&count);
  ASSERT_EQ(count, 50);
  for (int i = 0; i + 1 < count; ++i)
    EXPECT_EQ(SOC_CUI_Media_Parse_CMD((std::string(words[i].word) + " -x\n").c_str()), words[i].code) << words[i].word;
  const struct {
    const char* line;
    int32_t code;
  } cases[] = {
      {"rec -f/nand2/a.mp3\n", SOC_MEDIA_CMD_REC}, {"resum\n", SOC_MEDIA_CMD_RESUME},
      {"thumb\n", SOC_MEDIA_CMD_THUMB},            {"showx\n", SOC_MEDIA_CMD_SHOW},
      {"chst\n", SOC_MEDIA_CMD_CHST},              {"cclk -c3\n", SOC_MEDIA_CMD_NONE},
      {"\n", SOC_MEDIA_CMD_NONE},                  {"", SOC_MEDIA_CMD_NONE},
      {" rec\n", SOC_MEDIA_CMD_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(SOC_CUI_Media_Parse_CMD(c.line), c.code) << c.line;
}

}  // namespace
