// Every test process runs on a device root of its own, removed when it ends
// (kept when SOC_KEEP_ROOT is set, for a look after a failure).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>

#include "board/board.h"

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

class DeviceRootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/socroot-XXXXXX";
    char* dir = mkdtemp(tmpl.data());
    ASSERT_NE(dir, nullptr);
    root_ = dir;
    ASSERT_EQ(board_root_create(root_.c_str()), 0);
  }
  void TearDown() override {
    if (!root_.empty() && !getenv("SOC_KEEP_ROOT")) nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }

 private:
  std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new DeviceRootEnvironment);
  return RUN_ALL_TESTS();
}
