/*
 * Runs the client side of a video session inside the test process and counts what the client asks
 * of its window. SetUp opens the session before it creates the window, since TearDown undoes them
 * in the other direction: server first, then client, then session. Notices posted to that window
 * are either only collected, or also handed back to the client's handler.
 */
#include "player_video_fixture.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board.h"
#include "player_video_ui.h"
#include "test_support.h"

UiCalls g_ui;

void StartFilePlaying() { ++g_ui.started; }
void WaitingUIFrame(int n) {
  std::lock_guard lock(g_ui.mutex);
  g_ui.frames.push_back(n);
}
void EnterHDMIOut() { ++g_ui.enter_hdmi; }
void LeaveHDMIOut() { ++g_ui.leave_hdmi; }

void VideoClient::SetUp() {
  ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/video"));
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"VideoClientTest";
  RegisterClassW(&wc);
  window_ = CreateWindowExW(0, u"VideoClientTest", u"video", 0, 0, 0, 800, 480, 0, 0, GetInstanceHandle(), nullptr);
  ASSERT_NE(window_, 0u);
  g_hwndCS_Client = window_;
}

void VideoClient::TearDown() {
  // The pid is copied first because player_video_deinit sets g_iCS_Server_PID to 0, and the check
  // needs the old number.
  if (g_iCS_Server_PID > 0) {
    pid_t pid = g_iCS_Server_PID;
    player_video_deinit();
    EXPECT_TRUE(process_gone(pid));
  }
  player_video_app_deinit();
  sysUserSessionLocalClose(0);
}

void VideoClient::use_fake(const std::string& rules) {
  ASSERT_TRUE(test_install(FAKE_MOVIESRV, PLAYER_SERVER_PATH));
  set_rules(rules);
}

void VideoClient::start_fake(const std::string& rules) {
  use_fake(rules);
  ASSERT_TRUE(player_video_app_init());
  ASSERT_TRUE(player_video_init(window_));
}

void VideoClient::set_rules(const std::string& rules) { ASSERT_TRUE(test_write_file("/nand2/fake_moviesrv.txt", rules)); }

void VideoClient::use_real() { ASSERT_TRUE(test_install(MOVIESRV_PROGRAM, PLAYER_SERVER_PATH)); }

std::string VideoClient::fake_log() { return test_read_file("/nand2/fake_moviesrv.log"); }

void VideoClient::set_list(const std::vector<std::u16string>& items) {
  player_list_init();
  for (const auto& item : items) player_list_add(item.c_str());
}

std::vector<Notice> VideoClient::notices() {
  std::vector<Notice> out;
  MSG msg;
  // PM_REMOVE takes every message of this window off the queue, so kinds other than the two kept
  // are dropped here.
  while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE))
    if (msg.message == WM_PLAYERNOTIFY || msg.message == WM_CLOSE) out.push_back({msg.message, msg.wParam, msg.lParam});
  return out;
}

std::vector<Notice> VideoClient::pump() {
  std::vector<Notice> all;
  // A handler may post further notices while a batch is passed on, so batches are taken until one
  // comes back empty.
  for (std::vector<Notice> batch; !(batch = notices()).empty();)
    for (const Notice& n : batch) {
      all.push_back(n);
      if (n.message == WM_PLAYERNOTIFY) player_video_message_proc(window_, n.wParam, n.lParam);
    }
  return all;
}

bool process_gone(pid_t pid) {
  // waitpid gives 0 for a running child and the pid for a zombie, which it also reaps; only -1
  // with ECHILD goes on to the /proc check.
  if (waitpid(pid, nullptr, WNOHANG) != -1 || errno != ECHILD) return false;
  return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0;
}

std::string hw_log() {
  char path[4096];
  if (!zar_hw_log_path(path, sizeof path)) return "";
  std::string text;
  if (FILE* f = fopen(path, "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
  }
  return text;
}
