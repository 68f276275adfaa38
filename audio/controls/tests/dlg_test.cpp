// The user equaliser, the play list and the wait box, driven by injected touches while their
// modal loops run; checked in what reaches the command layer and the caller.
#include <unistd.h>

#include <atomic>

#include "board/board_knob.h"
#include "dlg_dialogs.h"
#include "dlg_waitbox.h"
#include "msc_gui_state.h"
#include "msc_playlist.h"
#include "ctl_test_support.h"

namespace {

using Bands = std::array<int32_t, 5>;

// Band sliders at x 300, 376, 453, 533, 606 from y 97, 251 high; 0 at the top is value 23.
void tap_band(int band, int y) { tap(std::array<int, 5>{300, 376, 453, 533, 606}[band] + 18, 97 + y); }
void tap_ok() { tap(486 + 43, 371 + 17); }
void tap_cancel() { tap(611 + 43, 371 + 17); }

TEST_F(MusicScreen, UserEqualiserAppliesWhileMovingAndRestoresOnCancel) {
  struct Case {
    const char* what;
    std::vector<std::function<void()>> steps;
    int result;
    std::vector<Bands> applied;
    Bands after;
    int eq_mode;
  };
  const Bands start{6, 7, 8, 9, 10};
  const std::vector<Case> cases = {
      {"move, then cancel", {[] { tap_band(0, 0); }, tap_cancel}, 0, {{23, 7, 8, 9, 10}, start}, start, 0},
      {"OK without a move", {tap_ok}, 1, {start}, start, 5},
      {"move, then OK", {[] { tap_band(2, 250); }, tap_ok}, 1, {{6, 7, 0, 9, 10}, {6, 7, 0, 9, 10}}, {6, 7, 0, 9, 10}, 5},
      {"back on the tool bar", {[] { tap_band(4, 0); }, [] { tap(70, 80); }}, 0, {{6, 7, 8, 9, 23}, start}, start, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_cmd = CmdRecord{};
    g_MusicInfo.eq_mode = 0;
    Bands bands = start;
    script(c.steps);
    EXPECT_EQ(OpenUserEQ(bands.data()), c.result);
    EXPECT_FALSE(IsWindow(FindWindowW(u"OpenUserEQ", nullptr)));
    EXPECT_EQ(g_cmd.usereq, c.applied);
    EXPECT_EQ(bands, c.after);
    EXPECT_EQ(g_MusicInfo.eq_mode, c.eq_mode);
  }
}

class PlayListDlg : public MusicScreen {
 protected:
  void SetUp() override {
    MusicScreen::SetUp();
    MSC_Playlist_Init(MSC_PLAYMODE_REPEAT_ALL);
    for (const char16_t* p : {u"D:\\a.mp3", u"D:\\b.mp3", u"D:\\c.mp3", u"D:\\d.mp3"})
      ASSERT_EQ(MSC_Playlist_Insert_Contentslist(p, PathFindFileNameW(p)), 0);
  }
  void TearDown() override {
    MSC_Playlist_Deinit();
    MusicScreen::TearDown();
  }
  static HWND list() { return GetDlgItem(FindWindowW(u"PlayList", nullptr), 1); }
  static void tap_row(int row) { tap(400, 46 + 60 * row + 30); }
};

TEST_F(PlayListDlg, TheThirdRowGivesTwo) {
  std::vector<std::string> rows;
  script({[&] {
            rows = list_rows(list());
            tap_row(2);
          }});
  EXPECT_EQ(OpenPlayList(), 2);
  EXPECT_EQ(rows, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
  EXPECT_EQ(g_cmd.favor_open, 1);
  EXPECT_EQ(g_cmd.favor_closed, 1);
  EXPECT_TRUE(g_cmd.favour.empty());
}

// Mark mode turns a tap into -25, which adds the row after the question; 0x233 adds the hot
// row, and nothing when no row is hot or the answer is no.
TEST_F(PlayListDlg, RowGesturesAddFavouritesAfterTheQuestion) {
  ASSERT_EQ(board_knob_set("zarnof", "msgbox_answer", "6"), 0);
  int32_t answer[2] = {};
  LRESULT asked = 0;
  script({[] { tap(90, 280); },  // mark mode
          [] { tap_row(1); },
          [&] { asked = SendMessageW(GetParent(list()), 0x233, 0, (LPARAM)answer); },
          [] { SendMessageW(list(), LVM_SETHOTITEM, (WPARAM)-1, 0); },
          [] { SendMessageW(GetParent(list()), 0x233, 0, 0); },
          [] { SendMessageW(list(), LVM_SETHOTITEM, 3, 0); },
          [] { SendMessageW(GetParent(list()), 0x233, 0, 0); },
          [] { board_knob_set("zarnof", "msgbox_answer", "7"); },
          [] { tap_row(0); },
          [] { tap(80, 80); }});
  EXPECT_EQ(OpenPlayList(), -1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(answer[0], 75);
  EXPECT_EQ(answer[1], 260);
  EXPECT_EQ(g_cmd.favour, (std::vector<int32_t>{1, 3}));
  board_knob_clear("zarnof", "msgbox_answer");
}

// The main window of the wait box tests: what it was handed while the box was up.
struct MainLog {
  std::vector<UINT> commands;
  int timers = 0, touches = 0, wakes = 0, sends = 0;
};
MainLog g_main;
HWND g_main_window;

LRESULT main_proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: g_main.commands.push_back(LOWORD(wParam)); return 0;
    case WM_TIMER: ++g_main.timers; return 0;
    case WM_LBUTTONDOWN: ++g_main.touches; return 0;
    case WM_WAITBOX_DONE: ++g_main.wakes; return 0;
    case WM_APP: ++g_main.sends; return 0;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

std::atomic<bool> g_box_seen;

// The engine's end of a track while a listing runs: commands 42 and 40 posted to the window.
DWORD worker(void*) {
  for (int i = 0; i < 3; ++i) SendMessageW(g_main_window, WM_APP, 0, 0);  // as the list is filled
  g_box_seen = IsWindow(FindWindowW(u"WAITbox", nullptr)) != 0;
  PostMessageW(g_main_window, WM_COMMAND, 42, 0);
  PostMessageW(g_main_window, WM_COMMAND, 40, 0);
  zar_input_touch(ZAR_TOUCH_DOWN, 50, 50);
  zar_input_touch(ZAR_TOUCH_UP, 50, 50);
  usleep(150 * 1000);  // the window's timer runs meanwhile
  return 0;
}

LRESULT refuse_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_CREATE ? -1 : 0; }

TEST_F(MusicScreen, WaitBoxServesOtherWindowsUntilItsWorkerEnds) {
  struct Variant {
    const char* what;
    bool failing, wake;
  };
  for (Variant v : {Variant{"box", false, true}, Variant{"no box", true, true}, Variant{"no box, no wake window", true, false}}) {
    SCOPED_TRACE(v.what);
    bool failing = v.failing;
    if (failing) {  // the box's class taken by one whose windows cannot be made
      WNDCLASSW wc{};
      wc.lpfnWndProc = refuse_proc;
      wc.hInstance = GetInstanceHandle();
      wc.lpszClassName = u"WAITbox";
      UnregisterClassW(u"WAITbox", GetInstanceHandle());
      ASSERT_TRUE(RegisterClassW(&wc));
    }
    g_main = MainLog{};
    WNDCLASSW wc{};
    wc.lpfnWndProc = main_proc;
    wc.hInstance = GetInstanceHandle();
    wc.lpszClassName = u"Mainwindow";
    RegisterClassW(&wc);
    g_main_window = CreateWindowExW(0, u"Mainwindow", u"", WS_VISIBLE, 0, 0, 800, 480, 0, 0, GetInstanceHandle(), nullptr);
    SetTimer(g_main_window, 1, 20, nullptr);
    PostQuitMessage(7);
    msc_gui_wait_for(35, v.wake ? g_main_window : 0, worker, nullptr);
    EXPECT_EQ(g_box_seen.load(), !failing);
    EXPECT_FALSE(IsWindow(FindWindowW(u"WAITbox", nullptr)));
    EXPECT_EQ(g_main.sends, 3);
    EXPECT_EQ(g_main.commands, (std::vector<UINT>{42, 40}));  // served while waiting
    EXPECT_GT(g_main.timers, 0);
    EXPECT_EQ(g_main.touches, 0);  // the box blocks the screen
    EXPECT_EQ(g_main.wakes, failing && v.wake ? 1 : 0);
    EXPECT_FALSE(IsWindow(FindWindowW(u"WAITwake", nullptr)));
    MSG m;
    bool quit = false;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        EXPECT_EQ(m.wParam, 7u);
        break;
      }
      DispatchMessageW(&m);
    }
    EXPECT_TRUE(quit);  // passed on
    KillTimer(g_main_window, 1);
    DestroyWindow(g_main_window);
  }
}

}  // namespace
