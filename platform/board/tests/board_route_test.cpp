/*
 * Checks how paths are routed: device paths land in the root directory, host paths pass unchanged,
 * and paths that climb out or name an unknown device are refused with ENOENT. The tests make
 * ordinary libc calls and compare inodes with those of the file under the root, or ask board_route
 * directly and compare its answer with a table. Links, directory calls, code in a static library
 * and a process without a root are covered too. The root is found through an environment variable,
 * which the last test removes for a while and must put back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mntent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/board.h"
#include "test_support.h"

// The name the linker's wrap option gives to the unwrapped function. It looks at the host path
// directly, so the expected inode does not depend on the routing under test.
extern "C" int __real_stat(const char* path, struct stat* st);
extern "C" int __xstat(int ver, const char* path, struct stat* st);  // older headers' stat
int board_static_open(const char* path, int flags);
FILE* board_static_fopen(const char* path, const char* mode);
int board_fortified_open(const char* path, int flags);

namespace {

// Gives 0 when the file is missing. The tests check that the descriptor or stream is open before
// comparing, so the other side is the inode of a real file.
ino_t inode_of(const std::string& host_path) {
  struct stat st;
  return __real_stat(host_path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Asks the descriptor and not a path, so it tells which file an open really reached.
ino_t inode_of_fd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(BoardRoute, DevicePathsOpenedByTheSystemLandInTheRoot) {
  ASSERT_TRUE(test_write_file("/proc/soc/vcodec_addr", "0x40000000\n"));

  int fd = open("/nand1/x", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(inode_of_fd(fd), inode_of(test_root_path("/nand1/x")));
  struct stat old;
  ASSERT_EQ(__xstat(1, "/nand1/x", &old), 0);
  EXPECT_EQ(old.st_ino, inode_of_fd(fd));
  close(fd);

  FILE* f = fopen("/proc/soc/vcodec_addr", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(inode_of_fd(fileno(f)), inode_of(test_root_path("/proc/soc/vcodec_addr")));
  unsigned addr = 0;
  EXPECT_EQ(fscanf(f, "0x%x", &addr), 1);
  EXPECT_EQ(addr, 0x40000000u);
  fclose(f);

  // "/dev/mem" is the root's sparse file, whose offset is the physical address.
  fd = open("/dev/mem", O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_ino, inode_of(test_root_path("/dev/mem")));
  // 1 << 32 is 4294967296 bytes, so each 32-bit address is a valid offset. The cast comes first
  // because shifting a 32-bit int that far is undefined.
  EXPECT_EQ(st.st_size, off_t(1) << 32);
  // The offset must be a multiple of the page size, which 0xF0700000 is. MAP_SHARED puts the store
  // into the file itself, and regs[1] lies 4 bytes in, so pread finds it at 0xF0700004.
  auto* regs = static_cast<volatile uint32_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0xF0700000));
  ASSERT_NE(regs, MAP_FAILED);
  regs[1] = 0x12345678;
  uint32_t word = 0;
  EXPECT_EQ(pread(fd, &word, 4, 0xF0700004), 4);
  EXPECT_EQ(word, 0x12345678u);
  munmap(const_cast<uint32_t*>(regs), 4096);
  close(fd);

  // Code in a static library is routed the same way.
  fd = board_static_open("/nand2/y", O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(inode_of_fd(fd), inode_of(test_root_path("/nand2/y")));
  close(fd);
  f = board_static_fopen("/mnt/SD/z", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(inode_of_fd(fileno(f)), inode_of(test_root_path("/mnt/SD/z")));
  fclose(f);
  // Opens without O_CREAT, so it relies on the file that the fopen just above created.
  fd = board_fortified_open("/mnt/SD/z", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(inode_of_fd(fd), inode_of(test_root_path("/mnt/SD/z")));
  close(fd);
}

// Runs board_route alone, without opening anything, over paths that differ in how they are cleaned
// up and where they end.
TEST(BoardRoute, TableOfPaths) {
  const std::string root = board_root();
  struct Case {
    const char* path;
    BoardRoute route;
    std::string out;  // for ROOT relative to the root
  } cases[] = {
      {"/nand1//a/./b", BOARD_ROUTE_ROOT, "/nand1/a/b"},
      {"/nand1/../nand2/c", BOARD_ROUTE_ROOT, "/nand2/c"},
      {"/mnt/SD/../OTG/x", BOARD_ROUTE_ROOT, "/mnt/OTG/x"},
      {"/dev/shm/csvideoshm", BOARD_ROUTE_ROOT, "/dev/shm/csvideoshm"},
      {"/proc/soc/vcodec_size", BOARD_ROUTE_ROOT, "/proc/soc/vcodec_size"},
      {"/sys/devices/platform/dwc_otg.0/fsg", BOARD_ROUTE_ROOT, "/sys/devices/platform/dwc_otg.0/fsg"},
      {"/dev", BOARD_ROUTE_ROOT, "/dev"},
      {"/nand1/../../etc/passwd", BOARD_ROUTE_REFUSED, ""},
      {"/nand2/../../etc/passwd", BOARD_ROUTE_REFUSED, ""},
      {"/mnt/SD/../x", BOARD_ROUTE_REFUSED, ""},
      {"/dev/shm/../../etc/passwd", BOARD_ROUTE_REFUSED, ""},
      {"/dev/soc-foo", BOARD_ROUTE_REFUSED, ""},
      {"/dev/sdc1", BOARD_ROUTE_REFUSED, ""},
      {"/dev/null", BOARD_ROUTE_HOST, "/dev/null"},
      {"/dev//urandom", BOARD_ROUTE_HOST, "/dev/urandom"},
      {"/etc/passwd", BOARD_ROUTE_HOST, "/etc/passwd"},
      {"/etc/../tmp//x", BOARD_ROUTE_HOST, "/etc/../tmp//x"},
      {"/nand1x/y", BOARD_ROUTE_HOST, "/nand1x/y"},
      {"/sys/class/net", BOARD_ROUTE_HOST, "/sys/class/net"},
      {"/proc/self/stat", BOARD_ROUTE_HOST, "/proc/self/stat"},
      {"relative/nand1", BOARD_ROUTE_HOST, "relative/nand1"},
  };
  // Device paths are cleaned before they are judged: "/nand1/../nand2/c" stays on the device, but
  // "/mnt/SD/../x" becomes "/mnt/x", which is in no device folder, and is refused. Names are
  // matched whole, so "/nand1x/y" belongs to the host. "/etc/../tmp//x" comes back exactly as
  // given.
  for (const Case& c : cases) {
    char out[PATH_MAX] = "";
    errno = 0;
    // The model pointer may be null when the caller does not want it.
    BoardRoute r = board_route(c.path, out, sizeof out, nullptr);
    EXPECT_EQ(r, c.route) << c.path;
    if (c.route == BOARD_ROUTE_ROOT) {
      EXPECT_EQ(out, root + c.out) << c.path;
    } else if (c.route == BOARD_ROUTE_HOST) {
      EXPECT_EQ(out, c.out) << c.path;
    } else {
      EXPECT_EQ(errno, ENOENT) << c.path;
    }
  }
}

TEST(BoardRoute, RefusedPathsFailWithEnoentInEveryCall) {
  for (const char* p : {"/dev/soc-foo", "/nand1/../../etc/passwd"}) {
    struct stat st;
    // errno is cleared before the calls whose errno is checked, since an ENOENT left by the call
    // before would otherwise satisfy the check.
    errno = 0;
    EXPECT_EQ(open(p, O_RDONLY), -1) << p;
    EXPECT_EQ(errno, ENOENT) << p;
    errno = 0;
    EXPECT_EQ(fopen(p, "r"), nullptr) << p;
    EXPECT_EQ(errno, ENOENT) << p;
    errno = 0;
    EXPECT_EQ(stat(p, &st), -1) << p;
    EXPECT_EQ(errno, ENOENT) << p;
    errno = 0;
    EXPECT_EQ(access(p, F_OK), -1) << p;
    EXPECT_EQ(errno, ENOENT) << p;
    EXPECT_EQ(unlink(p), -1) << p;
  }
}

TEST(BoardRoute, SymbolicLinksResolveInsideTheRoot) {
  ASSERT_TRUE(test_write_file("/nand2/target", "inside"));
  // The links are made through host paths under the root, with targets a device program could have
  // stored: an absolute one, one that climbs eight levels up, and one that stays on the device.
  // The first two must not reach the host's /etc.
  ASSERT_EQ(symlink("/etc", test_root_path("/nand1/abs").c_str()), 0);
  ASSERT_EQ(symlink("../../../../../../../../etc", test_root_path("/nand1/rel").c_str()), 0);
  ASSERT_EQ(symlink("/nand2/target", test_root_path("/nand1/good").c_str()), 0);

  errno = 0;
  EXPECT_EQ(open("/nand1/abs/passwd", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(open("/nand1/rel/passwd", O_RDONLY), -1);
  FILE* f = fopen("/nand1/good", "r");
  ASSERT_NE(f, nullptr);
  char buf[16] = "";
  EXPECT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "inside");
  fclose(f);

  char resolved[PATH_MAX];
  ASSERT_NE(realpath("/nand1/good", resolved), nullptr);
  EXPECT_STREQ(resolved, "/nand2/target");  // a device path: the root never reaches the caller
  struct stat st;
  // lstat looks at the link itself, so it succeeds even though opening a file through the same
  // link fails.
  EXPECT_EQ(lstat("/nand1/abs", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(BoardRoute, DirectoriesAndNamesAreRoutedToo) {
  EXPECT_EQ(mkdir("/nand1/settings", 0755), 0);
  ASSERT_TRUE(test_write_file("/nand1/settings/a.cfg", "1"));
  EXPECT_EQ(rename("/nand1/settings/a.cfg", "/nand1/settings/b.cfg"), 0);
  DIR* d = opendir("/nand1/settings");
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  // Skips "." and "..", which readdir also returns, leaving only the renamed file.
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  EXPECT_EQ(names, std::vector<std::string>{"b.cfg"});
  // The file held one byte, so truncate has to lengthen it to 10.
  EXPECT_EQ(truncate("/nand1/settings/b.cfg", 10), 0);
  struct stat st;
  ASSERT_EQ(stat("/nand1/settings/b.cfg", &st), 0);
  EXPECT_EQ(st.st_size, 10);
  // The order matters: rmdir succeeds only on an empty folder.
  EXPECT_EQ(unlink("/nand1/settings/b.cfg"), 0);
  EXPECT_EQ(rmdir("/nand1/settings"), 0);
  EXPECT_NE(access(test_root_path("/nand1/settings").c_str(), F_OK), 0);

  // setmntent opens its file inside libc: routed all the same.
  ASSERT_TRUE(test_write_file("/nand1/mtab", "/dev/ndda2 /nand2 vfat rw 0 0\n"));
  FILE* m = setmntent("/nand1/mtab", "r");
  ASSERT_NE(m, nullptr);
  mntent* e = getmntent(m);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->mnt_dir, "/nand2");
  endmntent(m);
  EXPECT_EQ(setmntent("/dev/soc-foo", "r"), nullptr);
}

TEST(BoardRoute, WithoutARootDevicePathsFailAndHostPathsPass) {
  // Copied before the variable is removed, because the same value has to be put back below.
  std::string root = board_root();
  unsetenv(BOARD_ROOT_ENV);
  errno = 0;
  int mem = open("/dev/mem", O_RDONLY);
  // Saved at once, since the next two opens may change errno.
  int saved = errno;
  int nand = open("/nand1/x", O_RDONLY | O_CREAT, 0644);
  int null = open("/dev/null", O_RDONLY);
  // The root is restored before any result is checked, so the checks and whatever runs after them
  // have a root again.
  setenv(BOARD_ROOT_ENV, root.c_str(), 1);
  EXPECT_EQ(mem, -1);
  EXPECT_EQ(saved, ENOENT);
  EXPECT_EQ(nand, -1);
  EXPECT_GE(null, 0);
  close(null);
}
