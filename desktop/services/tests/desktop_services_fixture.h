// The desktop's services in a test process: a desktop session with its resources, a top-level
// window that records the broadcasts it hears, and the hot-plug module bound as the desktop
// binds it, with a recording status bar. Sleep follows the device clock, which a helper thread
// moves on while a drain waits, so an SD card's two one-second waits take no real time.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/board_knob.h"
#include "board/board_uevent.h"
#include "desktop_hotplug.h"
#include "test_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"
#include "zarnof_panel_session.h"

inline constexpr const char* conLunFile[3] = {
    "/sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file",
    "/sys/devices/platform/dwc_otg.0/gadget/gadget-lun1/file",
    "/sys/devices/platform/dwc_otg.0/gadget/gadget-lun2/file",
};

class DesktopServices : public ::testing::Test {
 public:
  static inline std::vector<std::pair<WPARAM, LPARAM>> s_broadcasts;
  static inline std::vector<std::string> s_bar;

 protected:
  void SetUp() override {
    open_program_session(DESKTOP_RES, "desktop");
    ASSERT_EQ(board_knob_set("zarnof", "msgbox_answer", "1"), 0);
    s_broadcasts.clear();
    s_bar.clear();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = probe_proc;
    wc.hInstance = GetInstanceHandle();
    wc.lpszClassName = u"Probe";
    RegisterClassW(&wc);
    probe_ = CreateWindowExW(0, u"Probe", u"Probe", WS_POPUP, 0, 0, 10, 10, 0, 0, GetInstanceHandle(), nullptr);
    ASSERT_NE(probe_, (HWND)0);
  }
  void TearDown() override {
    soc_hotplug_interrupt_process_deinit();
    desktop_hotplug_set_notifybar(nullptr);
  }

  // The module as the status bar's creation starts it (without the trigger).
  void start_hotplug() {
    desktop_hotplug_bind();
    desktop_hotplug_set_notifybar(&conBar);
    ASSERT_GT(soc_hotplug_interrupt_process_init(), 0);
  }
  // One drain of the socket, the clock moved on for its waits, then the posted broadcasts.
  void drain() {
    std::atomic<bool> done{false};
    std::thread clock([&] {
      while (!done) {
        zar_clock_advance(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    soc_hotplug_interrupt_event_process();
    done = true;
    clock.join();
    pump();
  }
  static void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, 1)) DispatchMessageW(&m);
  }
  static int send(const char* event, std::vector<const char*> env = {}, uint32_t port = BOARD_UEVENT_KERNEL) {
    return board_uevent_send_event(event, env.data(), env.size(), port);
  }
  static std::string lun(int n) { return test_read_file(conLunFile[n]); }

 private:
  static LRESULT probe_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DEVICECHANGE) s_broadcasts.emplace_back(w, l);
    return DefWindowProcW(h, msg, w, l);
  }
  static void bar_update() { s_bar.push_back("update"); }
  static void bar_online() { s_bar.push_back("online"); }
  static void bar_offline() { s_bar.push_back("offline"); }
  static constexpr desktop_notifybar_hooks conBar = {bar_update, bar_online, bar_offline};

  HWND probe_ = 0;
};
