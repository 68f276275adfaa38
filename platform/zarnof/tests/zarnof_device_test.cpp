// The device as a whole: the top process starts a program and ends the device at power-off;
// a windowless program killed while it holds the video semaphore blocks nobody.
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
#include "zarnof/zarnof_device.h"

namespace {

// Runs a real device in separate processes and checks how it ends. Both tests first copy the peer
// program into the device root, because they start it by that path. One forks the top process,
// waits for the peer's window, closes windows, powers off, and expects a clean exit, a power file
// and an empty process list. The other starts the peer windowless, learns through byte 0 of the
// shared block that it holds the semaphore, kills it and expects the count back.
void install_peer() {
  char dst[512];
  snprintf(dst, sizeof dst, "%s/nand1/programs", board_root());
  mkdir(dst, 0755);
  snprintf(dst, sizeof dst, "%s/nand1/programs/peer", board_root());
  FILE* in = fopen(ZARNOF_PEER, "rb");
  FILE* out = fopen(dst, "wb");
  ASSERT_TRUE(in && out);
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) ASSERT_EQ(fwrite(buf, 1, n, out), n);
  fclose(in);
  fclose(out);
  chmod(dst, 0755);
}

// Looks every 10 ms, 500 times at most, so for about 5 seconds, since another process makes the
// window at a time the test can't know. Returns 0 if the title never appears.
HWND wait_window(LPCWSTR title) {
  for (int i = 0; i < 500; ++i) {
    if (HWND h = FindWindowW(nullptr, title)) return h;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

std::string read_root_file(const char* rel) {
  char path[512];
  board_root_path(rel, path, sizeof path);
  std::string text;
  if (FILE* f = fopen(path, "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, f)) text += buf;
    fclose(f);
  }
  return text;
}

TEST(Device, TopProcessStartsTheProgramAndPowerOffEndsAll) {
  install_peer();
  pid_t top = fork();
  if (top == 0) {
    execl(ZARNOF_VUZUZA, "vuzuza", "/nand1/programs/peer", "Home", (char*)nullptr);
    // Reached only when execl fails. _exit keeps the forked child from running on as a second copy
    // of the test, and 127 fails the status check below.
    _exit(127);
  }
  ASSERT_GT(top, 0);
  HWND home = wait_window(u"Home");
  ASSERT_NE(home, 0u);
  EXPECT_EQ(FindProcess("vuzuza"), (DWORD)top);
  DWORD peer = FindProcess("/nand1/programs/peer");
  EXPECT_NE(peer, 0u);
  // The shell and the top process are spared by the close calls.
  ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/tester"));
  ExitOtherProcessWindows();
  EXPECT_TRUE(IsWindow(FindWindowW(u"vuzuza", nullptr)));
  EXPECT_FALSE(IsWindow(home));  // the peer is not the shell

  EXPECT_TRUE(ExitWindowsEx(EWX_ZAR_POWEROFF, 0));
  int status = -1;
  ASSERT_EQ(waitpid(top, &status, 0), top);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_root_file("board/zarnof.power"), "poweroff\n");
  DWORD left[8];
  EXPECT_EQ(zar_device_pids(left, 8), 0);
  MSG m;
  EXPECT_EQ(GetMessageW(&m, 0, 0, 0), 0);  // every loop ends with the device
  sysUserSessionLocalClose(0);
}

TEST(Device, KilledSemaphoreHolderBlocksNobody) {
  install_peer();
  HANDLE shm = CreateShareMemory(u"/dev/shm/csvideoshm", 964);
  HANDLE sem = CreateSemaphoreW(nullptr, 1, 0xFFFF, u"cs_video");
  ASSERT_NE(shm, 0u);
  ASSERT_NE(sem, 0u);
  volatile char* block = static_cast<char*>(GetShareMemoryAddress(shm));
  // Cleared before the peer starts, so an 'H' seen later comes from this run. The volatile pointer
  // makes the polling loop read the memory afresh on each turn.
  block[0] = 0;
  UINT r = WinExec("/nand1/programs/peer windowless", 1);
  ASSERT_GE(r, 32u);
  // A started program is reported as its pid plus 32, so pid 1000 comes back as 1032; smaller
  // results than 32 mean failure.
  pid_t pid = (pid_t)(r - 32);
  for (int i = 0; i < 500 && block[0] != 'H'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(block[0], 'H');
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);  // it holds the only count
  ASSERT_EQ(board_kill(pid, SIGKILL), 0);
  waitpid(pid, nullptr, 0);
  // Bounded at 2 seconds, so a count that is never given back fails the test instead of hanging
  // it.
  EXPECT_EQ(WaitForSingleObject(sem, 2000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseSemaphore(sem, 1, nullptr));
  CloseHandle(sem);
  CloseHandle(shm);
}

}  // namespace
