// The menu's two callbacks over a list of a level's rows: which row the current value marks,
// what a chosen row sets in the platform, and the commands that do nothing.
#include "settings_test_fixture.h"

namespace {

// The callbacks need only a window that owns the list, so default handling is enough.
LRESULT plain_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

class SettingsMenu : public SettingsSession {
 protected:
  void SetUp() override {
    SettingsSession::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be asked for
    // here before windows are made.
    if (HasFatalFailure()) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_proc;
    wc.hInstance = GetInstanceHandle();
    wc.lpszClassName = u"MenuStandin";
    RegisterClassW(&wc);
    menu_ = CreateWindowExW(0, u"MenuStandin", u"Menu", WS_POPUP, 0, 0, 800, 480, 0, 0, GetInstanceHandle(), nullptr);
    ASSERT_TRUE(menu_);
  }
  // A level of rows rows is listed, as the menu control lists it before calling the popup.
  void list_level(int rows) {
    // A fresh list drops the marks of the case before and leaves one child with id 1, the id under
    // which mark() looks the list up.
    if (list_) DestroyWindow(list_);
    list_ = CreateWindowExW(0, u"SysListView32", u"", WS_CHILD, 0, 0, 600, 400, menu_, (HMENU)1, GetInstanceHandle(),
                            nullptr);
    ASSERT_TRUE(list_);
    for (int i = 0; i < rows; ++i) ctrllv_InsertStringImage(list_, i, u"row", 0);
  }
  // The rows marked, in order.
  std::vector<int> marked() const {
    // Every row is read, so a test sees a second mark or a missing one, not just the expected row.
    std::vector<int> rows;
    int n = (int)SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i)
      if (SendMessageW(list_, LVM_GETITEMSTATE, (WPARAM)i, LVIS_MARKED)) rows.push_back(i);
    return rows;
  }
  HWND menu_ = 0, list_ = 0;
};

using Rows = std::vector<int>;

// Task and metric numbers are written out here: for tasks, 0 is power-off, 1 backlight, 3 key lock
// and 4 shutdown. A case therefore also fails when conSettings ties a level to the wrong one.
TEST_F(SettingsMenu, PopupMarksTheCurrentValuesRow) {
  struct Case {
    const char* what;
    std::function<void()> given;
    UINT popup;
    int rows;
    // Empty means that no row may be marked, as for font 107, whose row 6 lies past a six-row
    // level.
    Rows marked;
  } cases[] = {
      {"backlight 12000 ms: no such value, row 0", [] { SetTimingtaskElapse(1, 12000); }, 10, 6, {0}},
      {"backlight never", [] { SetTimingtaskElapse(1, -1); }, 10, 6, {5}},
      {"brightness 25", [] { SetSystemMetrics(91, 25); }, 11, 5, {2}},
      {"backlight mode 1", [] { SetSystemMetrics(92, 1); }, 12, 2, {1}},
      {"key lock 5 min", [] { SetTimingtaskElapse(3, 300000); }, 22, 5, {2}},
      {"language 2", [] { SetSystemDefaultLangID(2); }, 31, 3, {2}},
      {"power-off 20 min", [] { SetTimingtaskElapse(0, 1200000); }, 33, 6, {4}},
      {"shutdown 1 h", [] { SetTimingtaskElapse(4, 3600000); }, 39, 5, {3}},
      {"theme 1", [] { SetSystemMetrics(113, 1); }, 300, 2, {1}},
      {"theme 5: beyond the rows, nothing", [] { SetSystemMetrics(113, 5); }, 300, 2, {}},
      {"TV-out 1", [] { SetSystemMetrics(111, 1); }, 801, 2, {1}},
      {"font 103", [] { SetSystemMetrics(112, 103); }, 820, 6, {2}},
      {"font 107: row 6 of a six-row level, nothing shown", [] { SetSystemMetrics(112, 107); }, 820, 6, {}},
      {"font 108", [] { SetSystemMetrics(112, 108); }, 820, 8, {7}},
      {"other popup ids mark nothing", [] {}, 1, 4, {}},
  };
  for (const Case& c : cases) {
    list_level(c.rows);
    // The value is set before the popup call because the row is worked out at that moment.
    c.given();
    SettingsPopup(menu_, c.popup, nullptr);
    EXPECT_EQ(marked(), c.marked) << c.what;
  }
}

TEST_F(SettingsMenu, CommandMovesTheMarkAndSetsThePlatformValue) {
  struct Case {
    const char* what;
    UINT popup, command;
    int rows;
    std::function<int()> value;
    int expected;
  } cases[] = {
      {"brightness row 4", 11, 204, 5, [] { return GetSystemMetrics(91); }, 55},
      {"backlight mode row 1", 12, 301, 2, [] { return GetSystemMetrics(92); }, 1},
      {"backlight 30 s", 10, 104, 6, [] { return GetTimingtaskElapse(1); }, 30000},
      {"key lock 10 min", 22, 403, 5, [] { return GetTimingtaskElapse(3); }, 600000},
      {"power-off never", 33, 505, 6, [] { return GetTimingtaskElapse(0); }, -1},
      {"shutdown 15 min", 39, 2000, 5, [] { return GetTimingtaskElapse(4); }, 900000},
      {"language row 2", 31, 702, 3, [] { return (int)GetSystemDefaultLangID(); }, 2},
      {"theme row 1", 300, 3001, 2, [] { return GetSystemMetrics(113); }, 1},
      {"HDMI row 3", 800, 8003, 16, [] { return GetSystemMetrics(SM_ZAR_HDMIMODE); }, 3},
      {"TV-out row 1", 801, 8101, 2, [] { return GetSystemMetrics(111); }, 1},
      {"font row 5", 820, 8205, 6, [] { return GetSystemMetrics(112); }, 106},
  };
  for (const Case& c : cases) {
    list_level(c.rows);
    // This places the mark of the starting value, which the command then has to clear; without it
    // a mark left behind would go unnoticed.
    SettingsPopup(menu_, c.popup, nullptr);
    SettingsCommand(menu_, c.command, nullptr);
    EXPECT_EQ(c.value(), c.expected) << c.what;
    // Bases are multiples of 100, so the remainder is the row: 8205 gives 5.
    int row = (int)(c.command % 100);
    EXPECT_EQ(marked(), Rows{row}) << c.what;  // the old mark cleared
  }
}

TEST_F(SettingsMenu, DelayChoicesRestartTheirTaskAndTheThemeRestartsTask2) {
  // The five tasks start suspended, so a restart seen below has to come from a command.
  for (int task : {0, 1, 2, 3, 4}) SetTimingtaskStaus(task, ZAR_TASK_SUSPEND);
  list_level(6);
  // The choice of never, -1, restarts its task like the other delays.
  SettingsCommand(menu_, 505, nullptr);
  EXPECT_EQ(GetTimingtaskStaus(0), ZAR_TASK_RESTART);
  SettingsCommand(menu_, 102, nullptr);
  EXPECT_EQ(GetTimingtaskStaus(1), ZAR_TASK_RESTART);
  SettingsCommand(menu_, 3001, nullptr);
  EXPECT_EQ(GetTimingtaskStaus(2), ZAR_TASK_RESTART);
  SettingsCommand(menu_, 401, nullptr);
  EXPECT_EQ(GetTimingtaskStaus(3), ZAR_TASK_RESTART);
  SettingsCommand(menu_, 2001, nullptr);
  EXPECT_EQ(GetTimingtaskStaus(4), ZAR_TASK_RESTART);
}

TEST_F(SettingsMenu, OtherCommandsAndRowsPastATableDoNothing) {
  list_level(8);
  SetSystemMetrics(91, 40);
  SetTimingtaskElapse(1, 10000);
  SetSystemMetrics(112, 104);
  // 106, 205 and 8208 are one past their tables, 8299 is the last id of its range, and 600 belongs
  // to no range. 22, 31 and 33 are popup ids that mean nothing as commands.
  std::vector<UINT> nothing = {106, 199, 205, 8208, 8299, 600, 602, 1000, 19, 22, 24, 33, 99, 31};
  for (UINT c = 0; c <= 17; ++c) nothing.push_back(c);
  answer(7);
  for (UINT c : nothing) SettingsCommand(menu_, c, nullptr);
  EXPECT_EQ(GetSystemMetrics(91), 40);
  EXPECT_EQ(GetTimingtaskElapse(1), 10000);
  EXPECT_EQ(GetSystemMetrics(112), 104);
  // No popup call has marked a row, so a mark here would come from a command that had to be
  // refused.
  EXPECT_EQ(marked(), Rows{});
  EXPECT_EQ(boxes(), "");
  EXPECT_EQ(SettingUnknown(menu_, WM_COMMAND, 5, 0), 1);
}

}  // namespace
