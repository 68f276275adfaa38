// A test-only device model: it shows that one file registers a model, that its descriptor works
// with poll and that ioctl and close reach it.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/board.h"
#include "board/board_backlight.h"
#include "test_support.h"

namespace {

constexpr unsigned long conRaise = 0x7401;   // makes the node readable
constexpr unsigned long conCount = 0x7402;   // the number of raises so far
// Counts the closes of all descriptors of this model in the process, so a test compares it with an
// earlier reading and not with zero.
int g_closed;

// An eventfd is a real descriptor that poll understands. Its counter starts at 0, so it is not
// readable until something is written to it. Path and flags are ignored.
int test_open(const char*, int) { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

int test_ioctl(int fd, unsigned long request, void* arg) {
  // Shared by all descriptors of the model and kept when one is closed, unlike the eventfd's own
  // counter.
  static uint32_t raised;
  if (request == conRaise) {
    ++raised;
    uint64_t one = 1;
    // Adding 1 to the eventfd counter is what makes poll report POLLIN. An eventfd accepts only
    // 8-byte values, hence the uint64_t.
    return write(fd, &one, sizeof one) == sizeof one ? 0 : -1;
  }
  if (request == conCount) {
    *static_cast<uint32_t*>(arg) = raised;
    return 0;
  }
  errno = EINVAL;
  return -1;
}

void test_close(int) { ++g_closed; }

// "/dev/soc-test-gone" is claimed but absent until the root holds board/test-present.
int test_present(const char* path) {
  std::string p = path;
  // Looks at the marker file on each call, so the node appears as soon as the file is written.
  // Other paths of the model are present from the start.
  return p != "/dev/soc-test-gone" || access(test_root_path("/board/test-present").c_str(), F_OK) == 0;
}

// Leaves a marker file under the root it is given, by which the first test sees that setup has run
// and with which root.
void test_setup(const char* root) {
  std::string marker = std::string(root) + "/board/test-setup";
  if (FILE* f = fopen(marker.c_str(), "w")) fclose(f);
}

// The pattern ends in a star, so this one model answers for soc-test0, soc-test1 and
// soc-test-gone.
constexpr board_model test_model = {"/dev/soc-test*", test_open, test_ioctl, test_close, test_present, test_setup};
BOARD_MODEL(test_model)

}  // namespace

TEST(BoardModel, DescriptorWorksWithPollAndIoctlAndCloseReachesTheModel) {
  EXPECT_EQ(access(test_root_path("/board/test-setup").c_str(), F_OK), 0);  // setup ran on the root
  const board_model* m = nullptr;
  char out[64];
  // Routing to a model also hands back the registered struct itself, which is compared by address.
  EXPECT_EQ(board_route("/dev/soc-test0", out, sizeof out, &m), BOARD_ROUTE_MODEL);
  EXPECT_EQ(m, &test_model);

  int fd = open("/dev/soc-test0", O_RDWR);
  ASSERT_GE(fd, 0);
  pollfd p = {fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  EXPECT_EQ(ioctl(fd, conRaise, nullptr), 0);
  EXPECT_EQ(poll(&p, 1, 1000), 1);
  uint32_t count = 0;
  EXPECT_EQ(ioctl(fd, conCount, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(ioctl(fd, 0x9999, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  int closed = g_closed;
  EXPECT_EQ(close(fd), 0);
  EXPECT_EQ(g_closed, closed + 1);
  EXPECT_EQ(ioctl(fd, conCount, &count), -1);  // closed: no longer the model's

  // A stream must reach the model as well: its descriptor takes the ioctl, and fclose counts as a
  // close.
  FILE* f = fopen("/dev/soc-test1", "r+");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ioctl(fileno(f), conCount, &count), 0);
  fclose(f);
  EXPECT_EQ(g_closed, closed + 2);

  struct stat st;
  ASSERT_EQ(stat("/dev/soc-test0", &st), 0);
  // stat reports a character device although the open descriptor is an eventfd.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(BoardModel, AbsentNodeIsNotFoundUntilPresent) {
  struct stat st;
  errno = 0;
  EXPECT_EQ(open("/dev/soc-test-gone", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(stat("/dev/soc-test-gone", &st), -1);
  EXPECT_EQ(access("/dev/soc-test-gone", F_OK), -1);
  ASSERT_TRUE(test_write_file("/board/test-present", ""));
  EXPECT_EQ(access("/dev/soc-test-gone", F_OK), 0);
  int fd = open("/dev/soc-test-gone", O_RDWR);
  EXPECT_GE(fd, 0);
  close(fd);
}

TEST(BoardModel, BacklightKeepsOnOffAndBrightness) {
  int fd = open("/dev/bl", O_RDWR);
  ASSERT_GE(fd, 0);
  unsigned int zero = 0;
  EXPECT_EQ(ioctl(fd, BOARD_BL_BRIGHTNESS, 100), 0);  // the value itself is the argument
  EXPECT_EQ(ioctl(fd, BOARD_BL_OFF, &zero), 0);
  EXPECT_EQ(ioctl(fd, BOARD_BL_ON, &zero), 0);
  // An unknown request gives ENOTTY on the backlight, where the test model above answers EINVAL.
  EXPECT_EQ(ioctl(fd, 0xF403, &zero), -1);
  EXPECT_EQ(errno, ENOTTY);
  close(fd);
  // Read after close: the state outlives the descriptor. On was sent last, so on is 1, and the
  // brightness of 100 has survived the off and on.
  board_backlight_state s{};
  ASSERT_TRUE(board_backlight_get(&s));
  EXPECT_EQ(s.on, 1u);
  EXPECT_EQ(s.brightness, 100u);
  EXPECT_EQ(s.brightness_sets, 1u);
  EXPECT_EQ(s.offs, 1u);
  EXPECT_EQ(s.ons, 1u);
}
