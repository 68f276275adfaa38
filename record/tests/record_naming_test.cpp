// File naming in the recording folder: one above the highest number of the "mic-" files (any
// case), directories and numbers that do not fit ignored, refused when no number is left.
#include <gtest/gtest.h>

#include <string>

#include "record_naming.h"
#include "test_support.h"
#include "zarnof/zarnof.h"

namespace {

std::string next_name() {
  char out[RECORD_PATH_SIZE] = {};
  return GetRecordFilename(out) ? out : "<none>";
}

}  // namespace

TEST(RecordNaming, NumbersOfTheListedNames) {
  struct Case {
    const char16_t* name;
    bool directory, taken;
    uint32_t number;
  } const cases[] = {
      {u"mic-000007.mp3", false, true, 7},   {u"MIC-000003.MP3", false, true, 3},
      {u"Mic-12", false, true, 12},           {u"mic-99", true, false, 0},
      {u"mic-99999999999.mp3", false, false, 0}, {u"mic-999999999.mp3", false, true, 999999999},
      {u"mic-.mp3", false, false, 0},         {u"mac-000001.mp3", false, false, 0},
      {u"mic_000001.mp3", false, false, 0},
  };
  for (const Case& c : cases) {
    uint32_t n = 0;
    EXPECT_EQ(record_name_number(c.name, c.directory, &n), c.taken);
    if (c.taken) {
      EXPECT_EQ(n, c.number);
    }
  }
  EXPECT_EQ(record_next_number(1, 7), 8u);
  EXPECT_EQ(record_next_number(8, 3), 8u);
  EXPECT_EQ(record_next_number(1, RECORD_NUMBER_MAX), 0u);
}

TEST(RecordNaming, NextFileInTheFolder) {
  ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/record"));
  // An empty (and missing) folder gives number 1, and the folder is made.
  EXPECT_EQ(next_name(), "D:\\record\\mic-000001.mp3");
  for (const char* f : {"/nand2/record/mic-000007.mp3", "/nand2/record/MIC-000003.MP3", "/nand2/record/mic-99/x",
                        "/nand2/record/mic-99999999999.mp3", "/nand2/record/notes.txt"})
    ASSERT_TRUE(test_write_file(f, "x"));
  EXPECT_EQ(next_name(), "D:\\record\\mic-000008.mp3");
  // The last number taken: nothing is left to name.
  ASSERT_TRUE(test_write_file("/nand2/record/mic-999999999.mp3", "x"));
  EXPECT_EQ(next_name(), "<none>");
  sysUserSessionLocalClose(0);
}

TEST(RecordNaming, AFolderThatCannotBeMadeNamesNothing) {
  ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/record"));
  ASSERT_TRUE(test_write_file("/nand2/record", "a file in the folder's place"));
  EXPECT_EQ(next_name(), "<none>");
  sysUserSessionLocalClose(0);
}
