// Named shared memory and semaphores across processes of one device root.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <sched.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board.h"
#include "zarnof/zarnof.h"

namespace {

constexpr const char16_t* kBlock = u"/dev/shm/csvideoshm";
constexpr const char16_t* kSem = u"cs_video";

// Runs body in a child process and returns its exit status (body's result).
template <typename F>
int in_child(F body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int64_t ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

TEST(ZarnofShareMemory, OpenedBlockIsTheCreatorsMemory) {
  HANDLE h = CreateShareMemory(kBlock, 964);
  ASSERT_NE(h, 0u);
  auto* block = static_cast<uint32_t*>(GetShareMemoryAddress(h));
  ASSERT_NE(block, nullptr);
  block[0] = 0x11223344;
  EXPECT_EQ(in_child([] {
              HANDLE o = OpenShareMemory(kBlock, 964);
              auto* b = static_cast<uint32_t*>(GetShareMemoryAddress(o));
              if (!b || b[0] != 0x11223344) return 1;
              b[240] = 7;  // the last word of 964 bytes
              return CloseHandle(o) ? 0 : 2;
            }),
            0);
  EXPECT_EQ(block[240], 7u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetShareMemoryAddress(h), nullptr);
}

TEST(ZarnofShareMemory, OpenFailsWithoutTheBlockOrWhenTooSmall) {
  EXPECT_EQ(OpenShareMemory(kBlock, 964), 0u);
  HANDLE h = CreateShareMemory(kBlock, 100);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(OpenShareMemory(kBlock, 964), 0u);
  EXPECT_EQ(GetShareMemoryAddress(0), nullptr);
  EXPECT_EQ(CreateShareMemory(u"", 964), 0u);
  EXPECT_EQ(CreateShareMemory(u"../outside", 964), 0u);
}

TEST(ZarnofShareMemory, CreatedObjectsAreOwnerOnlyAndInsideTheRoot) {
  HANDLE m = CreateShareMemory(kBlock, 964);
  HANDLE s = CreateSemaphoreW(nullptr, 1, 0xFFFF, kSem);
  ASSERT_NE(m, 0u);
  ASSERT_NE(s, 0u);
  for (const char* name : {"/dev/shm/csvideoshm", "cs_video"}) {
    char path[PATH_MAX];
    ASSERT_EQ(board_ipc_path(name, path, sizeof path), 0);
    EXPECT_EQ(strncmp(path, board_root(), strlen(board_root())), 0) << path;
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
  }
}

TEST(ZarnofShareMemory, AnotherDeviceRootDoesNotSeeTheObjects) {
  ASSERT_NE(CreateShareMemory(kBlock, 964), 0u);
  ASSERT_NE(CreateSemaphoreW(nullptr, 1, 0xFFFF, kSem), 0u);
  std::string other = std::string(board_root()) + "/other-root";
  EXPECT_EQ(in_child([&] {
              if (board_root_create(other.c_str()) != 0) return 1;
              if (OpenShareMemory(kBlock, 964) != 0) return 2;
              return OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kSem) != 0 ? 3 : 0;
            }),
            0);
}

TEST(ZarnofSemaphore, CountsAndMaximum) {
  EXPECT_EQ(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kSem), 0u);
  EXPECT_EQ(CreateSemaphoreW(nullptr, 2, 1, kSem), 0u);  // initial above maximum
  HANDLE s = CreateSemaphoreW(nullptr, 1, 2, kSem);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(s, 120), WAIT_TIMEOUT);
  EXPECT_GE(ms_since(t0), 110);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));  // would pass the maximum of 2
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  // Handles of other kinds are refused by the semaphore calls.
  HANDLE m = CreateShareMemory(kBlock, 964);
  EXPECT_FALSE(ReleaseSemaphore(m, 1, nullptr));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(0, 0), WAIT_FAILED);
}

TEST(ZarnofSemaphore, ReleaseFromAnotherProcessWakesAWaiter) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 0xFFFF, kSem);
  ASSERT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
  pid_t pid = fork();
  if (pid == 0) {
    HANDLE o = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kSem);
    // The child blocks until the parent gives its count back.
    _exit(o && WaitForSingleObject(o, 5000) == WAIT_OBJECT_0 && ReleaseSemaphore(o, 1, nullptr) ? 0 : 1);
  }
  usleep(100 * 1000);
  ASSERT_TRUE(ReleaseSemaphore(s, 1, nullptr));
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
}

// Watching without taking: a wait for a release ends at another process's release, or at its
// bound when none comes.
TEST(ZarnofSemaphore, AWaitForAReleaseEndsAtTheReleaseOrItsBound) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 0xFFFF, kSem);
  DWORD seen = 0, now = 0;
  ASSERT_TRUE(zar_semaphore_releases(s, &seen));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(zar_semaphore_wait_release(s, seen, 120));
  EXPECT_GE(ms_since(t0), 110);
  pid_t pid = fork();
  if (pid == 0) {
    usleep(100 * 1000);
    HANDLE o = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kSem);
    _exit(o && WaitForSingleObject(o, 5000) == WAIT_OBJECT_0 && ReleaseSemaphore(o, 1, nullptr) ? 0 : 1);
  }
  t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(zar_semaphore_wait_release(s, seen, 5000));
  EXPECT_GE(ms_since(t0), 80);
  EXPECT_LT(ms_since(t0), 2500);
  ASSERT_TRUE(zar_semaphore_releases(s, &now));
  EXPECT_NE(now, seen);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HANDLE m = CreateShareMemory(kBlock, 964);
  EXPECT_FALSE(zar_semaphore_releases(m, &now));
  EXPECT_FALSE(zar_semaphore_wait_release(m, now, 0));
}

// Used as a lock by several processes at once, the semaphore lets one in at a time and loses
// no wake-up: a plain increment under it from every process adds up.
TEST(ZarnofSemaphore, ExcludesAcrossProcesses) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 0xFFFF, kSem);
  HANDLE m = CreateShareMemory(kBlock, 964);
  auto* counter = static_cast<volatile uint32_t*>(GetShareMemoryAddress(m));
  constexpr int kProcesses = 4, kRounds = 500;
  pid_t pids[kProcesses];
  for (pid_t& pid : pids) {
    pid = fork();
    if (pid == 0) {
      HANDLE o = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kSem);
      for (int i = 0; i < kRounds; ++i) {
        if (WaitForSingleObject(o, 5000) != WAIT_OBJECT_0) _exit(1);
        uint32_t v = *counter;
        if (i % 50 == 0) sched_yield();
        *counter = v + 1;
        ReleaseSemaphore(o, 1, nullptr);
      }
      _exit(0);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(*counter, (uint32_t)(kProcesses * kRounds));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
}

// A holder killed between its wait and its release, not yet reaped by its parent, gives the
// count back; the creator's wait without a time-out ends.
TEST(ZarnofSemaphore, KilledHolderDoesNotBlockOthers) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 0xFFFF, kSem);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    HANDLE o = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kSem);
    if (o && WaitForSingleObject(o, INFINITE) == WAIT_OBJECT_0) (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  kill(pid, SIGKILL);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
  EXPECT_LT(ms_since(t0), 1000);
  waitpid(pid, nullptr, 0);
  // The count came back once, not twice.
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
}

TEST(ZarnofSemaphore, CreateAfterEveryHolderIsGoneMakesItAnew) {
  EXPECT_EQ(in_child([] {
              HANDLE s = CreateSemaphoreW(nullptr, 0, 1, kSem);
              return s ? 0 : 1;  // ends without closing
            }),
            0);
  EXPECT_EQ(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kSem), 0u);  // gone with its last holder
  HANDLE s = CreateSemaphoreW(nullptr, 1, 0xFFFF, kSem);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  // While a live handle exists, a second create opens the same object.
  HANDLE again = CreateSemaphoreW(nullptr, 5, 5, kSem);
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseSemaphore(again, 1, nullptr));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
}

}  // namespace
