// Windows and messages inside one process: the tree, longs, queues across threads, paint,
// timers and nested loops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "board/board.h"
#include "board/board_knob.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

enum : UINT { T_ECHO = WM_APP + 1, T_ASK = WM_APP + 2, T_QUIT = WM_APP + 3 };

std::atomic<int> g_paints{0};
HWND g_other = 0;

LRESULT test_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case T_ECHO: return (LRESULT)wParam * 2 + lParam;
    case T_ASK: return SendMessageW(g_other, T_ECHO, wParam, 0) + 1;
    case T_QUIT: PostQuitMessage((int)wParam); return 0;
    case WM_PAINT: ++g_paints; return 0;  // never validates
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/tester"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = test_proc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = u"Test";
    RegisterClassW(&wc);
  }
  void TearDown() override { sysUserSessionLocalClose(0); }
  static HWND make(LPCWSTR title, HWND parent = 0, DWORD style = 0, int id = 0) {
    return CreateWindowExW(0, u"test", title, style | (parent ? (DWORD)WS_CHILD : 0u), 0, 0, 800, 480, parent,
                           (HMENU)id, GetInstanceHandle(), nullptr);
  }
};

TEST_F(Windows, TreeLongsAndFind) {
  HWND top = make(u"Main");
  HWND bar = make(u"Notifybar", top, WS_VISIBLE, 7);
  ASSERT_NE(top, 0u);
  ASSERT_NE(bar, 0u);
  EXPECT_EQ(FindWindowW(nullptr, u"Notifybar"), bar);  // children are found too
  EXPECT_EQ(FindWindowW(u"TEST", u"Main"), top);       // class without regard to case
  EXPECT_EQ(FindWindowW(nullptr, u"None"), 0u);
  EXPECT_EQ(GetDlgItem(top, 7), bar);
  EXPECT_EQ(GetParent(bar), top);
  EXPECT_EQ(GetWindowLongW(bar, GWL_ID), 7);
  EXPECT_EQ((HINSTANCE)GetWindowLongW(top, GWL_HINSTANCE), GetInstanceHandle());
  // Pointer-sized at -21 and in the extra bytes.
  int local = 0;
  SetWindowLongW(top, GWL_USERDATA, (LONG_PTR)&local);
  SetWindowLongW(top, 0, (LONG_PTR)&local + 1);
  EXPECT_EQ((int*)GetWindowLongW(top, GWL_USERDATA), &local);
  EXPECT_EQ(GetWindowLongW(top, 0), (LONG_PTR)&local + 1);
  EXPECT_EQ(GetWindowLongW(top, 8), 0);  // beyond the extra bytes
  EXPECT_FALSE(IsWindowVisible(bar));    // its parent is hidden
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(GetForegroundWindow(), top);
  RECT r;
  MoveWindow(top, 100, 50, 300, 200, TRUE);
  MoveWindow(bar, 10, 20, 30, 40, TRUE);
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(bar));  // children go with their parent
  EXPECT_EQ(SendMessageW(top, T_ECHO, 1, 1), 0);  // a dead window answers 0
}

TEST_F(Windows, PostAndSendAcrossThreadsWithoutDeadlock) {
  HWND mine = make(u"Mine");
  g_other = mine;
  std::atomic<HWND> theirs{0};
  std::thread t([&] {
    HWND w = make(u"Theirs");
    theirs = w;
    MSG m;
    while (GetMessageW(&m, 0, 0, 0) > 0) DispatchMessageW(&m);
    EXPECT_EQ(m.wParam, 9u);
    DestroyWindow(w);
  });
  while (!theirs) std::this_thread::yield();
  EXPECT_EQ(SendMessageW(theirs, T_ECHO, 20, 1), 41);
  // The other thread answers by sending back to this one, which waits inside its send.
  EXPECT_EQ(SendMessageW(theirs, T_ASK, 5, 0), 11);
  // Posts from another thread arrive in order.
  std::thread poster([&] {
    for (int i = 0; i < 300; ++i) PostMessageW(mine, T_ECHO, i, 0);
  });
  poster.join();
  MSG m;
  for (int i = 0; i < 300; ++i) {
    ASSERT_GT(GetMessageW(&m, 0, 0, 0), 0);
    ASSERT_EQ(m.message, T_ECHO);
    ASSERT_EQ(m.wParam, (WPARAM)i);
  }
  PostMessageW(theirs, T_QUIT, 9, 0);
  t.join();
  EXPECT_TRUE(PostMessageW(0, T_ECHO, 0, 0));  // a thread message to no window is harmless
}

TEST_F(Windows, BoundedSendGivesUpOnABusyTargetAndDropsTheLateAnswer) {
  std::atomic<HWND> theirs{0};
  std::atomic<bool> busy{true};
  std::thread t([&] {
    HWND w = make(u"Busy");
    theirs = w;
    while (busy) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // not serving
    MSG m;
    while (GetMessageW(&m, 0, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(w);
  });
  while (!theirs) std::this_thread::yield();
  DWORD_PTR r = 7;
  auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeoutW(theirs, T_ECHO, 1, 0, SMTO_ABORTIFHUNG, 200, &r), 0);
  EXPECT_EQ(r, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
  busy = false;
  // Answered in time now; the answer to the abandoned send is not taken for this one.
  EXPECT_EQ(SendMessageTimeoutW(theirs, T_ECHO, 20, 1, SMTO_ABORTIFHUNG, 5000, &r), 1);
  EXPECT_EQ(r, 41u);
  EXPECT_EQ(SendMessageW(theirs, T_ECHO, 3, 0), 6);
  PostMessageW(theirs, T_QUIT, 0, 0);
  t.join();
  EXPECT_EQ(SendMessageTimeoutW(theirs, T_ECHO, 1, 0, SMTO_ABORTIFHUNG, 5000, &r), 0);  // gone
}

TEST_F(Windows, PaintThatNeverValidatesDoesNotSpin) {
  HWND w = make(u"Paint", 0, WS_VISIBLE);
  g_paints = 0;
  MSG m;
  // The posted message comes before the paint; the paint comes once and is then valid.
  PostMessageW(w, T_ECHO, 1, 0);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, T_ECHO);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_PAINT);
  DispatchMessageW(&m);
  EXPECT_EQ(g_paints, 1);
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_EQ(g_paints, 2);
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Windows, ClosingItsOwnProcessDoesNotWaitForItself) {
  HWND w = make(u"Self");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(DestroyProcessWindow(GetCurrentProcessId()));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, 0, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(m.hwnd, w);
}

TEST_F(Windows, NestedLoopsEndAtTheirOwnQuit) {
  HWND w = make(u"Loop");
  PostMessageW(w, T_QUIT, 4, 0);
  EXPECT_EQ(sysDialogMessageCircle(w), 4);
  PostMessageW(w, T_QUIT, 6, 0);
  EXPECT_EQ(sysDialogMessageCircle(w), 6);
}

TEST_F(Windows, TouchesAndKeysReachTheWindowUnderThem) {
  HWND low = make(u"Low", 0, WS_VISIBLE);
  HWND high = make(u"High", 0, WS_VISIBLE);
  MoveWindow(high, 100, 100, 200, 200, FALSE);
  HWND kid = make(u"Kid", high, WS_VISIBLE, 3);
  MoveWindow(kid, 10, 10, 50, 50, FALSE);
  HWND bar = CreateWindowExW(WS_EX_TOPMOST, u"test", u"Bar", WS_VISIBLE, 0, 0, 800, 40, 0, 0, 0, nullptr);
  struct Case {
    int x, y;
    HWND want;
  } cases[] = {{5, 5, bar}, {400, 400, low}, {150, 250, high}, {115, 120, kid}, {799, 479, low}, {800, 100, 0}};
  for (auto& c : cases) EXPECT_EQ(zar_window_at(c.x, c.y), c.want) << c.x << "," << c.y;
  BringWindowToTop(low);  // covers high; the bar stays above the rest of its layer
  EXPECT_EQ(zar_window_at(150, 250), low);
  EXPECT_EQ(zar_window_at(5, 5), bar);
  SetWindowLayer(high, 1);  // layer 1 is above layer 0
  EXPECT_EQ(zar_window_at(150, 250), high);
  EXPECT_EQ(zar_window_at(5, 5), bar);
  RECT desk{0, 0, 800, 480}, corner{600, 300, 700, 400};
  EXPECT_EQ(FindWindowByLayerRect(0, &desk), bar);  // the bar tops its layer
  EXPECT_EQ(FindWindowByLayerRect(0, &corner), low);  // the bar is not there
  EXPECT_EQ(FindWindowByLayerRect(1, &corner), 0u);  // high lies elsewhere
  EXPECT_EQ(FindWindowByLayerRect(1, &desk), high);

  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  // A touch in client coordinates; the capture takes the moves outside the window.
  EXPECT_EQ(zar_input_touch(ZAR_TOUCH_DOWN, 130, 125), kid);
  ASSERT_TRUE(PeekMessageW(&m, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  EXPECT_EQ(m.hwnd, kid);
  EXPECT_EQ(m.lParam, (LPARAM)(15 << 16 | 20));
  SetCapture(kid);
  EXPECT_EQ(zar_input_touch(ZAR_TOUCH_MOVE, 600, 400), kid);
  ReleaseCapture();
  EXPECT_EQ(zar_input_touch(ZAR_TOUCH_UP, 600, 400), low);

  // Keys go to the focus of the foreground program, else its last shown main window.
  ShowWindow(low, SW_SHOW);
  EXPECT_EQ(zar_input_key(13, TRUE), low);
  SetFocus(kid);
  EXPECT_EQ(GetFocus(), kid);
  EXPECT_EQ(zar_input_key(13, FALSE), kid);
  ASSERT_TRUE(PeekMessageW(&m, kid, WM_KEYUP, WM_KEYUP, PM_REMOVE));
  EXPECT_EQ(m.wParam, 13u);
}

TEST_F(Windows, TestClockMovesTicksTimersAndSleepTogether) {
  HWND w = make(u"Clock");
  DWORD t0 = GetTickCount();
  SetTimer(w, 5, 6000, nullptr);
  std::atomic<bool> started{false}, slept{false};
  std::thread sleeper([&] {
    started = true;
    Sleep(30 * 60 * 1000);
    slept = true;
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  zar_clock_advance(30 * 60 * 1000);
  MSG m;
  ASSERT_GT(GetMessageW(&m, 0, WM_TIMER, WM_TIMER), 0);
  EXPECT_EQ(m.wParam, 5u);
  sleeper.join();
  EXPECT_TRUE(slept);
  EXPECT_GE(GetTickCount() - t0, 30u * 60 * 1000);
}

TEST(Clock, TimersAndSleepStayRightAcrossTheTickWrap) {
  ASSERT_EQ(board_knob_set("zarnof", "tick_start", "4294967000"), 0);  // 296 ms before the 32-bit tick wraps
  ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/tester"));
  DWORD start = GetTickCount();
  EXPECT_GT(start, 0xFFFF0000u);
  UINT_PTR id = SetTimer(0, 0, 150, nullptr);
  MSG m;
  int timers = 0;
  while (timers < 3 && GetMessageW(&m, 0, 0, 0) > 0)
    if (m.message == WM_TIMER && m.wParam == id) ++timers;
  DWORD elapsed = GetTickCount() - start;  // unsigned difference across the wrap
  EXPECT_GE(elapsed, 440u);
  EXPECT_LT(elapsed, 2000u);
  EXPECT_LT(GetTickCount(), start);  // it did wrap
  KillTimer(0, id);
}

}  // namespace
