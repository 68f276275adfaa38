// A video client in the test process: a session with a window that receives the client's
// notices, the block and semaphore of the test's root, a server program installed as
// /nand1/programs/moviesrv (the real one or the scripted fake), and stubs of the window's calls.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "player_video.h"
#include "zarnof/zarnof.h"

// What the client asked of the window.
struct UiCalls {
  std::atomic<int> started{0};
  std::atomic<int> enter_hdmi{0};
  std::atomic<int> leave_hdmi{0};
  std::mutex mutex;
  std::vector<int> frames;
  std::vector<int> frames_seen() {
    std::lock_guard lock(mutex);
    return frames;
  }
};
extern UiCalls g_ui;

struct Notice {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Notice&) const = default;
};

class VideoClient : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The scripted fake with its rules (see fake_moviesrv.cpp), or the real server.
  static void use_fake(const std::string& rules);
  static void set_rules(const std::string& rules);
  static void use_real();
  // The fake with its rules, the block, and a started client (volume sent).
  void start_fake(const std::string& rules);
  // Commands the fake took, one "<code> <argument> <path>" line each.
  static std::string fake_log();
  static void set_list(const std::vector<std::u16string>& items);
  // The notices posted to the window since the last call, in order.
  std::vector<Notice> notices();
  // Passes every posted WM_PLAYERNOTIFY to the client's handler, as the window does, until
  // none is left; returns every message taken (WM_CLOSE included).
  std::vector<Notice> pump();

  HWND window_ = 0;
};

// True when the process is neither running nor a zombie child of this process.
bool process_gone(pid_t pid);
std::string hw_log();
