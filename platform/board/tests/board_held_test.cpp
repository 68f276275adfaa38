// Held state files: the lock still orders a forked child against its parent, a state file
// removed under the held descriptor is the one a later lock opens again, and the records read
// from their shared mappings are the ones any process of the root wrote last.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "board/board.h"
#include "../board_held.h"
#include "board_test_child.h"
#include "test_support.h"

namespace {

std::string state_path(const char* name) { return std::string(board_root()) + "/board/" + name; }

struct test_record {
  uint64_t a, b;
};
static_assert(sizeof(test_record) == 16);

int put(const char* name, test_record r) {
  int fd = board_state_lock(name);
  if (fd < 0) return -1;
  int rc = board_state_write(fd, &r, sizeof r);
  board_state_unlock(fd);
  return rc;
}

// What a read of the record gives: its bytes count, r filled with them over 0xEE.
ssize_t get(const char* name, test_record* r) {
  memset(r, 0xEE, sizeof *r);
  int fd = board_state_lock(name);
  if (fd < 0) return -1;
  ssize_t n = board_state_read(fd, r, sizeof *r);
  board_state_unlock(fd);
  return n;
}

// Lines of /proc/self/maps that name the file (" (deleted)" once it was removed).
int maps_of(const std::string& path) {
  FILE* f = fopen("/proc/self/maps", "r");
  int n = 0;
  char line[4096];
  while (f && fgets(line, sizeof line, f)) n += strstr(line, path.c_str()) != nullptr;
  if (f) fclose(f);
  return n;
}

}  // namespace

TEST(BoardHeld, RecordWritesOfOneProcessAreReadByTheNextReadOfAnother) {
  ASSERT_EQ(put("shared.rec", {1, 2}), 0);  // a new file: grows to the record
  ASSERT_EQ(put("shared.rec", {3, 4}), 0);  // written through the mapping
  test_record r;
  ASSERT_EQ(get("shared.rec", &r), 16);
  EXPECT_EQ(r.b, 4u);
  EXPECT_EQ(board_test_in_child([] {
              test_record c;
              if (get("shared.rec", &c) != 16 || c.a != 3 || c.b != 4) return 1;
              for (uint64_t i = 5; i < 8; ++i)
                if (put("shared.rec", {i, i}) != 0) return 2;
              return 0;
            }),
            0);
  ASSERT_EQ(get("shared.rec", &r), 16);
  EXPECT_EQ(r.a, 7u);
  // A plain read of the locked descriptor sees the same bytes (one page cache).
  int fd = board_state_lock("shared.rec");
  ASSERT_GE(fd, 0);
  test_record plain{};
  EXPECT_EQ(pread(fd, &plain, sizeof plain, 0), 16);
  EXPECT_EQ(plain.a, 7u);
  board_state_unlock(fd);
}

TEST(BoardHeld, AShortStateFileReadsAsAShortPreadUntilTheFirstWrite) {
  test_record r;
  EXPECT_EQ(get("short.rec", &r), 0);  // made empty by the lock
  int fd = board_state_lock("short.rec");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "abc", 3, 0), 3);  // a shorter record of an older build
  board_state_unlock(fd);
  ASSERT_EQ(get("short.rec", &r), 3);
  EXPECT_EQ(memcmp(&r, "abc\xEE", 4), 0);  // the bytes the file has, the rest untouched
  EXPECT_EQ(board_state_with<test_record>("short.rec", [](test_record& s) { return s.a == 0 && s.b == 0; }), 0);
  struct stat st;
  ASSERT_EQ(stat(state_path("short.rec").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 16);  // the model's default record, written back in full
  ASSERT_EQ(put("short.rec", {9, 9}), 0);
  ASSERT_EQ(get("short.rec", &r), 16);
  EXPECT_EQ(r.a, 9u);
}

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

  // A mapped record: the new file is mapped, the removed one's mapping is dropped.
  ASSERT_EQ(put("gone.rec", {1, 1}), 0);
  ASSERT_EQ(put("gone.rec", {2, 2}), 0);
  std::string path = state_path("gone.rec");
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(board_test_in_child([] { return put("gone.rec", {3, 3}); }), 0);
  test_record r;
  ASSERT_EQ(get("gone.rec", &r), 16);
  EXPECT_EQ(r.a, 3u);
  EXPECT_EQ(maps_of(path + " (deleted)"), 0);
  EXPECT_EQ(maps_of(path), 1);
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

  // Records follow the root, and the old root's mappings go with its descriptors.
  ASSERT_EQ(put("root.rec", {1, 1}), 0);
  test_record r;
  for (int i = 0; i < 20; ++i) {
    std::string other = home + "/other" + std::to_string(i);
    ASSERT_EQ(board_root_create(other.c_str()), 0);
    EXPECT_EQ(get("root.rec", &r), 0);
    ASSERT_EQ(put("root.rec", {2, 2}), 0);
    ASSERT_EQ(put("root.rec", {3, 3}), 0);
  }
  ASSERT_EQ(board_root_create(home.c_str()), 0);
  ASSERT_EQ(get("root.rec", &r), 16);
  EXPECT_EQ(r.a, 1u);
  EXPECT_EQ(maps_of("/root.rec"), 1);
}
