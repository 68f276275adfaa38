// The options file and its bookmark texts, and the index digits, in one process on a fresh
// device root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "msc_gui.h"
#include "msc_gui_state.h"
#include "test_support.h"

namespace {

// The text is in the writer's exact form, with a space before most line ends but none after Volume
// or saveindex, so loading it and saving it again must give the same bytes. The five UserEQ lines
// share one key; their order alone tells the band.
constexpr char conGolden[] =
    "DspMode=1 \nEqMode=5 \nPlyMode=2 \nVolume=42\n"
    "UserEQ=1 \nUserEQ=2 \nUserEQ=3 \nUserEQ=4 \nUserEQ=23 \n"
    "savemode=2 \nsavepath=7 \nsavesubindex=3 \nsaveindex=12\n";

// The expected values cover only the first and last of the five user bands, which is enough to
// show a band that was lost or shifted.
struct LoadCase {
  const char* name;
  const char* file;  // nullptr: no file
  int32_t display, eq, mode, volume, band0, band4;
};

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_MusicInfo is one global for the whole process, so without this a test would start with the
    // values the one before it left.
    memset(&g_MusicInfo, 0, sizeof g_MusicInfo);
    ASSERT_TRUE(test_write_file("/nand1/settings/.keep", ""));
  }
};

TEST_F(Options, LoadGivesTheFileTheDefaultsOrRangeChecks) {
  // A missing file gives the defaults (play mode 3, volume 90, bands 6), but an empty one gives
  // zeros. A value out of range falls back to its own default: volume 500 becomes 90 and band 24
  // becomes 6, while bands the file does not name stay 0. In "group cut" the unreadable EqMode
  // ends the reading: display keeps its 1, and the mode, volume and band after it stay 0.
  const LoadCase cases[] = {
      {"golden", conGolden, 1, 5, 2, 42, 1, 23},
      {"missing", nullptr, 0, 0, 3, 90, 6, 6},
      {"empty", "", 0, 0, 0, 0, 0, 0},
      {"out of range", "DspMode=3 \nEqMode=9 \nPlyMode=-1 \nVolume=500\nUserEQ=24 \nUserEQ=0 \n", 0, 0, 3, 90, 6, 0},
      {"group cut", "DspMode=1 \nEqMode=x \nPlyMode=2 \nVolume=5\nUserEQ=3 \n", 1, 0, 0, 0, 0, 0},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    memset(&g_MusicInfo, 0, sizeof g_MusicInfo);
    // The save at the end of each round writes this file, so "missing" would otherwise load what
    // "golden" left.
    unlink(test_root_path("/nand1/settings/audio.conf").c_str());
    if (c.file) {
      ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", c.file));
    }
    LoadOptions();
    EXPECT_EQ(g_MusicInfo.display_mode, c.display);
    EXPECT_EQ(g_MusicInfo.eq_mode, c.eq);
    EXPECT_EQ(g_MusicInfo.play_mode, c.mode);
    EXPECT_EQ(g_MusicInfo.volume, c.volume);
    EXPECT_EQ(g_MusicInfo.user_eq[0], c.band0);
    EXPECT_EQ(g_MusicInfo.user_eq[4], c.band4);
    SaveOptions();  // closes the bookmark handle of this load
  }
}

TEST_F(Options, SaveWritesTheGoldenTextAndTheTwoRecordsCut) {
  ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", conGolden));
  LoadOptions();
  EXPECT_EQ(g_MusicInfo.saved_index, 12);
  // The path has 3 + 200 = 203 units, well over the 135 that a bookmark record keeps.
  std::u16string longpath = u"D:\\" + std::u16string(200, u'p');
  memcpy(g_MusicInfo.browse_path, longpath.c_str(), (longpath.size() + 1) * 2);
  // Twelve bytes are the five characters and the ending zero, at two bytes each.
  memcpy(g_MusicInfo.last_track, u"b.mp3", 12);
  SaveOptions();
  EXPECT_EQ(test_read_file("/nand1/settings/audio.conf"), conGolden);
  std::string marks = test_read_file("/nand2/AUDIOBOOKMARK.BIN");
  // Each record takes 272 bytes, which is 136 units: up to 135 of text and the ending zero. The
  // browse path comes first and the last track second.
  ASSERT_EQ(marks.size(), 2u * 272);
  std::u16string first(reinterpret_cast<const char16_t*>(marks.data()), 136);
  EXPECT_EQ(first.substr(0, 135), longpath.substr(0, 135));
  EXPECT_EQ(first[135], 0) << "cut to 135 units and ended";
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(marks.data() + 272)), u"b.mp3");

  // Read back at the next start: the texts as stored.
  memset(&g_MusicInfo, 0, sizeof g_MusicInfo);
  LoadOptions();
  EXPECT_EQ(std::u16string(g_MusicInfo.browse_path), longpath.substr(0, 135));
  EXPECT_EQ(std::u16string(g_MusicInfo.last_track), u"b.mp3");
  SaveOptions();
}

// Whether the bookmarks are written is settled at load time: with no options file then, the save
// makes the options file but no bookmark file, even though a last track is set.
TEST_F(Options, NoBookmarksWithoutAnOptionsFileAtStart) {
  LoadOptions();
  memcpy(g_MusicInfo.last_track, u"a.mp3", 12);
  SaveOptions();
  EXPECT_EQ(test_read_file("/nand1/settings/audio.conf").substr(0, 40),
            std::string("DspMode=0 \nEqMode=0 \nPlyMode=3 \nVolume=90\n").substr(0, 40));
  EXPECT_EQ(access(test_root_path("/nand2/AUDIOBOOKMARK.BIN").c_str(), F_OK), -1);
}

TEST_F(Options, AFileThatCannotBeWrittenLosesTheRunButNothingOld) {
  ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", conGolden));
  std::string old_marks(2 * 272, '\0');
  // The mark makes the old records differ from empty ones, so a rewrite with blank texts would
  // show too.
  old_marks[0] = 'x';
  ASSERT_TRUE(test_write_file("/nand2/AUDIOBOOKMARK.BIN", old_marks));
  LoadOptions();
  g_MusicInfo.volume = 3;
  memcpy(g_MusicInfo.last_track, u"new", 8);
  // The save's temporary cannot be made: a folder stands in its place.
  ASSERT_EQ(mkdir(test_root_path("/nand1/settings/audio.conf.new").c_str(), 0755), 0);
  SaveOptions();
  EXPECT_EQ(test_read_file("/nand1/settings/audio.conf"), conGolden);
  EXPECT_EQ(test_read_file("/nand2/AUDIOBOOKMARK.BIN"), old_marks) << "the texts are not written either";
}

// The digits are the last four of the number with leading zeros dropped: 12345 gives 2345, and
// 10005 gives 0005, shown as 5.
TEST(IndexDigits, AtMostFourDigitsWithoutLeadingZeros) {
  const std::pair<int, const char16_t*> cases[] = {{0, u"0"}, {7, u"7"}, {1200, u"1200"}, {2345, u"2345"},
                                                   {12345, u"2345"}, {10005, u"5"}};
  for (auto [n, want] : cases) {
    // Filling the buffer with x makes a missing ending zero show up in the comparison. Five units
    // hold four digits and that zero.
    char16_t buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    inttotchar(buffer, n);
    EXPECT_EQ(std::u16string(buffer), want) << n;
  }
}

}  // namespace
