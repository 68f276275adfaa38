// The main window in this process: end-of-track calls from another thread while the window is
// destroyed (run clean under the asan preset), and the cleanup's order seen from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ctl_controls.h"
#include "msc_gui_state.h"
#include "msc_procmd.h"
#include "music_window.h"
#include "test_support.h"
#include "zarnof_panel_session.h"

namespace {

TEST(MusicWindow, EndOfTrackCallsDuringDestroyTouchNothingFreed) {
  ASSERT_TRUE(test_write_file("/nand1/settings/.keep", ""));
  open_program_session(AUDIO_RES, "audio");
  g_hInstance = GetInstanceHandle();
  ASSERT_TRUE(myRegisterClass(u"Mainwindow", WndProc));
  ASSERT_TRUE(myRegisterControl(ControlClass));
  HWND main = CreateWindowExW(0, u"Mainwindow", u"The Music Program", 0xcf0000, 0, 0, 800, 480, 0, 0, g_hInstance,
                              nullptr);
  ASSERT_NE(main, 0u);
  music_create_children(main);
  ASSERT_NE(haudioctl, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread sink([&] {
    while (!stop) {
      MusicPlayDone(haudioctl, 0, nullptr);
      ++calls;
    }
  });
  while (calls < 50) std::this_thread::yield();
  DestroyWindow(main);
  stop = true;
  sink.join();
  // The posted ends reach no window; the loop is told to end.
  int quits = 0;
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) ++quits;
    else DispatchMessageW(&m);
  }
  EXPECT_GE(quits, 1);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(haudioctl, nullptr) << "the engine stopped at the destruction";
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_PLAYBACK), ZAR_TASK_SUSPEND);
  EXPECT_FALSE(test_read_file("/nand1/settings/audio.conf").empty());
  sysUserSessionLocalClose(0);
}

}  // namespace
