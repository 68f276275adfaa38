// Saving an options file on the device root: the new content replaces the old one whole, and a
// save that fails anywhere leaves the old file and no temporary.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "soc_options.h"
#include "test_support.h"

namespace {

constexpr const char* conOld = "screenmode=2\nrepeatmode=2\n";

bool exists(const std::string& device_path) {
  struct stat st;
  return stat(test_root_path(device_path.c_str()).c_str(), &st) == 0;
}

// Saves under a file size limit (0: none), as a full disk refuses the write.
int save(const char* path, const std::string& text, rlim_t limit) {
  if (!limit) return soc_options_save(path, text.data(), text.size());
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit low = old;
  low.rlim_cur = limit;
  auto handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &low);
  int r = soc_options_save(path, text.data(), text.size());
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, handler);
  return r;
}

}  // namespace

TEST(SocOptions, SaveReplacesTheFileOrLeavesTheOldOne) {
  const std::string text = "screenmode=0\nrepeatmode=1\n", big(8192, 'x');
  const std::string long_path = "/nand1/settings/" + std::string(5000, 'a');
  struct Case {
    const char* name;
    const char* path;
    bool old;             // an old file is there first
    const char* blocker;  // a file made first, whose folder stands in the way
    rlim_t limit;
    std::string text;
    int want;
  } cases[] = {
      {"first save", "/nand1/settings/a.conf", false, nullptr, 0, text, 1},
      {"over an old file", "/nand1/settings/b.conf", true, nullptr, 0, text, 1},
      {"empty text", "/nand1/settings/c.conf", true, nullptr, 0, "", 1},
      {"missing folder", "/nand1/none/d.conf", false, nullptr, 0, text, 0},
      {"folder in the temporary's way", "/nand1/settings/e.conf", true, "/nand1/settings/e.conf.new/x", 0, text, 0},
      {"disk full", "/nand1/settings/f.conf", true, nullptr, 100, big, 0},
      {"path too long for the temporary", long_path.c_str(), false, nullptr, 0, text, 0},
  };
  ASSERT_TRUE(test_write_file("/nand1/settings/other.conf", ""));  // the folder is there
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(!c.old || test_write_file(c.path, conOld));
    ASSERT_TRUE(!c.blocker || test_write_file(c.blocker, ""));
    EXPECT_EQ(save(c.path, c.text, c.limit), c.want);
    if (c.want) {
      EXPECT_EQ(test_read_file(c.path), c.text);
    } else if (c.old) {
      EXPECT_EQ(test_read_file(c.path), conOld);
    } else {
      EXPECT_FALSE(exists(c.path));
    }
    if (!c.blocker) {
      EXPECT_FALSE(exists(std::string(c.path) + ".new"));
    }
  }
}

// The target itself cannot be replaced (a folder holding a file): the temporary goes again.
TEST(SocOptions, AFailedRenameRemovesTheTemporary) {
  ASSERT_TRUE(test_write_file("/nand1/settings/x.conf/keep", "k"));
  EXPECT_EQ(soc_options_save("/nand1/settings/x.conf", "a=1\n", 4), 0);
  EXPECT_FALSE(exists("/nand1/settings/x.conf.new"));
  EXPECT_EQ(test_read_file("/nand1/settings/x.conf/keep"), "k");
}
