// The menu control driven by injected touches and keys: levels, marks, commands while the menu
// stays open, the way back, and the menu's end.
#include "ctrl_menu.h"

#include "ctrl_test_fixture.h"

namespace {

// Three levels: the top (popup 1) with a level, a command and a marked-but-empty row; the level
// "Music" (popup 10) with a command and a further level (popup 11).
const CtrlMenuItem conDeep[] = {{1978, 4, 200, 0, 0, nullptr}};
const CtrlMenuItem conMusic[] = {{1977, 4, 100, 0, 0, nullptr}, {1980, 7, 11, 1, 0, conDeep}};
const CtrlMenuItem conTop[] = {
    {1977, 1, 10, 2, 0, conMusic}, {1978, 2, 20, 0, 0, nullptr}, {1980, 3, 30, 2, 0, nullptr}};
const CtrlMenuItem conHead = {1974, 0, 1, 3, 0, conTop};

struct Heard {
  char kind;  // 'c' command, 'p' popup, 'o' other
  UINT id;
  const CtrlMenuItem* item;
};
std::vector<Heard> g_heard;

LRESULT on_command(HWND, UINT id, const CtrlMenuItem* item) {
  g_heard.push_back({'c', id, item});
  return 0;
}
LRESULT on_popup(HWND menu, UINT id, const CtrlMenuItem* level) {
  g_heard.push_back({'p', id, level});
  HWND list = GetDlgItem(menu, 1);
  if (id == 1) {
    // The caller's own row after the table's, and the current choice marked.
    ctrllv_InsertStringImage(list, 3, u"Extra", 0);
    LVITEMW st{};
    st.state = LVIS_MARKED;
    st.stateMask = LVIS_MARKED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, (LPARAM)&st);
  }
  return 0;
}
LRESULT on_other(HWND, UINT msg, WPARAM wParam, LPARAM) {
  g_heard.push_back({'o', (UINT)wParam, nullptr});
  return msg == WM_COMMAND;
}

// Panel points of a list row (rows of 60 from y 46), of its icon and of its mark.
int row_y(int row) { return 46 + 60 * row + 30; }
constexpr int kIconX = 180 + 20, kMarkX = 180 + 590 - 24;
constexpr int kBack1X = 70, kBack1Y = 80, kBack2X = 50, kBack2Y = 400;

class Menu : public CtrlScreen {
 protected:
  void SetUp() override {
    CtrlScreen::SetUp();
    g_heard.clear();
  }
  static CtrlMenuParams params() {
    CtrlMenuParams p{};
    p.instance = GetInstanceHandle();
    p.button[0].iBitmap = 1993;
    p.button[1].iBitmap = 1972;
    p.background = 1958;
    p.command = on_command;
    p.popup = on_popup;
    p.other = on_other;
    return p;
  }
  static std::vector<UINT> ids(char kind) {
    std::vector<UINT> v;
    for (const Heard& h : g_heard)
      if (h.kind == kind) v.push_back(h.id);
    return v;
  }
};

TEST_F(Menu, LevelsMarksAndCommandsWhileOpenThenBackToTheEnd) {
  CtrlMenuParams p = params();
  CtrlMenuState* m = ctrlCreateMenu(0, &conHead, 1, &p);
  ASSERT_TRUE(m);
  HWND menu = GetParent(ctrlGetMenuToolbar(m));
  HWND list = ctrlGetMenuListview(m);
  ASSERT_TRUE(IsWindow(menu));
  EXPECT_EQ(GetDlgItem(menu, 1), list);
  pump();
  EXPECT_EQ(ids('p'), std::vector<UINT>{1});
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SUBLEVEL), (LRESULT)LVIS_SUBLEVEL);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SUBLEVEL), 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_SUBLEVEL), (LRESULT)LVIS_SUBLEVEL);
  Panel top = panel();
  EXPECT_EQ(top.at(kIconX, row_y(0)), q(0x0000FF));
  EXPECT_EQ(top.at(kIconX, row_y(1)), q(0x00FF00));
  EXPECT_EQ(top.at(kIconX, row_y(2)), q(0xFF0000));
  EXPECT_EQ(top.at(kMarkX, row_y(1)), q(0xFFFFFF));  // marked by the popup callback
  EXPECT_NE(top.at(kMarkX, row_y(2)), q(0xFFFFFF));
  EXPECT_EQ(top.at(kBack1X, 30), q(0x00C000));  // the two back buttons
  EXPECT_EQ(top.at(kBack2X - 40, kBack2Y), q(0xC06030));
  EXPECT_EQ(top.at(150, 20), q(0x00FFFF));  // the background picture at (140,5)

  tap(400, row_y(3));  // the appended row: the first row's id plus the row
  tap(400, row_y(2));  // a marker but no sub-items: a command
  tap(400, row_y(1));
  pump();
  ASSERT_EQ(g_heard.size(), 4u);
  EXPECT_EQ(g_heard[1].id, 13u);
  EXPECT_EQ(g_heard[1].item, &conHead);
  EXPECT_EQ(g_heard[2].id, 30u);
  EXPECT_EQ(g_heard[2].item, &conTop[2]);
  EXPECT_EQ(g_heard[3].id, 20u);

  tap(400, row_y(0));  // into "Music"
  pump();
  EXPECT_EQ(ids('p'), (std::vector<UINT>{1, 10}));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  Panel music = panel();
  EXPECT_EQ(music.at(kIconX, row_y(0)), q(0x0000FF));
  EXPECT_EQ(music.at(kIconX, row_y(1)), q(0xFF0000));
  EXPECT_NE(music.at(kIconX, row_y(2)), q(0xFF0000));  // nothing below the level's rows

  // Keys: down twice to the second row, Enter (18) into the third level; others do nothing.
  for (UINT k : {65u, 13u, 40u, 40u, 18u}) key(k);
  pump();
  EXPECT_EQ(ids('p'), (std::vector<UINT>{1, 10, 11}));
  tap(400, row_y(0));
  PostMessageW(menu, WM_COMMAND, 77, 0);
  pump();
  EXPECT_EQ(ids('c'), (std::vector<UINT>{13, 30, 20, 200}));
  EXPECT_EQ(ids('o'), std::vector<UINT>{77});

  tap(kBack1X, kBack1Y);  // back to "Music"
  pump();
  key(27);  // back to the top, listed again with its appended row
  pump();
  EXPECT_EQ(ids('p'), (std::vector<UINT>{1, 10, 11, 10, 1}));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
  EXPECT_TRUE(IsWindow(menu));

  tap(kBack2X, kBack2Y);  // back at the top closes the menu
  EXPECT_EQ(TrackPopupMenu(m, 0, 0, 0), 1);
  EXPECT_FALSE(IsWindow(menu));
  EXPECT_EQ(ctrlDestroyMenu(m), 1);  // the state is gone: recognised, not read
  EXPECT_EQ(ctrlDestroyMenu(nullptr), 0);
  EXPECT_EQ(ctrlGetMenuToolbar(nullptr), 0u);
}

// Five levels below the head fill the row path: a sixth level's row is carried out instead.
TEST_F(Menu, RowsBelowFiveLevelsAreCommands) {
  CtrlMenuItem chain[8] = {};
  for (int i = 0; i < 7; ++i) chain[i] = {1977, 1, (uint16_t)(100 + i), 1, 0, &chain[i + 1]};
  chain[7] = {1977, 1, 107, 0, 0, nullptr};
  CtrlMenuItem head = {0, 0, 1, 1, 0, chain};
  CtrlMenuParams p = params();
  CtrlMenuState* m = ctrlCreateMenu(0, &head, 1, &p);
  ASSERT_TRUE(m);
  for (int i = 0; i < 6; ++i) {
    tap(400, row_y(0));
    pump();
  }
  EXPECT_EQ(ids('p'), (std::vector<UINT>{1, 100, 101, 102, 103, 104}));
  EXPECT_EQ(ids('c'), std::vector<UINT>{105});
  EXPECT_EQ(ctrlDestroyMenu(m), 1);  // the window still stands: destroyed here
  pump();
  EXPECT_EQ(FindWindowW(u"Umenu", nullptr), 0u);
}

// A level without rows of its own: a row the caller appends there calls nothing; a menu without
// callbacks runs too.
TEST_F(Menu, AppendedRowOnAnEmptyLevelAndNoCallbacks) {
  CtrlMenuItem head = {0, 0, 1, 0, 0, nullptr};
  CtrlMenuParams p = params();
  CtrlMenuState* m = ctrlCreateMenu(0, &head, 1, &p);
  ASSERT_TRUE(m);
  ctrllv_InsertStringImage(ctrlGetMenuListview(m), 0, u"Extra", 0);
  tap(400, row_y(0));
  pump();
  EXPECT_EQ(ids('c'), std::vector<UINT>{});

  CtrlMenuParams bare{};
  bare.instance = GetInstanceHandle();
  CtrlMenuState* m2 = ctrlCreateMenu(0, &conHead, 1, &bare);
  tap(400, row_y(1));
  tap(400, row_y(0));
  key(178);
  key(178);
  EXPECT_EQ(TrackPopupMenu(m2), 1);
  EXPECT_EQ(ctrlDestroyMenu(m2), 1);
  EXPECT_EQ(ctrlDestroyMenu(m), 1);
}

}  // namespace
