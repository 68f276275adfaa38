// reader.conf on the device root: a byte-exact round trip at the layout's offsets, the two
// default stages, a damaged record brought into range, and a failed save that keeps the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ebook_save.h"
#include "test_support.h"

namespace {

// Checks the settings file through both its bytes and its loaded fields, using a sample record
// whose values are in range yet differ from the defaults. A test writes a chosen file image, loads
// it with Ebookctl_getini and compares the result, or saves a record and reads the file back. The
// remaining tests cover a blocked save, the resume point and the plain file helpers.
constexpr const char* conConf = "/nand1/settings/reader.conf";

// memcpy reads a word at any offset without alignment trouble. The expected values assume a
// little-endian host, matching the file.
uint32_t word_at(const std::string& s, size_t at) {
  uint32_t v = 0;
  memcpy(&v, s.data() + at, 4);
  return v;
}

std::string bytes_of(const Ebook_SaveFile& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

Ebook_SaveFile sample() {
  Ebook_SaveFile r;
  // Zeroing first gives the unused path units and reserved words known values, which the byte
  // comparisons need.
  memset(&r, 0, sizeof r);
  r.font = 106;
  r.autotime = 25;
  r.speed = 7;
  r.pitch = 3;
  r.speaker = 4;
  r.style = 2;
  r.effect = 6;
  r.resumepage = 41;
  // 22 bytes are the path's 10 characters and its terminator, two bytes each.
  memcpy(r.resumepath, u"d:\\b\\x.txt", 22);
  r.textcolor = 0x123456;
  r.backcolor = 0xABCDEF;
  for (int i = 0; i < 2; ++i) {
    // The name length 5 is that of "x.txt" or "y.txt", without the folder.
    r.marks[i] = {5, 1, 10 + i, 0, {}};
    memcpy(r.marks[i].path, i ? u"d:\\b\\y.txt" : u"d:\\b\\x.txt", 22);
  }
  return r;
}

TEST(EbookSave, RoundTripsByteForByteAtTheLayoutOffsets) {
  ASSERT_TRUE(test_write_file("/nand1/settings/keep", ""));
  const Ebook_SaveFile r = sample();
  ASSERT_EQ(file_ebooksave(&r), 1);
  std::string file = test_read_file(conConf);
  ASSERT_EQ(file.size(), 16640u);
  EXPECT_EQ(file, bytes_of(r));
  // Fixed offsets catch a layout change that a save and load with the same struct would miss. A
  // word in a path holds two characters, the first in the low half; 560 + 536 + 16 + 10 is the
  // sixth character of the second bookmark's path.
  const struct {
    size_t at;
    uint32_t value;
  } golden[] = {{0, 106}, {4, 25}, {8, 7}, {12, 3}, {16, 4}, {20, 2}, {24, 6}, {28, 41}, {32, 'd' | ':' << 16},
                {552, 0x123456}, {556, 0xABCDEF}, {560, 5}, {564, 1}, {568, 10}, {576, 'd' | ':' << 16},
                {560 + 536 + 8, 11}, {560 + 536 + 16 + 10, 'y' | '.' << 16}};
  for (const auto& g : golden) EXPECT_EQ(word_at(file, g.at), g.value) << "offset " << g.at;
  Ebook_SaveFile loaded;
  Ebookctl_getini(&loaded);
  // Equality here also shows that the range check leaves a valid record untouched.
  EXPECT_EQ(bytes_of(loaded), file);
  ASSERT_EQ(file_ebooksave(&loaded), 1);
  EXPECT_EQ(test_read_file(conConf), file);
}

TEST(EbookSave, DefaultsForMissingShortAndDamagedFiles) {
  ASSERT_TRUE(test_write_file("/nand1/settings/keep", ""));
  Ebook_SaveFile r;
  Ebookctl_getini(&r);  // no file
  EXPECT_EQ(r.font, 104u);
  EXPECT_EQ(r.speed, 5u);
  EXPECT_EQ(r.pitch, 5u);
  EXPECT_EQ(r.style, 1u);
  EXPECT_EQ(r.backcolor, 0xFFFFFFu);
  EXPECT_EQ(r.autotime + r.textcolor + r.speaker + r.effect, 0u);

  // 100 bytes: font, period, speed, pitch and colours take defaults, the voice stays as read.
  Ebook_SaveFile s = sample();
  // The cut at byte 100 falls inside the resume path, which spans 32 to 552, so the colours and
  // bookmarks are not in the file at all.
  ASSERT_TRUE(test_write_file(conConf, bytes_of(s).substr(0, 100)));
  Ebookctl_getini(&r);
  EXPECT_EQ(r.font, 104u);
  EXPECT_EQ(r.autotime, 0u);
  EXPECT_EQ(r.speed, 5u);
  EXPECT_EQ(r.pitch, 5u);
  EXPECT_EQ(r.textcolor, 0u);
  EXPECT_EQ(r.backcolor, 0xFFFFFFu);
  EXPECT_EQ(r.speaker, 4u);
  EXPECT_EQ(r.style, 2u);
  EXPECT_EQ(r.effect, 6u);
  EXPECT_EQ(r.resumepage, 41);
  EXPECT_EQ(r.marks[0].namelen, 0);

  // 0xFF everywhere: every value in range, every slot empty, paths ended.
  ASSERT_TRUE(test_write_file(conConf, std::string(16640, '\xFF')));
  // Signed fields load as -1 and unsigned ones as their maximum, so both the lower and upper
  // limits are put to use.
  Ebookctl_getini(&r);
  EXPECT_EQ(r.font, 104u);
  EXPECT_EQ(r.autotime, 0u);
  EXPECT_EQ(r.speed, 5u);
  EXPECT_EQ(r.pitch, 5u);
  EXPECT_EQ(r.speaker, 0u);
  EXPECT_EQ(r.style, 1u);
  EXPECT_EQ(r.effect, 0u);
  EXPECT_EQ(r.resumepage, 0);
  EXPECT_EQ(r.resumepath[259], 0);
  EXPECT_EQ(r.textcolor, 0u);
  EXPECT_EQ(r.backcolor, 0xFFFFFFu);
  for (const Ebook_BookMark& m : r.marks) EXPECT_EQ(m.namelen, 0);

  // Bad slots are emptied and the good ones closed up, in order.
  s = sample();
  // The good slot 1 has to be copied before the next line spoils its kind. Slots 0, 2 and 4 stay
  // valid, and they end up in 0, 1 and 2 with pages 10, 11 and 99.
  s.marks[2] = s.marks[1];
  s.marks[1].kind = 2;
  s.marks[3] = s.marks[0];
  // One more than the 260 allowed.
  s.marks[3].namelen = 261;
  s.marks[4] = s.marks[0];
  s.marks[4].page = 99;
  // Fills all 260 units, leaving no terminator, so loading has to supply one.
  for (char16_t& u : s.marks[4].path) u = u'x';
  s.speed = 11;
  // 12 lies between permitted periods but is not in the list, so a plain range test would let it
  // through.
  s.autotime = 12;
  // The smallest value above 0xFFFFFF.
  s.textcolor = 0x01000000;
  ASSERT_TRUE(test_write_file(conConf, bytes_of(s)));
  Ebookctl_getini(&r);
  EXPECT_EQ(r.speed, 5u);
  EXPECT_EQ(r.autotime, 0u);
  EXPECT_EQ(r.textcolor, 0u);
  EXPECT_EQ(r.pitch, 3u);
  EXPECT_EQ(r.marks[0].page, 10);
  EXPECT_EQ(r.marks[1].page, 11);
  EXPECT_EQ(r.marks[2].page, 99);
  EXPECT_EQ(r.marks[2].path[259], 0);
  EXPECT_EQ(r.marks[3].namelen, 0);
}

TEST(EbookSave, AFailedSaveKeepsTheOldFile) {
  const Ebook_SaveFile r = sample();
  ASSERT_TRUE(test_write_file(conConf, "old settings"));
  // Creating a file below reader.conf.new makes that name a folder.
  ASSERT_TRUE(test_write_file("/nand1/settings/reader.conf.new/x", ""));  // the temporary cannot be made
  EXPECT_EQ(file_ebooksave(&r), 0);
  EXPECT_EQ(test_read_file(conConf), "old settings");
}

TEST(EbookSave, ResumePoint) {
  Ebook_SaveFile r = sample();
  Ebookctl_saveBreakPoint(&r, u"d:\\c.txt", 7);
  EXPECT_EQ(std::u16string(r.resumepath), u"d:\\c.txt");
  // The new path ends at unit 8, so unit 9 would still hold the old path's last letter if it were
  // not cleared.
  EXPECT_EQ(r.resumepath[9], 0);  // the older, longer path is cleared
  EXPECT_EQ(r.resumepage, 7);
}

TEST(EbookSave, PlainFileHelpers) {
  std::string data(1300, 'z');
  data[1299] = 'e';
  ASSERT_TRUE(test_write_file("/nand2/plain.bin", data));
  FILE* f = file_open("/nand2/plain.bin");
  ASSERT_NE(f, nullptr);
  char buf[2000];
  EXPECT_EQ(file_read(f, buf, 100), 100);
  // The size is asked for in mid-file; the next read returning 1200 bytes proves the position was
  // kept.
  EXPECT_EQ(filesize(f), 1300);
  // The remaining 1200 bytes arrive as pieces of 512, 512 and 176.
  EXPECT_EQ(file_read(f, buf, 2000), 1200);  // stops at the short last piece
  EXPECT_EQ(buf[1199], 'e');
  fclose(f);
  EXPECT_EQ(file_open("/nand2/none.bin"), nullptr);
}

}  // namespace
