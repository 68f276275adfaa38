// The window's pure parts: the picture's size by screen mode, the volume keys' steps, the
// options file and the list buffer.
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"
#include "video_window.h"

namespace {

// Checks the layout arithmetic, the volume steps, the options file and the filling of the play
// list, with no window opened. The table tests pass one row at a time to a single function and
// compare the result with fixed numbers, while the options tests go through g_VideoUI, which
// LoadOptions fills and SaveOptions reads. In the size table, 1920x817 fitted into 800x480 takes
// the full width: 817 * 800 / 1920 gives 340 rows, rounded down to 336, and half of the remaining
// 144 makes y 72.
TEST(VideoLayout, PictureSizeByScreenMode) {
  struct Case {
    int w, h;
    uint32_t mode;
    VideoRect want;
  } cases[] = {
      {1920, 817, CS_SCREEN_FIT, {0, 72, 800, 336}},
      {1920, 1080, CS_SCREEN_FIT, {0, 16, 800, 448}},
      {640, 480, CS_SCREEN_FIT, {80, 0, 640, 480}},
      {640, 480, CS_SCREEN_FILL, {0, -56, 800, 592}},
      {1920, 817, CS_SCREEN_FILL, {-160, 0, 1120, 480}},
      {640, 480, CS_SCREEN_FULL, {0, 0, 800, 480}},
      {1920, 817, CS_SCREEN_FULL, {0, 0, 800, 480}},
      {800, 480, CS_SCREEN_FIT, {0, 0, 800, 480}},
      {0, 0, CS_SCREEN_FIT, {0, 0, 800, 480}},
  };
  for (const Case& c : cases) {
    VideoRect r = SubtitleCalculateResizeImage(c.w, c.h, 800, 480, c.mode);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << c.mode);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.width, c.want.width);
    EXPECT_EQ(r.height, c.want.height);
  }
}

// Covers both step sizes and both ends of the range. On HDMI the result is a multiple of ten: 37
// up gives 40, while 37 down passes through 27 and ends at 20.
TEST(VideoKeys, VolumeStepsStayInRange) {
  struct Case {
    int volume;
    bool up, hdmi;
    int want;
  } cases[] = {
      {37, true, true, 40},  {37, false, true, 20}, {37, true, false, 38}, {37, false, false, 36},
      {100, true, true, 100}, {0, false, true, 0},  {100, true, false, 100}, {0, false, false, 0},
      {5, false, true, 0},   {95, true, true, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VideoVolumeStep(c.volume, c.up, c.hdmi), c.want) << c.volume << (c.up ? " up" : " down")
                                                               << (c.hdmi ? " hdmi" : " lcd");
}

constexpr const char* conOptions = "/nand1/settings/video.conf";

// Writing audio.conf first makes the settings folder exist while video.conf is still absent.
// LoadOptions must then replace the 2s with zeros and leave bOptionsChanged clear, so the first
// SaveOptions writes nothing.
TEST(VideoOptions, MissingFileGivesFitAndIsNotWrittenUnlessChanged) {
  ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", ""));
  g_VideoUI.dwScreenMode = 2;
  g_VideoUI.dwRepeatMode = 2;
  LoadOptions();
  EXPECT_EQ(g_VideoUI.dwScreenMode, 0u);
  EXPECT_EQ(g_VideoUI.dwRepeatMode, 0u);
  SaveOptions();
  EXPECT_EQ(test_read_file(conOptions), "");

  g_VideoUI.dwScreenMode = 2;
  g_VideoUI.dwRepeatMode = 1;
  g_VideoUI.bOptionsChanged = 1;
  SaveOptions();
  EXPECT_EQ(test_read_file(conOptions), "screenmode=2\nrepeatmode=1\n");
  EXPECT_EQ(g_VideoUI.bOptionsChanged, 0u);
  EXPECT_NE(test_shell_log().find("sync"), std::string::npos);
  // Wiped so that the modes checked below can only have come from the file.
  g_VideoUI = {};
  LoadOptions();
  EXPECT_EQ(g_VideoUI.dwScreenMode, 2u);
  EXPECT_EQ(g_VideoUI.dwRepeatMode, 1u);
}

TEST(VideoOptions, OutOfRangeModesReadAsZero) {
  struct Case {
    const char* text;
    uint32_t screen, repeat;
  } cases[] = {
      {"screenmode=5\nrepeatmode=-1\n", 0, 0},
      {"screenmode=1\nrepeatmode=2\n", 1, 2},
      {"screenmode=-1\nrepeatmode=3\n", 0, 0},
      {"garbage", 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(test_write_file(conOptions, c.text));
    // Set beforehand to show that loading clears it, even when a mode was replaced by zero.
    g_VideoUI.bOptionsChanged = 1;
    LoadOptions();
    EXPECT_EQ(g_VideoUI.dwScreenMode, c.screen) << c.text;
    EXPECT_EQ(g_VideoUI.dwRepeatMode, c.repeat) << c.text;
    EXPECT_EQ(g_VideoUI.bOptionsChanged, 0u);
  }
}

TEST(VideoOptions, AFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(test_write_file(conOptions, "screenmode=2\nrepeatmode=2\n"));
  // A folder in the way of the temporary file makes the write fail.
  ASSERT_TRUE(test_write_file("/nand1/settings/video.conf.new/x", ""));
  // Differs from the 2 in the file, so a save that got through would show in the check below.
  g_VideoUI.dwScreenMode = 0;
  g_VideoUI.bOptionsChanged = 1;
  SaveOptions();
  EXPECT_EQ(test_read_file(conOptions), "screenmode=2\nrepeatmode=2\n");
  // Still set, so a later SaveOptions tries again.
  EXPECT_EQ(g_VideoUI.bOptionsChanged, 1u);
}

TEST(VideoStart, ListBufferNamesUpToAnEmptyOneOrTheEnd) {
  ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/video"));
  // The explicit length keeps the embedded NULs: two entries of nine units each, an empty name at
  // index 18, and a third entry that must not be reached.
  std::u16string all(u"D:\\a.avi\0D:\\b.avi\0\0D:\\c.avi\0", 28);
  EXPECT_EQ(FillPlayerlist(all.data(), (DWORD)all.size()), 2);
  EXPECT_EQ(player_list_get_count(), 2);
  EXPECT_EQ(std::u16string(player_list_get_current(nullptr)), u"D:\\a.avi");
  // The last name meets the buffer's end without its NUL: it is not a file.
  std::u16string cut(u"D:\\a.avi\0D:\\b.a", 15);
  EXPECT_EQ(FillPlayerlist(cut.data(), (DWORD)cut.size()), 1);
  EXPECT_EQ(player_list_get_count(), 1);
  sysUserSessionLocalClose(0);
}

}  // namespace
