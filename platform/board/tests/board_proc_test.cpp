#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/reboot.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board.h"
#include "test_support.h"

// Signal 0 only probes: a refusal that failed would still signal nothing.
TEST(BoardProc, KillRefusesInitGroupsAndProcessesTheDeviceDidNotStart) {
  for (pid_t pid : {1, 0, -1, -getpgrp(), getppid()}) {
    errno = 0;
    EXPECT_EQ(kill(pid, 0), -1) << pid;
    EXPECT_EQ(errno, EPERM) << pid;
    EXPECT_EQ(board_kill(pid, 0), -1) << pid;
  }
  EXPECT_EQ(kill(getpid(), 0), 0);
  EXPECT_EQ(killpg(getpgrp(), 0), -1);
  errno = 0;
  EXPECT_EQ(reboot(0x0badc0de), -1);  // no such request: harmless even if it reached the kernel
  EXPECT_EQ(errno, EPERM);
}

TEST(BoardProc, SpawnedProgramsAreKnownToEveryProcessOfTheDevice) {
  ASSERT_TRUE(test_install("/bin/sleep", "/nand1/programs/sleep"));
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  pid_t pid = board_spawn("/nand1/programs/sleep", argv);
  ASSERT_GT(pid, 1);
  pid_t other = fork();  // another process of the same device may end it
  ASSERT_GE(other, 0);
  if (other == 0) _exit(board_kill(pid, SIGKILL) == 0 ? 0 : 1);
  EXPECT_EQ(test_wait(other, 10000), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  errno = 0;
  EXPECT_EQ(board_kill(pid, SIGKILL), -1);  // reaped: the pid may be another process now
  EXPECT_EQ(errno, EPERM);

  EXPECT_EQ(board_spawn("/nand1/programs/missing", argv), -1);
  EXPECT_EQ(board_spawn("/bin/sleep", argv), -1);  // host programs are not the device's
  EXPECT_EQ(board_spawn("/nand1/../../bin/sleep", argv), -1);
}

// A test that starts a device program and is killed (a timeout): the program does not outlive it.
TEST(BoardProc, ProgramsDieWithTheKilledProcessThatStartedThem) {
  ASSERT_TRUE(test_install("/bin/sleep", "/nand1/programs/sleep"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    pid_t pid = board_spawn("/nand1/programs/sleep", argv);
    if (write(fds[1], &pid, sizeof pid) != sizeof pid) _exit(1);
    pause();
    _exit(0);
  }
  close(fds[1]);
  pid_t program = 0;
  ASSERT_EQ(read(fds[0], &program, sizeof program), ssize_t(sizeof program));
  close(fds[0]);
  ASSERT_GT(program, 1);
  ASSERT_EQ(::kill(starter, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(starter, &status, 0), starter);
  // Gone, or a zombie its new parent has still to reap.
  auto alive = [&] {
    std::ifstream in("/proc/" + std::to_string(program) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  };
  for (int i = 0; i < 300 && alive(); ++i) usleep(10000);
  EXPECT_FALSE(alive());
}

TEST(BoardProc, ExecOfADevicePathRunsTheRootsProgram) {
  ASSERT_TRUE(test_install("/bin/true", "/nand1/programs/true"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char* argv[] = {const_cast<char*>("true"), nullptr};
    execv("/nand1/programs/true", argv);
    _exit(9);
  }
  EXPECT_EQ(test_wait(child, 10000), 0);
}

TEST(BoardProc, ADeviceProgramRunsInTheSameRoot) {
  pid_t pid = test_start_program("board_probe", {"/nand2/probe.txt"});
  ASSERT_GT(pid, 1);
  EXPECT_EQ(test_wait(pid, 10000), 0);
  EXPECT_EQ(test_read_file("/nand2/probe.txt"), std::to_string(pid) + "\n");
  EXPECT_NE(test_shell_log().find("[0] sync\n"), std::string::npos);  // its shell is this device's

  pid = test_start_program("board_probe", {"/nand2/waiting.txt", "wait"});
  ASSERT_GT(pid, 1);
  for (int i = 0; i < 10000 && test_read_file("/nand2/waiting.txt").empty(); ++i) usleep(1000);
  std::string kill = "kill -SIGKILL " + std::to_string(pid);
  EXPECT_EQ(board_shell_run(kill.c_str(), nullptr, 0), 0);
  int status = test_wait(pid, 10000);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}
