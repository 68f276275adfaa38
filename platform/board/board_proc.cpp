// The processes of the device: board_spawn records each child with its start time under the
// root, so every process of the device can tell a device process from a reused pid; kill and
// the exec calls of the device's code are wrapped here.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "board_internal.h"

extern "C" {
int __real_execve(const char* path, char* const argv[], char* const envp[]);
int __real_execvp(const char* file, char* const argv[]);
}

namespace {

constexpr const char* conProcs = "procs";  // <root>/board/procs: "pid start-time" per line

struct ProcRecord {
  pid_t pid;
  std::string start;
};

std::vector<ProcRecord> read_records(int fd) {
  std::vector<ProcRecord> recs;
  std::string text;
  char buf[4096];
  ssize_t n;
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, n);
  std::istringstream in(text);
  ProcRecord r;
  while (in >> r.pid >> r.start) recs.push_back(r);
  return recs;
}

bool is_live(const ProcRecord& r) { return r.pid > 1 && board_proc_start_time(r.pid) == r.start; }

// The pid of a process's parent, -1 when it does not exist.
pid_t parent_of(pid_t pid) {
  std::string stat = board_read_text("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  char state;
  int ppid;
  return sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 ? ppid : -1;
}

// The routed host path of a device program, or "" with errno set.
std::string program_path(const char* device_path) {
  std::string host;
  switch (board_route_call(device_path, BOARD_FOLLOW, host, nullptr)) {
    case BOARD_ROUTE_ROOT: return host;
    case BOARD_ROUTE_REFUSED: return "";
    default: errno = ENOENT; return "";
  }
}

// A host process (a test, the device's launcher) that starts device programs gets one watch per
// root: a detached process that ends every program of the device once the starter is gone,
// however it ended (killed on a timeout too), so none outlives it. The watch holds the read end
// of a pipe whose write end only the starter keeps (close-on-exec): end of file is its death.
// Device programs need none: the watch of their root covers whatever they start.
void watch_starter() {
  static std::mutex guard;
  static std::string watched;  // the root watched for the process watchedBy (a fork needs its own)
  static pid_t watchedBy = 0;
  std::lock_guard<std::mutex> g(guard);
  const char* root = board_root();
  if (!root || (watched == root && watchedBy == getpid()) || board_proc_is_device(getpid())) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_t child = fork();
  if (child == 0) {
    if (fork() != 0) _exit(0);  // the watch is no child of the starter: nothing waits for it
    setsid();
    int keep = fds[0];
    close_range(0, unsigned(keep) - 1, 0);  // the starter's output pipes and locks too
    close_range(unsigned(keep) + 1, ~0u, 0);
    char c;
    for (;;) {
      ssize_t n = read(keep, &c, 1);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    board_proc_end_all();
    _exit(0);
  }
  close(fds[0]);
  if (child < 0) {
    close(fds[1]);
    return;
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  watched = root;  // fds[1] stays open for the life of this process
  watchedBy = getpid();
}

}  // namespace

std::string board_proc_start_time(pid_t pid) {
  std::string stat = board_read_text("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream in(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && in >> field; ++i) {
    if (i == 22) return field;  // start time in clock ticks since boot
  }
  return "";
}

bool board_proc_is_device(pid_t pid) {
  if (pid <= 1) return false;
  int fd = board_state_lock(conProcs);
  if (fd < 0) return false;
  bool found = false;
  for (const ProcRecord& r : read_records(fd))
    if (r.pid == pid && is_live(r)) found = true;
  board_state_unlock(fd);
  return found;
}

void board_proc_end_all() {
  int fd = board_state_lock(conProcs);
  if (fd < 0) return;
  for (const ProcRecord& r : read_records(fd))
    if (r.pid != getpid() && is_live(r)) __real_kill(r.pid, SIGKILL);
  board_state_unlock(fd);
}

pid_t board_spawn(const char* device_path, char* const argv[]) {
  std::string host = program_path(device_path);
  if (host.empty()) return -1;
  if (__real_access(host.c_str(), X_OK) != 0) return -1;
  watch_starter();
  int fd = board_state_lock(conProcs);
  if (fd < 0) return -1;
  char* const fallback[] = {const_cast<char*>(device_path), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    // An ignored SIGCHLD would survive the exec and make the child's own waitpid fail.
    signal(SIGCHLD, SIG_DFL);
    __real_execv(host.c_str(), argv ? argv : fallback);
    _exit(127);
  }
  if (pid > 0) {
    // Keep the live records only, then add the child (its start time never changes on exec).
    std::string text;
    for (const ProcRecord& r : read_records(fd))
      if (is_live(r)) text += std::to_string(r.pid) + " " + r.start + "\n";
    text += std::to_string(pid) + " " + board_proc_start_time(pid) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != (ssize_t)text.size()) {
      int e = errno;
      __real_kill(pid, SIGKILL);
      board_state_unlock(fd);
      errno = e;
      return -1;
    }
  }
  int e = errno;
  board_state_unlock(fd);
  errno = e;
  return pid;
}

int board_kill(pid_t pid, int sig) {
  if (!board_proc_is_device(pid)) {
    errno = EPERM;
    return -1;
  }
  return __real_kill(pid, sig);
}

extern "C" {

// Signals reach only this process, its own children and the processes the device started;
// never a process group, every process (-1) or init.
int __wrap_kill(pid_t pid, int sig) {
  if (pid <= 1) {
    errno = EPERM;
    return -1;
  }
  if (pid == getpid() || parent_of(pid) == getpid()) return __real_kill(pid, sig);
  return board_kill(pid, sig);
}

// Process groups and the machine's power are the host's: the device ends only itself
// (poweroff in the device shell).
int __wrap_killpg(pid_t, int) {
  errno = EPERM;
  return -1;
}

int __wrap_reboot(int) {
  errno = EPERM;
  return -1;
}

int __wrap_execv(const char* path, char* const argv[]) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, EACCES, [&](const char* p) { return __real_execv(p, argv); });
}

int __wrap_execve(const char* path, char* const argv[], char* const envp[]) {
  return board_on_path<int>(path, BOARD_FOLLOW, -1, EACCES, [&](const char* p) { return __real_execve(p, argv, envp); });
}

int __wrap_execvp(const char* file, char* const argv[]) {
  if (!file || !strchr(file, '/')) return __real_execvp(file, argv);
  return __wrap_execv(file, argv);
}

}  // extern "C"
