/*
 * Checks the board's own shell, which stands behind system, popen and board_shell_run and acts on
 * the root directory instead of the host. Known commands change files under the root, such as the
 * lists of mounts and modules, and the tests read these back. Commands it does not know, chained
 * commands and paths that leave the device are refused with 127. Commands are logged with their
 * status in brackets, and the tests search that log. board_shell_run gives the plain status, while
 * system and pclose give a wait status, so a refusal reads 127 there or 127 << 8.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board.h"
#include "test_support.h"

namespace {

// Uses lstat so that a link counts as existing by itself, wherever it points.
bool exists(const char* device_path) {
  struct stat st;
  return lstat(test_root_path(device_path).c_str(), &st) == 0;
}

// The newline ties the match to the end of a log line, so a longer command that begins the same
// way does not count.
bool log_has(const std::string& line) { return test_shell_log().find(line + "\n") != std::string::npos; }

}  // namespace

TEST(BoardShell, RmRfEmptiesOnlyTheRootsNand1) {
  // A folder outside the root that a link in nand1 points at: it must survive.
  char outside[] = "/tmp/board-outside-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so the path must be a writable array.
  ASSERT_NE(mkdtemp(outside), nullptr);
  std::string keep = std::string(outside) + "/keep";
  FILE* f = fopen(keep.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ASSERT_TRUE(test_write_file("/nand1/settings/a.cfg", "a"));
  ASSERT_TRUE(test_write_file("/nand1/programs/audio", "x"));
  ASSERT_TRUE(test_write_file("/nand1/.hidden", "x"));
  ASSERT_TRUE(test_write_file("/nand2/media.bin", "m"));
  // Removing recursively must delete this link and not walk through it, or the file outside would
  // be lost.
  ASSERT_EQ(symlink(outside, test_root_path("/nand1/link").c_str()), 0);

  EXPECT_EQ(system("rm -rf /nand1/*"), 0);
  EXPECT_FALSE(exists("/nand1/settings"));
  EXPECT_FALSE(exists("/nand1/programs"));
  EXPECT_FALSE(exists("/nand1/link"));
  EXPECT_TRUE(exists("/nand1/.hidden"));  // as a shell's glob: no leading dot
  EXPECT_TRUE(exists("/nand1"));
  EXPECT_TRUE(exists("/nand2/media.bin"));
  EXPECT_EQ(access(keep.c_str(), F_OK), 0);
  EXPECT_TRUE(log_has("[0] rm -rf /nand1/*"));
  // The folder lies outside the root, so the test has to remove it itself.
  unlink(keep.c_str());
  rmdir(outside);
}

TEST(BoardShell, RmForms) {
  ASSERT_TRUE(test_write_file("/nand1/settings/a", "1"));
  ASSERT_TRUE(test_write_file("/nand1/settings/b", "2"));
  ASSERT_TRUE(test_write_file("/nand2/media.bin", "m"));
  EXPECT_EQ(board_shell_run("rm /nand1/settings/*", nullptr, 0), 0);
  EXPECT_FALSE(exists("/nand1/settings/a"));
  EXPECT_FALSE(exists("/nand1/settings/b"));
  EXPECT_TRUE(exists("/nand1/settings"));
  EXPECT_EQ(board_shell_run("rm /nand1/settings/*", nullptr, 0), 1);    // no match, no -f
  EXPECT_EQ(board_shell_run("rm -f /nand1/settings/*", nullptr, 0), 0);
  EXPECT_EQ(board_shell_run("rm /nand1/settings", nullptr, 0), 1);      // a folder needs -r
  EXPECT_EQ(board_shell_run("rm /nand2/media.bin", nullptr, 0), 0);
  EXPECT_FALSE(exists("/nand2/media.bin"));
  // Paths that leave the device are refused as a whole, before anything is removed.
  ASSERT_TRUE(test_write_file("/nand2/stay", "s"));
  // The first command names a valid file before the forbidden one, so the file survives only if
  // every path is checked before anything is deleted. A relative path is refused as well.
  for (const char* cmd : {"rm -rf /nand2/stay /etc/passwd", "rm -rf /nand1/../../etc", "rm -rf /", "rm -rf nand2"}) {
    EXPECT_EQ(board_shell_run(cmd, nullptr, 0), 127) << cmd;
  }
  EXPECT_TRUE(exists("/nand2/stay"));
}

TEST(BoardShell, UnknownAndChainedCommandsAreRefusedLoggedAndNeverReachTheHost) {
  char marker[] = "/tmp/board-marker-XXXXXX";
  int fd = mkstemp(marker);
  ASSERT_GE(fd, 0);
  close(fd);
  // mkstemp has picked an unused name. With the file gone again, it can only reappear if one of
  // the touch commands really ran.
  unlink(marker);
  std::string touch = std::string("touch ") + marker;
  // Each chained form starts with or contains something harmless, so a refusal must cover the
  // whole line and not only its unknown part. "udevadm info" shows that the arguments count too,
  // and the empty command is refused like the others.
  const std::string cases[] = {
      touch, "sync; " + touch, "sync && " + touch, "sync | " + touch, "echo $(" + touch + ")", "echo `id`",
      "reboot", "udevadm info", "echo x > /nand1/file", "kill -SIGKILL 1", "",
  };
  for (const std::string& c : cases) {
    EXPECT_EQ(board_shell_run(c.c_str(), nullptr, 0), 127) << c;
    EXPECT_TRUE(test_shell_log().find("[127] " + c) != std::string::npos) << c;
  }
  // The exit status sits in the second byte of a wait status, so 127 is returned as 32512.
  EXPECT_EQ(system(touch.c_str()), 127 << 8);
  EXPECT_NE(access(marker, F_OK), 0);
  EXPECT_FALSE(exists("/nand1/file"));
  // With a null command, system only asks whether a shell is available, and any value but zero
  // means yes.
  EXPECT_NE(system(nullptr), 0);
}

TEST(BoardShell, KnownCommandsActAsStateChanges) {
  EXPECT_EQ(system("sync"), 0);
  EXPECT_EQ(system("mount -o utf8,noatime /dev/ndda2 /nand2"), 0);
  // Mounts on the same folder again. The list below holds a single line for /nand2, with ntfs-3g,
  // so the new mount has replaced the old one.
  EXPECT_EQ(system("/usr/bin/ntfs-3g -o utf8,noatime /dev/ndda2 /nand2"), 0);
  // No type or options are given, so the list shows "auto" and "defaults". The double space must
  // not produce an empty argument.
  EXPECT_EQ(system("mount /dev/sr0  /mnt/cdrom"), 0);
  EXPECT_EQ(test_read_file("/board/mounts"), "/dev/ndda2 /nand2 ntfs-3g utf8,noatime\n/dev/sr0 /mnt/cdrom auto defaults\n");
  EXPECT_EQ(system("umount /nand2"), 0);
  // Without arguments mount prints the list. /nand2 was unmounted just before, so the first line
  // is now the disc's.
  FILE* p = popen("mount", "r");
  ASSERT_NE(p, nullptr);
  char line[128] = "";
  EXPECT_NE(fgets(line, sizeof line, p), nullptr);
  EXPECT_STREQ(line, "/dev/sr0 /mnt/cdrom auto defaults\n");
  EXPECT_EQ(pclose(p), 0);

  EXPECT_EQ(system("insmod /lib/modules/g_file_storage.ko luns=5 file=/dev/ndda2"), 0);
  EXPECT_EQ(system("insmod /lib/modules/hdmidrv.ko"), 0);
  // The name runs straight into a path here, yet the module g_file_storage must be found and
  // removed, which leaves only hdmidrv. Modules are listed without folder, ".ko" or parameters.
  EXPECT_EQ(system("rmmod g_file_storage/lib/modules/g_file_storage.ko luns=5 file=/dev/ndda2"), 0);
  EXPECT_EQ(test_read_file("/board/modules"), "hdmidrv\n");
  EXPECT_EQ(system("udevadm trigger"), 0);

  EXPECT_EQ(system("echo /dev/ndda2 > /sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file"), 0);
  EXPECT_EQ(test_read_file("/sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file"), "/dev/ndda2\n");
  // A bare echo still writes its newline, so the file is not empty afterwards. The leading space
  // is accepted.
  EXPECT_EQ(system(" echo > /sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file"), 0);
  EXPECT_EQ(test_read_file("/sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/file"), "\n");
  // Writing by echo is allowed only to the "file" entry of a numbered lun: another entry name or
  // "lunx" is refused.
  EXPECT_EQ(system("echo x > /sys/devices/platform/dwc_otg.0/gadget/gadget-lun0/other"), 127 << 8);
  EXPECT_EQ(system("echo x > /sys/devices/platform/dwc_otg.0/gadget/gadget-lunx/file"), 127 << 8);
  EXPECT_TRUE(log_has("[0] udevadm trigger"));
}

TEST(BoardShell, KnobMakesANamedCommandFail) {
  test_shell_fail("mount", true);
  // A command made to fail returns 1 and changes nothing, as the empty mount list shows, and other
  // commands go on working.
  EXPECT_EQ(board_shell_run("mount /dev/ndda2 /nand2", nullptr, 0), 1);
  EXPECT_EQ(test_read_file("/board/mounts"), "");
  EXPECT_EQ(board_shell_run("sync", nullptr, 0), 0);
  test_shell_fail("mount", false);
  EXPECT_EQ(board_shell_run("mount /dev/ndda2 /nand2", nullptr, 0), 0);
  EXPECT_TRUE(log_has("[1] mount /dev/ndda2 /nand2 # failed by shell_fail"));
}

TEST(BoardShell, KillOnlyReachesProcessesTheBoardStarted) {
  ASSERT_TRUE(test_install("/bin/sleep", "/nand1/programs/sleep"));
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  pid_t pid = board_spawn("/nand1/programs/sleep", argv);
  ASSERT_GT(pid, 1);
  // The parent of this test (the test runner) is no process of the device; CONT is harmless.
  std::string parent = "kill -CONT " + std::to_string(getppid());
  EXPECT_EQ(system(parent.c_str()), 127 << 8);
  std::string cmd = "kill -SIGKILL " + std::to_string(pid);
  EXPECT_EQ(system(cmd.c_str()), 0);
  int status = 0;
  // Until it is reaped, the killed program still holds its pid. waitpid frees it, and from then on
  // the same kill command must be refused.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(system(cmd.c_str()), 127 << 8);  // reaped: no longer a process of the device
}

TEST(BoardShell, PoweroffEndsTheDevicesProcessesThenTheCaller) {
  ASSERT_TRUE(test_install("/bin/sleep", "/nand1/programs/sleep"));
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  pid_t sleeper = board_spawn("/nand1/programs/sleep", argv);
  ASSERT_GT(sleeper, 1);
  // poweroff ends the process that calls it, so it runs in a fork. The test lives on and reaps
  // both: the sleeper is its own child too, not the fork's.
  pid_t caller = fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    system("poweroff");
    _exit(3);  // not reached: poweroff ends the caller with status 0
  }
  EXPECT_EQ(test_wait(caller, 10000), 0);
  int status = 0;
  ASSERT_EQ(waitpid(sleeper, &status, 0), sleeper);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(test_read_file("/board/power"), "off\n");
  EXPECT_TRUE(log_has("[0] poweroff"));
}

TEST(BoardShell, PopenGivesTheWholeOutputAndTheStatus) {
  // A pipe on Linux holds 65536 bytes by default, so 100000 would block a popen that wrote all the
  // output before returning to the reader.
  std::string word(100000, 'w');  // more than a pipe holds
  FILE* p = popen(("echo " + word).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string got;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) got.append(buf, n);
  EXPECT_EQ(got, word + "\n");
  EXPECT_EQ(pclose(p), 0);
  // A refused command still gives a stream. It is empty, and the refusal shows only in the status
  // from pclose.
  p = popen("reboot", "r");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fgetc(p), EOF);
  EXPECT_EQ(pclose(p), 127 << 8);
}
