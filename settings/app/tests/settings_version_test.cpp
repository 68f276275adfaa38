// The version page on the panel: its label and value rows 30 pixels apart from 72, the storage
// row from the file system's figures, six rows without an SD card, and its closing by key or
// button.
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "board/board_fs.h"
#include "settings_test_fixture.h"

namespace {

std::vector<std::function<void()>> g_steps;
size_t g_step = 0;
void run_step(HWND, UINT, UINT_PTR, DWORD) {
  if (g_step < g_steps.size()) g_steps[g_step++]();
  else if (++g_step > g_steps.size() + 200) PostQuitMessage(99);  // the page did not close
}

class SettingsVersion : public SettingsSession {
 protected:
  // Shows the page, runs the steps while it is open and returns when it has closed.
  void show(std::vector<std::function<void()>> steps) {
    g_steps = std::move(steps);
    g_step = 0;
    UINT_PTR timer = SetTimer(0, 0, 20, run_step);
    VersionInfo(GetInstanceHandle());
    KillTimer(0, timer);
  }
  static HWND page() { return FindWindowW(u"Version", u"Version"); }
  // Which text rows hold dark pixels in their left (label) and right (value) halves.
  static std::vector<std::pair<bool, bool>> rows() {
    Panel p = panel();
    if (const char* keep = getenv("SETTINGS_PANEL_KEEP")) rename((std::string(board_root()) + "/panel.png").c_str(), keep);
    RECT r{};
    GetWindowRect(page(), &r);
    std::vector<std::pair<bool, bool>> out;
    for (int k = 0; k < 7; ++k) {  // the button starts below row 7
      bool left = false, right = false;
      int top = r.top + 72 + 30 * k;
      for (int y = top + 2; y < top + 22 && y < (int)p.h; ++y)
        for (int x = r.left + 16; x < r.right - 16; ++x)
          if (p.dark(x, y)) (x < (r.left + r.right) / 2 ? left : right) = true;
      out.push_back({left, right});
    }
    return out;
  }
};

TEST(SettingsStorage, MegabytesOfAnyBlockSize) {
  struct Case {
    uint64_t block, blocks, mb;
  } cases[] = {{1024, 3870720, 3780}, {4096, 967680, 3780}, {512, 7741440, 3780}, {512, 2047, 0}, {1, 1048576, 1},
               {65536, 1ull << 40, 1ull << 36}};
  for (const Case& c : cases) EXPECT_EQ(settings_storage_mb(c.block, c.blocks), c.mb) << c.block << " " << c.blocks;
}

TEST_F(SettingsVersion, SevenRowsWithExactStorageThenKey27Closes) {
  ASSERT_EQ(board_fs_set_space("/nand2", 3780L * 1024, 812L * 1024), 0);
  ASSERT_EQ(board_fs_set_space("/mnt/SD", 1900L * 1024, 1500L * 1024), 0);
  uint64_t total = 0, free = 0;
  GetDiskInfo(&total, &free);
  EXPECT_EQ(total, 3780u);
  EXPECT_EQ(free, 812u);
  EXPECT_EQ(GetCardInfo(&total, &free), 1);
  EXPECT_EQ(total, 1900u);
  std::vector<std::pair<bool, bool>> seen;
  show({[] {}, [] {}, [&] { seen = rows(); }, [] { PostMessageW(page(), WM_KEYUP, 27, 0); }});
  ASSERT_EQ(seen.size(), 7u);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(seen[(size_t)k], std::make_pair(true, true)) << "row " << k;
  EXPECT_FALSE(page());
}

TEST_F(SettingsVersion, SixRowsWithoutTheCardThenTheButtonCloses) {
  ASSERT_EQ(rmdir(test_root_path("/mnt/SD").c_str()), 0);
  uint64_t total = 7, free = 7;
  EXPECT_EQ(GetCardInfo(&total, &free), 0);
  EXPECT_EQ(total, 0u);
  std::vector<std::pair<bool, bool>> seen;
  show({[] {}, [] {}, [&] { seen = rows(); },
        [] { PostMessageW(page(), WM_COMMAND, 8, (LPARAM)GetDlgItem(page(), 8)); }});
  ASSERT_EQ(seen.size(), 7u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(seen[(size_t)k], std::make_pair(true, true)) << "row " << k;
  EXPECT_EQ(seen[6], std::make_pair(false, false));
  EXPECT_FALSE(page());
}

}  // namespace
