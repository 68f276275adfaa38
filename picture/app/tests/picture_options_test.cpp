// The options file, the interval's menu row and the wallpaper save on a device root.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "picture_options.h"
#include "test_support.h"

namespace {

// Runs the options code against real files under a test root: the loaded values for good,
// out-of-range, garbled and missing files, a save read back, and the wallpaper's bytes. Tests
// write and read files by device path, and go through test_root_path where they call the system
// directly.
constexpr const char* conOptions = "/nand1/settings/picture.conf";

// The settings folder as a device has it.
class PictureOptionsFile : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", "")); }
};

TEST_F(PictureOptionsFile, LoadHoldsTheIntervalAndNeverResumesAShow) {
  struct { const char* text; int slidetime; } cases[] = {
      {"slide=1 slidetime=20000 ", 10000},
      {"slide=0 slidetime=1000 ", 2000},
      {"slide=0 slidetime=8000 ", 8000},
      {"slide=x slidetime=8000 ", 5000},  // garbled: the defaults, not a clamped 0
      {"", 5000},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(test_write_file(conOptions, c.text));
    // Starts from 7, which no case expects, so the values compared below must have been set by the
    // load.
    PictureOptions o = {7, 7};
    picture_options_load(&o);
    EXPECT_EQ(o.slide, 0) << c.text;
    EXPECT_EQ(o.slidetime, c.slidetime) << c.text;
  }
  ASSERT_EQ(unlink(test_root_path(conOptions).c_str()), 0);
  PictureOptions o = {1, 1};
  picture_options_load(&o);
  EXPECT_EQ(o.slide, 0);
  EXPECT_EQ(o.slidetime, 5000);
}

TEST_F(PictureOptionsFile, SaveWritesTheLineAndSyncsAndLoadsBack) {
  PictureOptions o = {0, 8000};
  ASSERT_TRUE(picture_options_save(&o));
  EXPECT_EQ(test_read_file(conOptions), "slide=0 slidetime=8000 ");
  EXPECT_NE(test_shell_log().find("sync"), std::string::npos);
  PictureOptions back{};
  picture_options_load(&back);
  EXPECT_EQ(back.slidetime, 8000);
  EXPECT_EQ(GetIndexMenuTable(back.slidetime, conSlideTimeOpTable, 3), 2);
  // 10000 is the largest interval a load allows but is not in the menu table, so row 0 is marked.
  EXPECT_EQ(GetIndexMenuTable(10000, conSlideTimeOpTable, 3), 0);
}

TEST_F(PictureOptionsFile, WallpaperHoldsSizeThenPixelsAndAFailureIsReported) {
  uint16_t px[6] = {1, 2, 3, 4, 5, 0xFFFF};
  ASSERT_TRUE(picture_wallpaper_save(3, 2, px));
  std::string data = test_read_file("/nand1/settings/wallpaper.data");
  // Two 32-bit numbers for width and height make 8 bytes, and 3 x 2 pixels of 2 bytes make 12.
  ASSERT_EQ(data.size(), 8u + 12u);
  uint32_t head[2];
  memcpy(head, data.data(), 8);
  EXPECT_EQ(head[0], 3u);
  EXPECT_EQ(head[1], 2u);
  EXPECT_EQ(memcmp(data.data() + 8, px, 12), 0);

  ASSERT_EQ(unlink(test_root_path("/nand1/settings/wallpaper.data").c_str()), 0);
  // A folder in place of the file makes opening it for writing fail, even for a root user whom
  // file permissions would not stop.
  ASSERT_EQ(mkdir(test_root_path("/nand1/settings/wallpaper.data").c_str(), 0755), 0);
  EXPECT_FALSE(picture_wallpaper_save(3, 2, px));
}

}  // namespace
