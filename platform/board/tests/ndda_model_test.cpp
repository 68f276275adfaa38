// The NAND driver model through the system's calls: its two requests, their checks and knobs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "board/board_knob.h"
#include "board/board_ndda.h"

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does; the callers
// compare sizes or contents, so either one fails the test.
std::string read_all(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  fclose(f);
  return s;
}

TEST(NddaModel, BootAreaIsReplacedAndPagesLandAtTheirSectors) {
  int fd = open("/dev/ndda", O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::string boot(3000, 'b');
  nand_boot_area_arg b{boot.data(), (uint32_t)boot.size()};
  ASSERT_EQ(ioctl(fd, NDDA_WRITE_BOOT_AREA, &b), 0);
  b.size = 10;
  ASSERT_EQ(ioctl(fd, NDDA_WRITE_BOOT_AREA, &b), 0);
  EXPECT_EQ(read_all(board_ndda_boot_path()), std::string(10, 'b'));  // truncated first

  std::vector<char> page(NDDA_PAGE_BYTES, 'p');
  nand_hidden_page_arg p{0, 24, NDDA_PAGE_SECTORS, page.data(), NDDA_PAGE_BYTES};
  ASSERT_EQ(ioctl(fd, NDDA_WRITE_HIDDEN_PAGE, &p), 0);
  std::string hidden = read_all(board_ndda_hidden_path());
  // The page starts at sector 24 and fills 8 sectors, so the file ends at sector 32, 16384 bytes
  // in.
  ASSERT_EQ(hidden.size(), 32u * 512);
  // Sectors skipped over before the page read back as zeros.
  EXPECT_EQ(hidden.substr(0, 24 * 512), std::string(24 * 512, '\0'));
  EXPECT_EQ(hidden.substr(24 * 512), std::string(page.begin(), page.end()));

  // A page of another shape is refused.
  for (auto [count, size] : {std::pair{7u, NDDA_PAGE_BYTES}, std::pair{NDDA_PAGE_SECTORS, 512u}}) {
    // Each pair breaks one field and keeps the other right, so the sector count and the byte size
    // are shown to be checked separately.
    nand_hidden_page_arg bad{0, 40, count, page.data(), size};
    errno = 0;
    EXPECT_EQ(ioctl(fd, NDDA_WRITE_HIDDEN_PAGE, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(ioctl(fd, 0xF006, &p), -1);
  EXPECT_EQ(errno, ENOTTY);
  // Refused pages are logged with their sector and "fail", while the unknown request 0xF006 leaves
  // no entry.
  EXPECT_EQ(board_ndda_log(),
            (std::vector<std::string>{"boot 3000", "boot 10", "page 24", "page 40 fail", "page 40 fail"}));
  close(fd);
  EXPECT_LT(open("/dev/ndda", O_RDONLY), 0);  // the driver is opened read-write
}

TEST(NddaModel, KnobsFailTheDriverTheBootAreaASectorAndPastTheCapacity) {
  std::vector<char> page(NDDA_PAGE_BYTES, 'p');
  // Gives 0 on success, else the errno of this write; clearing errno first keeps an older value
  // from being reported.
  auto write_page = [&](int fd, uint32_t sector) {
    nand_hidden_page_arg p{0, sector, NDDA_PAGE_SECTORS, page.data(), NDDA_PAGE_BYTES};
    errno = 0;
    return ioctl(fd, NDDA_WRITE_HIDDEN_PAGE, &p) == 0 ? 0 : errno;
  };
  int fd = open("/dev/ndda", O_RDWR);
  ASSERT_GE(fd, 0);
  board_knob_set("ndda", "fail_sector", "16");
  board_knob_set("ndda", "capacity", "64");
  // This page covers sectors 8 to 15 and so ends just before the failing sector 16.
  EXPECT_EQ(write_page(fd, 8), 0);
  EXPECT_EQ(write_page(fd, 16), EIO);
  // 56 + 8 = 64 fills the capacity exactly; starting at 57 would end at 65 and gives ENOSPC.
  EXPECT_EQ(write_page(fd, 56), 0);
  EXPECT_EQ(write_page(fd, 57), ENOSPC);
  board_knob_set_on("ndda", "boot_fail", true);
  nand_boot_area_arg b{page.data(), 100};
  EXPECT_EQ(ioctl(fd, NDDA_WRITE_BOOT_AREA, &b), -1);
  EXPECT_EQ(errno, EIO);
  close(fd);
  board_knob_set_on("ndda", "missing", true);
  EXPECT_LT(open("/dev/ndda", O_RDWR), 0);
  // The knob hides the device from path checks as well as from open.
  EXPECT_NE(access("/dev/ndda", F_OK), 0);
}

}  // namespace
