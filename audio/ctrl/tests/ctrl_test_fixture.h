// The control layer's tests: a program with its resource file on a fresh device root, injected
// touches and keys, the composed panel read back, and a script of input steps run by a timer
// while a modal loop runs on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "panel_png.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

struct Panel {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[((size_t)y * w + x) * 3];
    return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
  }
};

inline Panel panel() {
  Panel p;
  std::string path = std::string(board_root()) + "/panel.png";
  EXPECT_TRUE(panel_save_png(BOARD_LCDC_LCD, path.c_str()));
  EXPECT_TRUE(panel_load_png(path.c_str(), &p.rgb, &p.w, &p.h));
  return p;
}

// A colour as RGB 5:6:5 keeps it and the panel shows it again.
inline uint32_t q(uint32_t rgb) {
  uint32_t r = rgb >> 19, g = (rgb >> 10) & 63, b = (rgb >> 3) & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

inline void tap(int x, int y) {
  zar_input_touch(ZAR_TOUCH_DOWN, x, y);
  zar_input_touch(ZAR_TOUCH_UP, x, y);
}

inline void key(UINT vk) {
  zar_input_key(vk, TRUE);
  zar_input_key(vk, FALSE);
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
    mkdir("/nand1/programs", 0755);
    FILE* in = fopen(CTRL_TEST_RES, "rb");
    FILE* out = fopen("/nand1/programs/ctrltest.res", "wb");
    ASSERT_TRUE(in && out);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;) fwrite(buf, 1, n, out);
    fclose(in);
    fclose(out);
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/ctrltest"));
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
