// The reader's pagination with the fixed font metrics (ASCII half the height, any other unit
// the height): exact page counts for a CP936 book and both UTF-16 forms.
#include <gtest/gtest.h>

#include <string>

#include "board/board_knob.h"
#include "ebook_text.h"
#include "test_support.h"

namespace {

struct FixedMetrics : testing::Test {
  void SetUp() override {
    ASSERT_EQ(board_knob_set("zarnof", "fixed_metrics", "1"), 0);
    g_hfont = GetStockObject(102);  // 12 pixels: ASCII 6, others 12
    ASSERT_EQ(GetFontHeight(g_hfont), 12);
    ASSERT_EQ(GetSingleCharWidth(g_hfont, u'a'), 6);
    ASSERT_EQ(GetSingleCharWidth(g_hfont, u'\u4e2d'), 12);
    h = consel_text_open();
  }
  void TearDown() override { consel_text_close(h); }
  int load(const std::string& data, int* pages, int* format) {
    EXPECT_TRUE(test_write_file("/nand2/book.txt", data));
    return Ebookctl_LoadTxtFile(h, u"d:\\book.txt", pages, format, Ebookctl_linesperpage(GetFontHeight(g_hfont)));
  }
  ConselTextHandle* h = nullptr;
};

std::string wide_of(const std::u16string& s, bool big) {
  std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : s) {
    out += (char)(big ? u >> 8 : u & 0xFF);
    out += (char)(big ? u & 0xFF : u >> 8);
  }
  return out;
}

TEST_F(FixedMetrics, PageCountsAreExact) {
  EXPECT_EQ(Ebookctl_linesperpage(12), 23);
  // 765 pixels hold 127 ASCII characters or 63 Chinese ones; a line of 100 + CR LF is one line.
  std::string asc, gb;
  std::u16string uni;
  for (int i = 0; i < 100; ++i) {
    asc += std::string(200, 'a') + "\r\n";          // 127 + 73: two lines each
    gb += std::string(50, 'b') + "\xD6\xD0\xCE\xC4" + "\r\n";  // 300 + 24 pixels: one line
    uni += std::u16string(64, u'\u4e2d') + u"\r\n";  // 63 + 1: two lines
  }
  struct Case {
    const char* name;
    std::string data;
    int pages, format;
  } cases[] = {
      {"ASCII", asc, (200 + 22) / 23, 0},
      {"CP936", gb, (100 + 22) / 23, 0},
      {"UTF-16 LE", wide_of(uni, false), (200 + 22) / 23, 1},
      {"UTF-16 BE", wide_of(uni, true), (200 + 22) / 23, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pages = -1, format = -1;
    ASSERT_EQ(load(c.data, &pages, &format), 0);
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(format, c.format);
    ConselTextPageInfo info;
    ASSERT_EQ(consel_text_getpageinfo(h, 0, &info), 0);
    EXPECT_EQ(info.linecount, 23);
    EXPECT_EQ(info.linelen[0], c.format ? 126 : c.name[0] == 'A' ? 127 : 56);
  }
  EXPECT_EQ(consel_text_getformat(h), 2);  // the last book's own form
  int pages = -1;
  EXPECT_EQ(Ebookctl_LoadTxtFile(h, u"", &pages, nullptr, 23), 0);
  EXPECT_EQ(pages, -1);
}

}  // namespace
