/*
 * Checks that named IPC objects (shared memory, semaphores, ftok keys and Unix sockets) are kept
 * inside the board root of the calling process. The tests call the ordinary system functions with
 * device names and then look for the result under the root's real path. Forked children play a
 * second process, either on the same root or on one of their own made with board_root_create. A
 * child reports through its exit code, which the parent collects with test_wait before it checks
 * what the child left behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board.h"
#include "test_support.h"

// The __real_ prefix is the linker's --wrap convention for the unwrapped function; here it gives
// the key expected for the real path.
extern "C" key_t __real_ftok(const char* path, int id);

namespace {

// Maps the 964-byte shared block by name, as the video front end and its server do.
uint32_t* map_block(const char* name) {
  int fd = shm_open(name, O_RDWR | O_CREAT, 0600);
  // ftruncate fills a new object with zeros and keeps the bytes of one that already has this size,
  // so a second mapping sees what the first wrote.
  if (fd < 0 || ftruncate(fd, 964) != 0) return nullptr;
  void* p = mmap(nullptr, 964, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping outlives the descriptor, so callers have just the 964 bytes to unmap.
  close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<uint32_t*>(p);
}

}  // namespace

TEST(BoardIpc, NamesLandInTheRootAndDotDotIsRefused) {
  char out[PATH_MAX];
  ASSERT_EQ(board_ipc_path("/dev/shm/csvideoshm", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), test_root_path("/dev/shm/csvideoshm"));
  ASSERT_EQ(board_ipc_path("cs_video", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), test_root_path("/dev/shm/ipc.cs_video"));
  for (const char* bad : {"../x", "/dev/shm/../../etc/passwd", "/dev/shm/a/b", ""}) {
    // Reset on each pass, so that EINVAL left by the name before cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(board_ipc_path(bad, out, sizeof out), -1) << bad;
    EXPECT_EQ(errno, EINVAL) << bad;
    EXPECT_EQ(shm_open(bad, O_RDWR | O_CREAT, 0600), -1) << bad;
  }
  EXPECT_EQ(shm_open("/a/b", O_RDWR | O_CREAT, 0600), -1);  // flat names, as on Linux
  EXPECT_EQ(sem_open("../cs_video", O_CREAT, 0600, 1), SEM_FAILED);

  // shm_open("/x") and open("/dev/shm/x") are the same object, as on Linux.
  uint32_t* block = map_block("/csvideoshm");
  ASSERT_NE(block, nullptr);
  block[0] = 7;
  int fd = open("/dev/shm/csvideoshm", O_RDONLY);
  ASSERT_GE(fd, 0);
  uint32_t word = 0;
  EXPECT_EQ(pread(fd, &word, 4, 0), 4);
  EXPECT_EQ(word, 7u);
  close(fd);
  munmap(block, 964);
  EXPECT_EQ(shm_unlink("/csvideoshm"), 0);
  // Looks at the real path to show that shm_unlink removed the file from the root itself.
  EXPECT_NE(access(test_root_path("/dev/shm/csvideoshm").c_str(), F_OK), 0);

  ASSERT_TRUE(test_write_file("/dev/shm/shmhdmi", ""));
  // The key is made from the file behind the path, so equal keys show that the device path was led
  // to the file in the root. A missing file gives -1, as ftok does.
  EXPECT_EQ(ftok("/dev/shm/shmhdmi", 0), __real_ftok(test_root_path("/dev/shm/shmhdmi").c_str(), 0));
  EXPECT_EQ(ftok("/dev/shm/missing", 0), -1);
}

TEST(BoardIpc, SemaphoreIsSharedByTheProcessesOfOneRoot) {
  sem_t* sem = sem_open("cs_video", O_CREAT, 0600, 0);
  ASSERT_NE(sem, SEM_FAILED);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened without O_CREAT, so it fails unless the parent's semaphore is found. The count starts
    // at 0, so the parent's wait can end in success just through this post.
    sem_t* s = sem_open("cs_video", 0);
    _exit(s != SEM_FAILED && sem_post(s) == 0 ? 0 : 1);
  }
  struct timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  // sem_timedwait takes an absolute CLOCK_REALTIME time; the ten seconds keep a lost post from
  // hanging the test.
  deadline.tv_sec += 10;
  EXPECT_EQ(sem_timedwait(sem, &deadline), 0);
  EXPECT_EQ(test_wait(child, 10000), 0);
  // The name still exists at this point, so an exclusive create must fail; after the unlink below
  // a plain open fails too.
  EXPECT_EQ(sem_open("cs_video", O_CREAT | O_EXCL, 0600, 1), SEM_FAILED);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(sem_close(sem), 0);
  EXPECT_EQ(sem_unlink("cs_video"), 0);
  EXPECT_EQ(sem_open("cs_video", 0), SEM_FAILED);
}

TEST(BoardIpc, TwoRootsInParallelNeverSeeEachOthersSemaphoresOrSharedMemory) {
  uint32_t* mine = map_block("/csvideoshm");
  ASSERT_NE(mine, nullptr);
  mine[0] = 1;
  sem_t* sem = sem_open("cs_video", O_CREAT, 0600, 1);
  ASSERT_NE(sem, SEM_FAILED);
  std::string other = std::string(board_root()) + "/other-root";  // removed with this root
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another device: the same names, its own objects.
    if (board_root_create(other.c_str()) != 0) _exit(10);
    uint32_t* theirs = map_block("/csvideoshm");
    // A new block reads as zero; a 1 here would be the parent's block. The exit codes 10 to 12
    // tell which step failed.
    if (!theirs || theirs[0] != 0) _exit(11);
    theirs[0] = 2;
    sem_t* s = sem_open("cs_video", O_CREAT, 0600, 0);
    if (s == SEM_FAILED || sem_trywait(s) == 0) _exit(12);  // count 0 here, 1 in the other root
    _exit(0);
  }
  EXPECT_EQ(test_wait(child, 10000), 0);
  EXPECT_EQ(mine[0], 1u);
  // Succeeds if the count of 1 is still there, which shows that the child's sem_trywait did not
  // reach this semaphore.
  EXPECT_EQ(sem_trywait(sem), 0);
  uint32_t word = 0;
  int fd = open((other + "/dev/shm/csvideoshm").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pread(fd, &word, 4, 0), 4);
  EXPECT_EQ(word, 2u);
  close(fd);
  munmap(mine, 964);
  sem_close(sem);
}

TEST(BoardIpc, UnixSocketOfADevicePathLiesInTheRootEvenWhenTheRootIsDeep) {
  // A root path near the size of sun_path: the board reaches it through the folder.
  std::string deep = std::string(board_root()) + "/" + std::string(100, 'd');
  // The folder name of 100 characters and the 20 of the device path already exceed the 108 bytes
  // of sun_path on Linux, so the full path could not be put into an address.
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  ASSERT_EQ(board_root_create(deep.c_str()), 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, "/dev/shm/zarnof.sock");
  int server = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << strerror(errno);
  ASSERT_EQ(listen(server, 1), 0);
  struct stat st;
  ASSERT_EQ(lstat((deep + "/dev/shm/zarnof.sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  int client = socket(AF_UNIX, SOCK_STREAM, 0);
  // The connection completes from the listen queue, so no accept is needed and one thread can play
  // both ends.
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << strerror(errno);
  close(client);
  close(server);
}
