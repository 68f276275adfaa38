// The bookmark rules over the record: adding without duplicates, the full table, deleting with
// the gap closed, vanished books dropped through the folder listing, and labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ebook_bookmark.h"
#include "test_support.h"

namespace {

// Exercises the bookmark functions on a zeroed record held by a small fixture, which converts
// between narrow test strings and the record's 16-bit paths. The tests check slot order and return
// values after adding and deleting, then run the sweep against real files written under the device
// root, and finally compare labels. The conversions go character by character, so test paths must
// stay ASCII.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Marks {
  Ebook_SaveFile rec;
  // An all-zero record has namelen 0 in its slots, which is the empty table.
  Marks() { memset(&rec, 0, sizeof rec); }
  int add(const std::string& path, int page) {
    std::u16string w = wide(path);
    // The length is what follows the last backslash. Without one, rfind gives npos and the
    // unsigned arithmetic wraps back to the full size, 12 for "nofolder.txt".
    return BookMark_AddBookMark(&rec, w.c_str(), (int)(path.size() - path.rfind('\\') - 1), 1, page);
  }
  std::string path(int slot) const {
    const char16_t* p = rec.marks[slot].path;
    return std::string(p, p + std::u16string(p).size());
  }
  std::string label(int slot) const {
    char16_t out[conBkMarkLabelUnits];
    BookMark_MakeBkMarkName(&rec, slot, out);
    std::u16string l(out);
    return std::string(l.begin(), l.end());
  }
};

TEST(EbookBookmark, AddFindAndDelete) {
  Marks m;
  EXPECT_EQ(m.add("d:\\a.txt", 3), 1);
  EXPECT_EQ(m.add("d:\\a.txt", 3), 1);  // a duplicate reports success once stored
  EXPECT_EQ(BookMark_GetBkMarkNum(&m.rec), 1);
  EXPECT_EQ(m.add("d:\\a.txt", 4), 1);
  EXPECT_EQ(BookMark_GetBkMarkNum(&m.rec), 2);
  // Two bookmarks are stored already, so these 28 fill the table exactly.
  for (int i = 2; i < 30; ++i) EXPECT_EQ(m.add("d:\\b" + std::to_string(i) + ".txt", i), 1);
  EXPECT_TRUE(BookMark_BkMarkFull(&m.rec));
  EXPECT_EQ(m.add("d:\\c.txt", 0), 0);  // the 31st is refused
  EXPECT_EQ(m.add("d:\\a.txt", 3), 1);  // a present one is still found
  EXPECT_EQ(BookMark_DelOneMark(&m.rec, 0), 1);
  // The bookmark for page 4 was in slot 1 and has moved down into the freed slot.
  EXPECT_EQ(m.rec.marks[0].page, 4);
  EXPECT_EQ(m.rec.marks[29].namelen, 0);
  EXPECT_EQ(m.add("d:\\c.txt", 0), 1);
  // Closing the gap left the free slot at the end, so the new bookmark lands in 29.
  EXPECT_EQ(m.path(29), "d:\\c.txt");
  // Slots outside the table and empty slots delete nothing.
  for (int slot : {-1, 30, 31, 1000}) EXPECT_EQ(BookMark_DelOneMark(&m.rec, slot), 0) << slot;
  // The first deletion empties the last slot, so the repeat finds nothing there.
  BookMark_DelOneMark(&m.rec, 29);
  EXPECT_EQ(BookMark_DelOneMark(&m.rec, 29), 0);
  EXPECT_EQ(BookMark_GetBkMarkNum(&m.rec), 29);
  BookMark_DelAllMark(&m.rec);
  EXPECT_EQ(BookMark_GetBkMarkNum(&m.rec), 0);
}

TEST(EbookBookmark, VanishedBooksAreDropped) {
  ASSERT_TRUE(test_write_file("/nand2/books/a.txt", "a"));
  ASSERT_TRUE(test_write_file("/nand2/books/c.txt", "c"));
  ASSERT_TRUE(test_write_file("/nand2/books/noext", "n"));
  Marks m;
  // b.txt and d.txt are missing side by side, which would expose a sweep that steps on after a
  // deletion. Missing entries at the end check that it also stops correctly.
  for (const char* p : {"d:\\books\\a.txt", "d:\\books\\b.txt", "d:\\books\\d.txt", "d:\\books\\c.txt",
                        "d:\\gone\\a.txt", "d:\\books\\noext", "nofolder.txt", "d:\\books\\e.txt"})
    ASSERT_EQ(m.add(p, 0), 1);
  BookMark_DelNoFileNode(&m.rec);
  ASSERT_EQ(BookMark_GetBkMarkNum(&m.rec), 3);
  EXPECT_EQ(m.path(0), "d:\\books\\a.txt");
  EXPECT_EQ(m.path(1), "d:\\books\\c.txt");
  EXPECT_EQ(m.path(2), "d:\\books\\noext");
  // A folder whose pattern would not fit in 260 units counts as missing.
  const std::string deep = "d:\\" + std::string(253, 'f');
  ASSERT_TRUE(test_write_file(("/nand2/" + std::string(253, 'f') + "/a").c_str(), "a"));
  // The folder is 3 + 253 = 256 units and "\\*.*" adds 4, making 260, one too many. With 252
  // letters below, the pattern is 259 units and the file is found.
  EXPECT_EQ(BookMark_FileExist(wide(deep + "\\a").c_str()), 0);
  ASSERT_TRUE(test_write_file(("/nand2/" + std::string(252, 'f') + "/a").c_str(), "a"));
  EXPECT_EQ(BookMark_FileExist(wide("d:\\" + std::string(252, 'f') + "\\a").c_str()), 1);
  // The name after the last backslash is empty and matches no listed entry.
  EXPECT_EQ(BookMark_FileExist(u"d:\\books\\"), 0);
}

TEST(EbookBookmark, Labels) {
  Marks m;
  // With ".txt" these make names of 40 and 41 characters, the two sides of the shortening limit.
  const std::string n40(36, 'n'), n41(37, 'm');
  m.add("d:\\x\\" + n40 + ".txt", 9);
  m.add("d:\\x\\" + n41 + ".txt", 0);
  m.add("d:\\short.txt", 999);
  EXPECT_EQ(m.label(0), n40 + ".txt_010");
  // The first 39 characters are the 37 letters and ".t"; the last four are ".txt".
  EXPECT_EQ(m.label(1), n41 + ".t~~~.txt_001");
  // Three digits is a minimum width, so page 1000 is not cut.
  EXPECT_EQ(m.label(2), "short.txt_1000");
}

}  // namespace
