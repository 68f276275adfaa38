// Held state files: the lock still orders a forked child against its parent, and a state file
// removed under the held descriptor is the one a later lock opens again.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "board/board.h"
#include "board_test_child.h"
#include "test_support.h"

namespace {

std::string state_path(const char* name) { return std::string(board_root()) + "/board/" + name; }

}  // namespace

TEST(BoardHeld, AForkedChildWaitsForTheParentsLock) {
  int fd = board_state_lock("held.state");
  ASSERT_GE(fd, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    // The child has its own descriptor: its lock waits for the parent's unlock.
    int own = board_state_lock("held.state");
    auto waited = std::chrono::steady_clock::now() - t0;
    _exit(own >= 0 && own != fd && waited >= std::chrono::milliseconds(150) ? 0 : 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  board_state_unlock(fd);
  int status = test_wait(child, 10000);
  EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent's own threads still take turns on its held file.
  fd = board_state_lock("held.state");
  ASSERT_GE(fd, 0);
  bool second_in = false;
  std::thread other([&] {
    board_state_unlock(board_state_lock("held.state"));
    second_in = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(second_in);
  board_state_unlock(fd);
  other.join();
  EXPECT_TRUE(second_in);
}

TEST(BoardHeld, AStateFileRemovedUnderTheDescriptorIsOpenedAgain) {
  int fd = board_state_lock("gone.state");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "old", 3, 0), 3);
  board_state_unlock(fd);
  ASSERT_EQ(unlink(state_path("gone.state").c_str()), 0);
  EXPECT_EQ(board_test_in_child([] {
              int own = board_state_lock("gone.state");
              bool ok = own >= 0 && pwrite(own, "new", 3, 0) == 3;
              board_state_unlock(own);
              return ok ? 0 : 1;
            }),
            0);
  fd = board_state_lock("gone.state");
  ASSERT_GE(fd, 0);
  char got[4] = {};
  EXPECT_EQ(pread(fd, got, 3, 0), 3);
  EXPECT_STREQ(got, "new");
  board_state_unlock(fd);
}

// A process that moves from root to root (a test binary makes one per test) keeps no
// descriptors of the roots it left.
TEST(BoardHeld, MovingToAnotherRootClosesTheFilesOfTheOldOne) {
  auto open_fds = [] {
    int n = 0;
    for (int fd = 0; fd < 4096; ++fd) n += fcntl(fd, F_GETFD) != -1;
    return n;
  };
  std::string home = board_root();
  board_state_unlock(board_state_lock("count.state"));
  int before = open_fds();
  for (int i = 0; i < 20; ++i) {
    std::string other = home + "/other" + std::to_string(i);
    ASSERT_EQ(board_root_create(other.c_str()), 0);
    board_state_unlock(board_state_lock("count.state"));
  }
  ASSERT_EQ(board_root_create(home.c_str()), 0);
  board_state_unlock(board_state_lock("count.state"));
  EXPECT_LE(open_fds(), before + 2);
}
