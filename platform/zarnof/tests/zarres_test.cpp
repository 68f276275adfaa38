// The resource compiler's image entries: a theme symbol drawn over its background at the size
// given, tinted, placed, its pressed form lighter; included lists; and the lists it refuses.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_frame.h"

extern char** environ;

namespace {

// Compiles a list written at C:\zarres\<name>.list; true when zarres accepts it.
bool compile(const std::string& name, const std::string& list) {
  std::string dir = "/nand1/zarres/";
  if (!test_write_file((dir + name + ".list").c_str(), list)) return false;
  std::string in = test_root_path((dir + name + ".list").c_str()), out = test_root_path((dir + name + ".res").c_str());
  const char* argv[] = {ZARRES, in.c_str(), out.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, ZARRES, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr uint16_t rgb565(uint32_t rgb) {
  return uint16_t((rgb >> 19) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
}

struct Bitmap {
  SIZE size{};
  std::vector<uint16_t> px;
  uint16_t at(int x, int y) const { return px[size_t(y) * size.cx + x]; }
};

Bitmap bitmap(HINSTANCE inst, UINT id) {
  Bitmap b;
  b.px.resize(256 * 256);
  if (!LoatBitmapResourceData(inst, id, &b.size, b.px.data(), int(b.px.size() * 2))) b.px.clear();
  return b;
}

TEST(Zarres, ImageEntriesDrawTheThemesSymbolOverTheBackground) {
  ASSERT_TRUE(test_write_file("/nand1/zarres/more.list", "bitmap 5 10x10 FFFFFF\n"));
  ASSERT_TRUE(compile("icons",
                      "bitmap 1 64x64 202830 image icon:media-playback-start-symbolic size=40 tint=FFFFFF pressed=2\n"
                      "bitmap 3 100x20 101010 image icon:media-record-symbolic size=20 left=0 tint=FF0000\n"
                      "png 4 40x40 00000000 image icon:folder size=40\n"
                      "include more.list\n"));
  HINSTANCE inst = 0;
  ASSERT_TRUE(sysInitInstance(&inst, "C:\\zarres\\icons.res"));
  Bitmap play = bitmap(inst, 1), pressed = bitmap(inst, 2), dot = bitmap(inst, 3);
  ASSERT_FALSE(play.px.empty());
  ASSERT_FALSE(pressed.px.empty());
  ASSERT_FALSE(dot.px.empty());
  EXPECT_EQ(play.size.cx, 64);
  EXPECT_EQ(play.size.cy, 64);
  // Corners are the background, the centre the tinted symbol; the pressed form has the same
  // symbol over a background a third lighter.
  EXPECT_EQ(play.at(1, 1), rgb565(0x202830));
  EXPECT_EQ(play.at(32, 32), rgb565(0xFFFFFF));
  EXPECT_EQ(pressed.at(1, 1), rgb565(0x6A6F75));
  EXPECT_EQ(pressed.at(32, 32), rgb565(0xFFFFFF));
  // Outside the symbol's 40-pixel square nothing is drawn.
  for (int x : {0, 11, 52, 63}) EXPECT_EQ(play.at(x, 32), rgb565(0x202830)) << x;
  // Placed at the left edge instead of centred.
  EXPECT_EQ(dot.at(10, 10), rgb565(0xFF0000));
  EXPECT_EQ(dot.at(50, 10), rgb565(0x101010));
  SIZE folder{};
  ASSERT_TRUE(GetImageResourceSize(inst, 4, &folder));
  EXPECT_EQ(folder.cx, 40);
  EXPECT_EQ(folder.cy, 40);
  SIZE included{};
  EXPECT_TRUE(GetImageResourceSize(inst, 5, &included));  // from the included list
  sysCloseInstance(inst);
}

TEST(Zarres, RefusesWhatWouldDrawWrong) {
  ASSERT_TRUE(test_write_file("/nand1/zarres/more.list", "bitmap 5 10x10 FFFFFF\n"));
  struct Case {
    const char* name;
    const char* list;
  } const cases[] = {
      {"missing_icon", "bitmap 1 10x10 000000 image icon:no-such-symbol\n"},
      {"unknown_option", "bitmap 1 10x10 000000 image icon:folder shade=3\n"},
      {"bad_number", "bitmap 1 10x10 000000 image icon:folder size=big\n"},
      {"missing_file", "bitmap 1 10x10 000000 image nothing.svg\n"},
      {"picture_twice", "bitmap 5 10x10 000000\ninclude more.list\n"},
      {"pressed_twice", "bitmap 1 10x10 000000 image icon:folder pressed=1\n"},
      {"missing_include", "include absent.list\n"},
  };
  for (const Case& c : cases) EXPECT_FALSE(compile(c.name, c.list)) << c.name;
  // Two strings of one id in two languages are not a repeat.
  EXPECT_TRUE(compile("languages", "string 1 One\nstring:1 1 Yi\nbitmap 1 10x10 000000\n"));
}

}  // namespace
