// The desktop program on a device root: its resources, the stand-in programs it starts
// ("explorer" is left out, so its launch fails), the device clock moved on while waiting, and
// the composed panel read back.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "board/board.h"
#include "board/board_knob.h"
#include "test_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"
#include "zarnof_panel_session.h"

inline constexpr const char* conStubPrograms[] = {"audio", "video", "reader", "picture", "record", "settings", "touchcal"};
inline constexpr const char* conLun0 = "/sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file";
inline constexpr const char* conLun1 = "/sys/devices/platform/dwc_otg.0/gadget/gadget-lun1/file";

class DesktopProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_install(DESKTOP_RES, "/nand1/programs/desktop.res"));
    for (const char* p : conStubPrograms)
      ASSERT_TRUE(test_install(DESKTOP_STUB, (std::string("/nand1/programs/") + p).c_str()));
  }
  void TearDown() override { stop(); }

 public:

  void start() {
    pid_ = test_start_program("desktop");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(until([] { return bar() != 0 && IsWindowVisible(desktop()); }));
    // The first heartbeat attaches the card found at start, which waits two seconds of the
    // device clock: past it, the window answers at once.
    ASSERT_TRUE(until_ticking([] { return test_read_file(conLun1) == "/dev/mmcblk0p1\n"; }));
    zar_clock_advance(1500);
    SendMessageW(desktop(), WM_NULL, 0, 0);  // answered once the second wait is over
  }
  // Ends the desktop and every program of this root (the desktop's children are not ours to reap).
  void stop() {
    DWORD pids[64];
    int n = zar_device_pids(pids, 64);
    for (int i = 0; i < n; ++i)
      if ((pid_t)pids[i] != pid_) kill((pid_t)pids[i], SIGKILL);
    if (pid_ > 0) test_wait(pid_, 0);
    pid_ = -1;
  }

  static HWND desktop() { return FindWindowW(u"Desktop", u"Desktop"); }
  static HWND bar() { return FindWindowW(nullptr, u"Notifybar"); }
  static HWND usb() { return FindWindowW(u"USB", u"USB"); }
  static bool until(const std::function<bool()>& done, int ms = 10000) { return test_within(ms, done, 10); }
  // Polls while the device clock runs ten times as fast as real time.
  static bool until_ticking(const std::function<bool()>& done, int ms = 10000) {
    return test_within(ms, [&] {
      if (done()) return true;
      zar_clock_advance(100);
      return false;
    }, 10);
  }
  static void tap(int x, int y) {
    zar_input_touch(ZAR_TOUCH_DOWN, x, y);
    zar_input_touch(ZAR_TOUCH_UP, x, y);
  }
  static void key_up(UINT vk) { zar_input_key(vk, FALSE); }
  static void key(UINT vk) { zar_input_key(vk, TRUE); }
  // How often the program was started.
  static int starts(const std::string& name) {
    std::string log = test_read_file("/nand2/stubs.log"), line = "start " + name + "\n";
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
  // The panel shows the colour (as a layer holds it) at the point.
  static bool shows(int x, int y, uint32_t rgb) { return panel().at(x, y) == q(rgb); }
  // Time for the desktop to act on what it was given, when the check is that nothing happens.
  static void quiet() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

  pid_t pid_ = -1;
};
