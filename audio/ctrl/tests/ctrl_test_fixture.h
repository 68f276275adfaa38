// The control layer's tests: a program with its resource file on a fresh device root, injected
// touches and keys, the composed panel read back, and a script of input steps run by a timer
// while a modal loop runs on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"
#include "zarnof_panel_session.h"

inline void tap(int x, int y) {
  zar_input_touch(ZAR_TOUCH_DOWN, x, y);
  zar_input_touch(ZAR_TOUCH_UP, x, y);
}

inline void key(UINT vk) {
  zar_input_key(vk, TRUE);
  zar_input_key(vk, FALSE);
}

// The texts of a list's rows (ASCII).
inline std::vector<std::string> ctrl_list_rows(HWND list) {
  std::vector<std::string> v;
  int n = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    WCHAR text[800] = {};
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = text;
    it.cchTextMax = 800;
    SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&it);
    v.emplace_back(text, text + lstrlenW(text));
  }
  return v;
}

// The steps run one per timer tick; a tick comes only when every posted message was handled.
// Past the last step the loop is ended with WM_QUIT 99, so a dialog that stays open fails.
inline std::vector<std::function<void()>> g_steps;
inline size_t g_step;
inline void run_step(HWND, UINT, UINT_PTR, DWORD) {
  if (g_step < g_steps.size()) g_steps[g_step++]();
  else if (++g_step > g_steps.size() + 100) PostQuitMessage(99);
}

class CtrlScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    open_program_session(CTRL_TEST_RES, "ctrltest");
    if (HasFatalFailure()) return;
    g_steps.clear();
    g_step = 0;
    timer_ = 0;
  }
  void TearDown() override { sysUserSessionLocalClose(0); }
  static void pump() {
    MSG m;
    for (int i = 0; i < 400 && PeekMessageW(&m, 0, 0, 0, PM_REMOVE); ++i) {
      if (m.message == WM_QUIT) {  // left for the loop under test
        PostQuitMessage((int)m.wParam);
        return;
      }
      DispatchMessageW(&m);
    }
  }
  void script(std::vector<std::function<void()>> steps) {
    if (timer_) KillTimer(0, timer_);
    g_steps = std::move(steps);
    g_step = 0;
    timer_ = SetTimer(0, 0, 5, run_step);
  }
  UINT_PTR timer_ = 0;
};
