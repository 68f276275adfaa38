// Helpers for tests on the device root. They work on host paths inside the root, which pass
// the board's routing unchanged.
#include "test_support.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/board_knob.h"
#include "media_fixture.h"

// Leading slashes are dropped, so "board/shell.log" and "/board/shell.log" give the same host
// path.
std::string test_root_path(const char* device_path) {
  while (*device_path == '/') ++device_path;
  return std::string(board_root()) + "/" + device_path;
}

// Starts at index 1 to step over the leading slash and makes a folder at each later one: "/r/a/f"
// makes "/r" and "/r/a", but not "/r/a/f". A folder that exists already is no failure.
static bool make_parents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/' && mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Copies a host file (its first cut bytes when cut > 0) to another host path.
static bool copy_file(const char* from, const char* to, size_t cut) {
  FILE* in = fopen(from, "rb");
  FILE* out = in ? fopen(to, "wb") : nullptr;
  bool ok = in && out;
  std::vector<char> buf(1 << 16);
  // total counts the bytes read, not those written. With a cut of 100000 the first round writes
  // 65536 bytes and the second min(n, 34464); then total has reached the cut and the loop ends. A
  // cut of 0 copies to the end.
  for (size_t n, total = 0; ok && (!cut || total < cut) && (n = fread(buf.data(), 1, buf.size(), in)) > 0; total += n) {
    size_t len = cut ? std::min(n, cut - total) : n;
    ok = fwrite(buf.data(), 1, len, out) == len;
  }
  if (in) fclose(in);
  // Buffered bytes may reach the disk only in fclose, so its failure counts as a failed copy.
  if (out && fclose(out) != 0) ok = false;
  return ok;
}

bool test_write_file(const char* device_path, std::string_view data) {
  std::string path = test_root_path(device_path);
  if (!make_parents(path)) return false;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first in the condition so that the file is closed even after a short write.
  return fclose(f) == 0 && ok;
}

std::string test_read_file(const char* device_path) {
  std::string text;
  FILE* f = fopen(test_root_path(device_path).c_str(), "rb");
  if (!f) return text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

void test_shell_fail(const char* command, bool fail) { board_knob_set_word("shell", "fail", command, fail); }

std::string test_shell_log() { return test_read_file("board/shell.log"); }

bool test_install(const char* host_path, const char* device_path) {
  std::string to = test_root_path(device_path);
  if (!make_parents(to)) return false;
  // An existing target would make link fail. It may also be a hard link to a built program from an
  // earlier install, and opening it for the copy would then overwrite that program.
  unlink(to.c_str());
  // A copy when the build is on another file system.
  if (link(host_path, to.c_str()) != 0 && !copy_file(host_path, to.c_str(), 0)) return false;
  return chmod(to.c_str(), 0755) == 0;
}

pid_t test_start_program(const char* name, const std::vector<std::string>& args) {
  std::string device = std::string("/nand1/programs/") + name;
  std::string built = std::string(SOC_PROGRAMS_DIR) + "/" + name;
  if (access(built.c_str(), X_OK) != 0) built = std::string(SOC_TEST_PROGRAMS_DIR) + "/" + name;
  if (!test_install(built.c_str(), device.c_str())) return -1;
  // argv holds pointers into device and args, so both must live until board_spawn has returned.
  std::vector<char*> argv{device.data()};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return board_spawn(device.c_str(), argv.data());
}

int test_wait(pid_t pid, int timeout_ms) {
  for (int waited = 0;; ++waited) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return -1;
    // Tested after waitpid, so a timeout of 0 still polls once before the kill. Each round naps
    // about 1 ms, which makes the timeout a lower bound.
    if (waited >= timeout_ms) break;
    struct timespec ms = {0, 1000000};
    nanosleep(&ms, nullptr);
  }
  kill(pid, SIGKILL);  // a child of this process: forked or started with board_spawn
  waitpid(pid, nullptr, 0);
  return -1;
}

bool test_within(int ms, const std::function<bool()>& done, int poll_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  // Asks once more after the loop, so done runs at least twice when it holds at first, and it must
  // go on holding.
  return done();
}

std::string test_media_on_device(const char* name, size_t cut, const char* as) {
  std::string src = soc_test_media(name);
  std::string dev = std::string("/nand2/") + (cut ? "cut_" : "") + (as ? as : name);
  return !src.empty() && copy_file(src.c_str(), test_root_path(dev.c_str()).c_str(), cut) ? dev : "";
}

std::string test_param_name(const std::string& file) {
  std::string n = file;
  // "a-b.mp3" becomes "a_b_mp3". Files that differ only in punctuation get the same name, which
  // GoogleTest does not accept within one suite.
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}
