// The audio output block: attached only when its writer made it, never created.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "consel_sharemem.h"
#include "consel_test_util.h"
#include "test_support.h"

namespace {

// Runs a host command (not through the device shell) and gives its standard output.
std::string run(std::vector<std::string> args, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, (size_t)n);
  close(fds[0]);
  *status = rc == 0 ? test_wait(pid, 10000) : -1;
  return out;
}

int run_tool(const char* what, const char* mode = nullptr) {
  int status;
  std::vector<std::string> args{AUDIO_OUTBLOCK, what};
  if (mode) args.emplace_back(mode);
  run(args, &status);
  return status;
}

// Whether `ipcs -m` lists a segment of the key.
bool ipcs_lists(key_t key) {
  char want[16];
  snprintf(want, sizeof want, "0x%08x", (unsigned)key);
  int status;
  std::string all = run({"ipcs", "-m"}, &status);
  EXPECT_EQ(status, 0);
  return all.find(want) != std::string::npos;
}

// A segment outlives the device root: whatever a case made is removed.
class ConselShareMem : public testing::Test {
 protected:
  void TearDown() override {
    if (access(test_root_path(conConselScreenCtlPath).c_str(), F_OK) == 0) run_tool("remove");
  }
};

TEST_F(ConselShareMem, WithoutTheBlockNothingIsAttachedOrMade) {
  int id = -1;
  std::string out = consel_printed([&] { EXPECT_EQ(consel_os_sharemem_access(conConselScreenCtlPath, 28, &id), nullptr); });
  EXPECT_EQ(out, consel_err("os support function:ftok return -1\n"));  // no file in the root

  ASSERT_TRUE(test_write_file(conConselScreenCtlPath, ""));
  key_t key = ftok(conConselScreenCtlPath, 0);
  ASSERT_NE(key, -1);
  out = consel_printed([&] { EXPECT_EQ(consel_os_sharemem_access(conConselScreenCtlPath, 28, &id), nullptr); });
  EXPECT_EQ(out, consel_err("os support function:shmget return -1\n"));
  EXPECT_EQ(shmget(key, 0, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(ipcs_lists(key));
}

TEST_F(ConselShareMem, TheWritersBlockGivesWordSix) {
  ASSERT_EQ(run_tool("create", "2"), 0);
  key_t key = ftok(conConselScreenCtlPath, 0);
  EXPECT_TRUE(ipcs_lists(key));
  int id = -1;
  auto* block = static_cast<ConselScreenCtl*>(consel_os_sharemem_access(conConselScreenCtlPath, 28, &id));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(id, shmget(key, 0, 0));
  EXPECT_EQ(block->audio_output, 2u);
  // The writer changes it while attached.
  ASSERT_EQ(run_tool("create", "3"), 0);
  EXPECT_EQ(block->audio_output, 3u);
  // A block smaller than asked is not attached.
  EXPECT_EQ(consel_printed([&] { EXPECT_EQ(consel_os_sharemem_access(conConselScreenCtlPath, 64, &id), nullptr); }),
            consel_err("os support function:shmget return -1\n"));
  consel_os_sharemem_diaccess(block);
  EXPECT_EQ(consel_printed([&] { consel_os_sharemem_diaccess(block); }),
            consel_err("os support function:shmdt return -1\n"));
  ASSERT_EQ(run_tool("remove"), 0);
  EXPECT_FALSE(ipcs_lists(key));
}

}  // namespace
