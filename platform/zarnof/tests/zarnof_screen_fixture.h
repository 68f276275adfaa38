// The screen tests' fixture: a program with its resource file on a fresh device root, the
// composed panel read back from its PNG, a video-layer pattern, and a window class that records
// what its children report.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_fb.h"
#include "panel_png.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"
#include "zarnof_panel_session.h"

// The video layer shows one grey (Y 180, no colour) everywhere.
inline void video_pattern() {
  int fd = open("/dev/fb0", O_RDWR);
  ASSERT_GE(fd, 0);
  void* m = mmap(nullptr, 800 * 480 * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  ASSERT_NE(m, MAP_FAILED);
  uint8_t* b = static_cast<uint8_t*>(m);
  for (size_t i = 0; i < 800 * 480 * 2; i += 2) b[i] = 180, b[i + 1] = 128;
  munmap(m, 800 * 480 * 2);
}

inline bool is_video(uint32_t rgb) {
  int r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255;
  return std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 170 && r < 210;
}

inline std::vector<MSG> g_got;
inline LRESULT record_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_got.push_back({hwnd, msg, wParam, lParam, 0, {}});
  if (msg == WM_NOTIFY) {
    const NMHDR* h = (const NMHDR*)lParam;
    g_got.push_back({hwnd, msg, wParam, (LPARAM)(int)h->code, 0, {}});
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    open_program_session(ZARNOF_TEST_RES, "screentest");
    if (HasFatalFailure()) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = record_proc;
    wc.lpszClassName = u"Rec";
    RegisterClassW(&wc);
    g_got.clear();
  }
  void TearDown() override {
    // The controls free their state on WM_DESTROY, which closing the session does not send.
    for (HWND h : made_top_windows()) DestroyWindow(h);
    sysUserSessionLocalClose(0);
  }
  static std::vector<HWND> made_top_windows() {
    std::vector<HWND> out;
    for (HWND h : made())
      if (IsWindow(h) && !GetParent(h)) out.push_back(h);
    return out;
  }
  static std::vector<HWND>& made() {
    static std::vector<HWND> m;
    return m;
  }
  static HWND make(int x, int y, int w, int h, HWND parent = 0, int id = 0, LPCWSTR cls = u"Rec") {
    HWND hwnd = CreateWindowExW(0, cls, u"", WS_VISIBLE | (parent ? (DWORD)WS_CHILD : 0u), x, y, w, h, parent,
                                (HMENU)(uintptr_t)id, GetInstanceHandle(), nullptr);
    made().push_back(hwnd);
    return hwnd;
  }
  // Dispatches what is queued (paints included).
  static void pump() {
    MSG m;
    for (int i = 0; i < 200 && PeekMessageW(&m, 0, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
  }
  static void fill(HWND w, COLORREF c) {
    HDC dc = GetDC(w);
    RECT r;
    GetClientRect(w, &r);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(w, dc);
  }
};
