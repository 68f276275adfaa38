// Two programs in their own processes: windows found across processes, posts and sends both
// ways, shared metrics, tasks and the codec claim, and one program starting and ending another.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "board/board.h"
#include "zarnof/zarnof.h"
#include "zarnof_peer.h"
#include "zarnof_screen_fixture.h"

namespace {

// The peer program installed in the device's file system (a link would lead out of the root).
bool copy_file(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  FILE* out = fopen(to, "wb");
  bool ok = in && out;
  char buf[65536];
  size_t n;
  while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, n, out) == n;
  if (in) fclose(in);
  if (out && fclose(out) != 0) ok = false;
  return ok && chmod(to, 0755) == 0;
}

LRESULT tester_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == PEER_ECHO) return (LRESULT)wParam * 2 + lParam;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class TwoPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    char dst[512];
    snprintf(dst, sizeof dst, "%s/nand1/programs", board_root());
    mkdir(dst, 0755);
    snprintf(dst, sizeof dst, "%s/nand1/programs/peer", board_root());
    ASSERT_TRUE(copy_file(ZARNOF_PEER, dst));
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/tester"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = tester_proc;
    wc.lpszClassName = u"Tester";
    RegisterClassW(&wc);
    me_ = CreateWindowExW(0, u"Tester", u"A", WS_VISIBLE, 0, 0, 800, 480, 0, 0, GetInstanceHandle(), nullptr);
    ASSERT_NE(me_, 0u);
  }
  void TearDown() override { sysUserSessionLocalClose(0); }

  // Starts the peer titled title; its window once it shows.
  HWND start_peer(const char* title, pid_t* pid) {
    char cmd[128];
    snprintf(cmd, sizeof cmd, "/nand1/programs/peer %s", title);
    UINT r = WinExec(cmd, 1);
    EXPECT_GE(r, 32u);
    *pid = (pid_t)(r - 32);
    return wait_window(title);
  }
  static HWND wait_window(const char* title) {
    std::u16string t(title, title + strlen(title));
    for (int i = 0; i < 500; ++i) {
      if (HWND h = FindWindowW(u"Peer", t.c_str())) return h;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  static int reap(pid_t pid) {
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
  }
  HWND me_ = 0;
};

TEST_F(TwoPrograms, MeetPostSendShareAndEnd) {
  pid_t pid;
  HWND b = start_peer("B", &pid);
  ASSERT_NE(b, 0u);
  EXPECT_NE(FindWindowW(nullptr, u"B-child"), 0u);
  DWORD owner = 0;
  GetWindowThreadProcessId(b, &owner);
  EXPECT_EQ(owner, (DWORD)pid);

  // Sends both ways with results, and a send answered by a send.
  EXPECT_EQ(SendMessageW(b, PEER_ECHO, 20, 2), 42);
  EXPECT_EQ(SendMessageW(b, PEER_ASK, (WPARAM)me_, 8), 17);

  // A post there makes a post back here.
  EXPECT_TRUE(PostMessageW(b, PEER_POSTBACK, (WPARAM)me_, 77));
  MSG m;
  do ASSERT_GT(GetMessageW(&m, 0, 0, 0), 0);
  while (m.message != PEER_GOT);
  EXPECT_EQ(m.wParam, 77u);
  EXPECT_EQ((pid_t)m.lParam, pid);

  // Values between programs only: a pointer message is refused.
  EXPECT_FALSE(PostMessageW(b, WM_SETTEXT, 0, (LPARAM)u"x"));
  EXPECT_EQ(SendMessageW(b, WM_NOTIFY, 0, (LPARAM)&m), 0);

  // Metrics and timing tasks seen by both at once.
  SetSystemMetrics(SM_ZAR_VOLUME, 100);
  EXPECT_EQ(SendMessageW(b, PEER_METRIC, SM_ZAR_HWVOLUME, 0), 126);
  SetSystemMetrics(SM_ZAR_VOLUME, 50);
  EXPECT_EQ(SendMessageW(b, PEER_METRIC, SM_ZAR_HWVOLUME, 0), 63);
  SetTimingtaskElapse(ZAR_TASK_KEYLOCK, 12345);
  EXPECT_EQ(SendMessageW(b, PEER_ELAPSE, ZAR_TASK_KEYLOCK, 0), 12345);

  // The codec: the second claimant gets the holder's pid; a non-holder's release does nothing.
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u);
  EXPECT_EQ(SendMessageW(b, PEER_CLAIM, 0, 0), (LRESULT)getpid());
  EXPECT_TRUE(ReleaseDevice(ZAR_DEVICE_AUDIOCODEC));
  EXPECT_EQ(SendMessageW(b, PEER_CLAIM, 0, 0), 0);
  EXPECT_FALSE(ReleaseDevice(ZAR_DEVICE_AUDIOCODEC));
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), (DWORD)pid);

  // Brought to the top, it repaints.
  LRESULT painted = SendMessageW(b, PEER_PAINTS, 0, 0);
  EXPECT_TRUE(BringProcessWindowToTop(pid));
  EXPECT_EQ(GetForegroundWindow(), b);
  for (int i = 0; i < 200 && SendMessageW(b, PEER_PAINTS, 0, 0) == painted; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(SendMessageW(b, PEER_PAINTS, 0, 0), painted);

  // Found by base name, actual and virtual path; ended by closing its windows.
  EXPECT_EQ(FindProcess("peer"), (DWORD)pid);
  EXPECT_EQ(FindProcess("/nand1/programs/peer"), (DWORD)pid);
  EXPECT_EQ(FindProcess("C:\\programs\\peer"), (DWORD)pid);
  EXPECT_EQ(FindProcess("nobody"), 0u);
  EXPECT_TRUE(DestroyProcessWindow(pid));
  EXPECT_FALSE(IsWindow(b));  // the close call waited for it
  int status = reap(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // The ended holder's claim is gone.
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u);
  EXPECT_EQ(FindProcess("peer"), 0u);
}

TEST_F(TwoPrograms, KilledProgramLeavesNothingBehind) {
  pid_t pid;
  HWND b = start_peer("K", &pid);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(SendMessageW(b, PEER_CLAIM, 0, 0), 0);
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), (DWORD)pid);
  kill(pid, SIGKILL);
  reap(pid);
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u);
  EXPECT_FALSE(IsWindow(b));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(b, PEER_ECHO, 1, 1), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_FALSE(PostMessageW(b, PEER_ECHO, 1, 1));
  EXPECT_EQ(FindWindowW(u"Peer", u"K"), 0u);
}

TEST_F(TwoPrograms, ExitOthersSparesShellTopAndListed) {
  pid_t p1, p2;
  HWND one = start_peer("1", &p1);
  HWND two = start_peer("2", &p2);
  ASSERT_NE(one, 0u);
  ASSERT_NE(two, 0u);
  DWORD keep[] = {(DWORD)p2, GetCurrentProcessId()};
  EXPECT_TRUE(ExitOtherProcessWindowsEx(2, keep));
  EXPECT_FALSE(IsWindow(one));
  EXPECT_TRUE(IsWindow(two));
  EXPECT_TRUE(IsWindow(me_));
  reap(p1);
  EXPECT_TRUE(ExitOtherWindows(me_));
  EXPECT_FALSE(IsWindow(two));
  reap(p2);
}

TEST_F(TwoPrograms, StartedProgramStartsAnother) {
  pid_t pid;
  HWND b = start_peer("S", &pid);
  ASSERT_NE(b, 0u);
  LRESULT r = SendMessageW(b, PEER_START, 0, 5);
  ASSERT_GE(r, 32);
  HWND five = wait_window("5");
  ASSERT_NE(five, 0u);
  DWORD owner;
  GetWindowThreadProcessId(five, &owner);
  EXPECT_EQ(owner, (DWORD)(r - 32));
  DestroyProcessWindow(owner);
  DestroyProcessWindow(pid);
  reap(pid);
}

TEST_F(TwoPrograms, StartedProgramDoesNotInheritAnIgnoredSigchld) {
  // The desktop ignores SIGCHLD; the programs it starts still reap their own children.
  signal(SIGCHLD, SIG_IGN);
  pid_t pid;
  HWND b = start_peer("C", &pid);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(SendMessageW(b, PEER_SIGCHLD, 0, 0), 1);
  struct sigaction sa;
  sigaction(SIGCHLD, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_IGN);  // the caller's setting is left alone
  DestroyProcessWindow(pid);
}

TEST(Exec, RefusesPathsOutsideTheDevice) {
  const char* bad[] = {"/bin/sh -c true", "/nand1/../../bin/sh", "c:\\..\\..\\bin\\sh", "sh", "",
                       "/nand1/programs/none"};
  for (const char* cmd : bad) EXPECT_LT(WinExec(cmd, 1), 32u) << cmd;
}

}  // namespace

// Drawing into another program's window (as the status bar's background painting does): only
// where that window shows, and nothing for a window that is gone.
TEST_F(TwoPrograms, ForeignDcDrawsOnlyWhereTheWindowShows) {
  pid_t pid;
  HWND peer = start_peer("F", &pid);
  ASSERT_NE(peer, 0u);
  HWND w = CreateWindowExW(0, u"Tester", u"W", WS_VISIBLE, 100, 100, 200, 200, 0, 0, GetInstanceHandle(), nullptr);
  SetWindowLayer(w, 1);
  CreateWindowExW(0, u"Tester", u"C", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, w, (HMENU)1, GetInstanceHandle(), nullptr);
  HWND above = CreateWindowExW(0, u"Tester", u"H", WS_VISIBLE, 250, 100, 100, 100, 0, 0, GetInstanceHandle(), nullptr);
  SetWindowLayer(above, 1);
  EXPECT_EQ(SendMessageW(peer, PEER_FILL, w, RGB(255, 0, 0)), 1);
  Panel p = panel();
  EXPECT_EQ(p.at(200, 250), 0xFF0000u);
  EXPECT_NE(p.at(115, 115), 0xFF0000u);  // the child
  EXPECT_NE(p.at(270, 150), 0xFF0000u);  // the window above
  EXPECT_NE(p.at(50, 50), 0xFF0000u);    // outside
  DestroyWindow(above);
  EXPECT_EQ(SendMessageW(peer, PEER_FILL, above, RGB(0, 0, 255)), 1);
  EXPECT_NE(panel().at(270, 150), 0x0000FFu);
  // A program that ends leaves no picture of its windows behind.
  EXPECT_EQ(SendMessageW(peer, PEER_FILL, peer, RGB(0, 255, 0)), 1);
  EXPECT_EQ(zar_screen_layer(0)[400 * 800 + 400], 0x07E0);
  PostMessageW(peer, WM_CLOSE, 0, 0);
  reap(pid);
  EXPECT_EQ(zar_screen_layer(0)[400 * 800 + 400], 0);
}
