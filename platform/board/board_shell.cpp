// The device shell: the command lines the device's code runs with system and popen, split here
// and acted out inside the device root. No host shell is ever started; what is not known is
// refused (status 127). Every command is logged to <root>/board/shell.log.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "board_internal.h"
#include "board/board_knob.h"
#include "board/board_uevent.h"

namespace {

constexpr int conRefused = 127;
constexpr const char* conGadgetFile = "/sys/devices/platform/dwc_otg.0/gadget/gadget-lun";

struct ShellCall {
  std::vector<std::string> args;  // args[0] is the command name
  std::string redirect;           // target of "> file", "" when none
  std::string out;                // what the command prints
  std::string note;               // for the log
};

int refuse(ShellCall& c, const char* why) {
  c.note = why;
  return conRefused;
}

// Splits a command line into words: blanks separate, '...' and "..." quote, "> file" redirects.
// Anything a shell would expand or chain (; | & $ ` ( ) < and newlines) refuses the line.
bool split_line(const char* line, ShellCall& c) {
  std::string word;
  bool in_word = false, to_redirect = false;
  auto end_word = [&]() {
    if (!in_word) return;
    if (to_redirect) {
      if (!c.redirect.empty()) return;
      c.redirect = word;
      to_redirect = false;
    } else {
      c.args.push_back(word);
    }
    word.clear();
    in_word = false;
  };
  for (const char* p = line; *p; ++p) {
    char ch = *p;
    if (ch == '\'' || ch == '"') {
      const char* close = strchr(p + 1, ch);
      if (!close) return false;
      word.append(p + 1, close - p - 1);
      in_word = true;
      p = close;
    } else if (ch == ' ' || ch == '\t') {
      end_word();
    } else if (ch == '>') {
      end_word();
      if (to_redirect || !c.redirect.empty()) return false;
      to_redirect = true;
    } else if (strchr(";|&$`()<\n\\", ch)) {
      return false;
    } else {
      word += ch;
      in_word = true;
    }
  }
  end_word();
  return !to_redirect && !c.args.empty();
}

bool has_glob(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

// Expands a normalised device path whose components may hold glob patterns, listing only
// directories inside the root. Matches are device paths.
void expand_glob(const std::string& done, const std::vector<std::string>& parts, size_t i, std::vector<std::string>& out) {
  if (i == parts.size()) {
    out.push_back(done.empty() ? "/" : done);
    return;
  }
  if (!has_glob(parts[i])) {
    expand_glob(done + "/" + parts[i], parts, i + 1, out);
    return;
  }
  std::string dir_dev = done.empty() ? "/" : done, dir_host;
  if (board_route_call(dir_dev.c_str(), BOARD_FOLLOW, dir_host, nullptr) != BOARD_ROUTE_ROOT) return;
  int fd = __real_open(dir_host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = fdopendir(fd);
  if (!d) {
    __real_close(fd);
    return;
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    if (fnmatch(parts[i].c_str(), e->d_name, FNM_PERIOD) == 0) names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) expand_glob(done + "/" + n, parts, i + 1, out);
}

// The operands of a command as device paths inside the root (globs expanded there; a pattern
// without a match stays as written, as a shell leaves it). False when one leaves the root.
bool root_operands(const std::vector<std::string>& words, std::vector<std::string>& out) {
  for (const std::string& w : words) {
    std::string dev, host;
    if (board_normalise(w.c_str(), dev) != 1 || board_route_call(dev.c_str(), BOARD_NOFOLLOW, host, nullptr) != BOARD_ROUTE_ROOT)
      return false;
    if (!has_glob(dev)) {
      out.push_back(dev);
      continue;
    }
    std::vector<std::string> parts, matches;
    for (size_t s = 1, e; s < dev.size(); s = e + 1) {
      e = dev.find('/', s);
      if (e == std::string::npos) e = dev.size();
      parts.push_back(dev.substr(s, e - s));
    }
    expand_glob("", parts, 0, matches);
    if (matches.empty()) matches.push_back(dev);
    out.insert(out.end(), matches.begin(), matches.end());
  }
  return true;
}

int sh_rm(ShellCall& c) {
  bool recursive = false, force = false;
  size_t i = 1;
  for (; i < c.args.size() && c.args[i].size() > 1 && c.args[i][0] == '-'; ++i) {
    if (c.args[i] == "--") {
      ++i;
      break;
    }
    for (char f : c.args[i].substr(1)) {
      if (f == 'r' || f == 'R') recursive = true;
      else if (f == 'f') force = true;
      else return refuse(c, "unknown option");
    }
  }
  std::vector<std::string> paths;
  if (!root_operands({c.args.begin() + i, c.args.end()}, paths)) return refuse(c, "path outside the device");
  if (paths.empty()) return force ? 0 : 1;
  int status = 0;
  for (const std::string& dev : paths) {
    std::string host;
    if (board_route_call(dev.c_str(), BOARD_NOFOLLOW, host, nullptr) != BOARD_ROUTE_ROOT) return refuse(c, "path outside the device");
    struct stat st;
    if (__real_lstat(host.c_str(), &st) != 0) {
      if (!force) {
        fprintf(stderr, "rm: cannot remove '%s': %s\n", dev.c_str(), strerror(errno));
        status = 1;
      }
      continue;
    }
    int rc = S_ISDIR(st.st_mode) ? (recursive ? board_unlink_tree(host) : (errno = EISDIR, -1)) : __real_unlink(host.c_str());
    if (rc != 0) {
      fprintf(stderr, "rm: cannot remove '%s': %s\n", dev.c_str(), strerror(errno));
      status = 1;
    }
  }
  return status;
}

// "echo ..." prints; "echo ... > file" writes only the gadget's backing-file entries.
int sh_echo(ShellCall& c) {
  std::string text;
  for (size_t i = 1; i < c.args.size(); ++i) text += (i > 1 ? " " : "") + c.args[i];
  text += '\n';
  if (c.redirect.empty()) {
    c.out += text;
    return 0;
  }
  std::string dev, host;
  if (board_normalise(c.redirect.c_str(), dev) != 1 || dev.compare(0, strlen(conGadgetFile), conGadgetFile) != 0)
    return refuse(c, "not a gadget file");
  std::string lun = dev.substr(strlen(conGadgetFile));
  size_t digits = lun.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string::npos || lun.substr(digits) != "/file") return refuse(c, "not a gadget file");
  if (board_route_call(dev.c_str(), BOARD_FOLLOW, host, nullptr) != BOARD_ROUTE_ROOT) return refuse(c, "not a gadget file");
  if (board_mkdirs(host.substr(0, host.rfind('/'))) != 0) return 1;
  int fd = __real_open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return 1;
  bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  __real_close(fd);
  return ok ? 0 : 1;
}

int signal_number(const std::string& name) {
  static const std::pair<const char*, int> names[] = {
      {"KILL", SIGKILL}, {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP},
      {"STOP", SIGSTOP}, {"CONT", SIGCONT}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
  };
  std::string n = name.compare(0, 3, "SIG") == 0 ? name.substr(3) : name;
  for (const auto& [text, sig] : names)
    if (n == text) return sig;
  char* end;
  long v = strtol(n.c_str(), &end, 10);
  return !n.empty() && *end == '\0' && v > 0 && v < NSIG ? (int)v : -1;
}

// "kill [-SIGNAL] pid": only processes the board started for this device.
int sh_kill(ShellCall& c) {
  int sig = SIGTERM;
  size_t i = 1;
  if (i < c.args.size() && c.args[i][0] == '-') {
    if ((sig = signal_number(c.args[i].substr(1))) < 0) return refuse(c, "unknown signal");
    ++i;
  }
  if (i + 1 != c.args.size()) return refuse(c, "one pid expected");
  char* end;
  long pid = strtol(c.args[i].c_str(), &end, 10);
  if (*end != '\0' || pid <= 1 || pid > INT32_MAX) return refuse(c, "bad pid");
  if (board_kill((pid_t)pid, sig) != 0) return refuse(c, "not a process of this device");
  return 0;
}

int sh_sync(ShellCall&) {
  int fd = __real_open(board_root(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  int rc = syncfs(fd);
  __real_close(fd);
  return rc == 0 ? 0 : 1;
}

std::string state_path(const char* name) { return std::string(board_root()) + "/board/" + name; }

// Replaces the lines of a board state file for which drop() holds, then appends add.
int edit_state(const char* name, const std::function<bool(const std::string&)>& drop, const std::string& add) {
  int fd = board_state_lock(name);
  if (fd < 0) return 1;
  std::string text = board_read_text(state_path(name)), kept;
  for (size_t s = 0, e; s < text.size(); s = e + 1) {
    e = text.find('\n', s);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(s, e - s);
    if (!line.empty() && !drop(line)) kept += line + "\n";
  }
  kept += add;
  bool ok = ftruncate(fd, 0) == 0 && pwrite(fd, kept.data(), kept.size(), 0) == (ssize_t)kept.size();
  board_state_unlock(fd);
  return ok ? 0 : 1;
}

// "mount [-o opts] [-t type] device dir" and ntfs-3g: a line "device dir type opts" in
// <root>/board/mounts; "mount" alone prints the table.
int sh_mount(ShellCall& c) {
  std::string opts = "defaults", type = c.args[0] == "mount" ? "auto" : "ntfs-3g";
  std::vector<std::string> ops;
  for (size_t i = 1; i < c.args.size(); ++i) {
    if ((c.args[i] == "-o" || c.args[i] == "-t") && i + 1 < c.args.size()) {
      (c.args[i] == "-o" ? opts : type) = c.args[i + 1];
      ++i;
    } else if (c.args[i][0] == '-') {
      return refuse(c, "unknown option");
    } else {
      ops.push_back(c.args[i]);
    }
  }
  if (ops.empty() && c.args.size() == 1) {
    c.out += board_read_text(state_path("mounts"));
    return 0;
  }
  if (ops.size() != 2) return refuse(c, "device and folder expected");
  std::string dir = ops[1];
  return edit_state("mounts", [&](const std::string& l) { return l.find(" " + dir + " ") != std::string::npos; },
                    ops[0] + " " + dir + " " + type + " " + opts + "\n");
}

int sh_umount(ShellCall& c) {
  if (c.args.size() != 2) return refuse(c, "one folder expected");
  std::string what = c.args[1];
  return edit_state("mounts", [&](const std::string& l) {
    return l.compare(0, what.size() + 1, what + " ") == 0 || l.find(" " + what + " ") != std::string::npos;
  }, "");
}

std::string module_name(const std::string& word) {
  std::string n = word.substr(word.rfind('/') + 1);
  return n.size() > 3 && n.compare(n.size() - 3, 3, ".ko") == 0 ? n.substr(0, n.size() - 3) : n;
}

// insmod and rmmod: the loaded modules, one name per line in <root>/board/modules.
int sh_insmod(ShellCall& c) {
  if (c.args.size() < 2) return refuse(c, "module expected");
  std::string name = module_name(c.args[1]);
  return edit_state("modules", [&](const std::string& l) { return l == name; }, name + "\n");
}

int sh_rmmod(ShellCall& c) {
  if (c.args.size() < 2) return refuse(c, "module expected");
  std::string name = module_name(c.args[1]);
  return edit_state("modules", [&](const std::string& l) { return l == name || l == c.args[1]; }, "");
}

int sh_udevadm(ShellCall& c) {
  if (c.args.size() != 2 || c.args[1] != "trigger") return refuse(c, "only udevadm trigger");
  board_uevent_replay();  // present devices announce themselves again
  return 0;
}

void log_call(const std::string& line, int status, const ShellCall& c);

// Ends the simulated device: its processes, then the caller. The host is never touched.
int sh_poweroff(ShellCall& c) {
  if (c.args.size() != 1) return refuse(c, "no operands expected");
  edit_state("power", [](const std::string&) { return true; }, "off\n");
  log_call("poweroff", 0, c);
  board_proc_end_all();
  fflush(nullptr);
  _exit(0);
}

struct ShellCommand {
  const char* name;
  int (*run)(ShellCall&);
  bool redirects;  // whether "> file" is part of the command
};

constexpr ShellCommand conCommands[] = {
    {"sync", sh_sync, false},       {"rm", sh_rm, false},           {"echo", sh_echo, true},
    {"kill", sh_kill, false},       {"poweroff", sh_poweroff, false}, {"mount", sh_mount, false},
    {"umount", sh_umount, false},   {"ntfs-3g", sh_mount, false},   {"udevadm", sh_udevadm, false},
    {"insmod", sh_insmod, false},   {"rmmod", sh_rmmod, false},
};

void log_call(const std::string& line, int status, const ShellCall& c) {
  std::string text = "[" + std::to_string(status) + "] " + line + (c.note.empty() ? "" : " # " + c.note) + "\n";
  int fd = board_state_lock("shell.log");
  if (fd < 0) return;
  lseek(fd, 0, SEEK_END);
  if (write(fd, text.data(), text.size()) < 0) {
    // the log is for tests; a full disk only loses the line
  }
  board_state_unlock(fd);
}

int run_call(const char* line, ShellCall& c) {
  if (!split_line(line, c)) return refuse(c, "not a command of the device");
  std::string name = c.args[0];
  if (name == "/usr/bin/ntfs-3g" || name == "/bin/sync" || name == "/sbin/poweroff") name = name.substr(name.rfind('/') + 1);
  c.args[0] = name;
  for (const ShellCommand& cmd : conCommands) {
    if (name != cmd.name) continue;
    if (!c.redirect.empty() && !cmd.redirects) return refuse(c, "redirection");
    if (board_knob_has("shell", "fail", name.c_str())) {
      c.note = "failed by shell_fail";
      return 1;
    }
    return cmd.run(c);
  }
  return refuse(c, "not a command of the device");
}

// The statuses of the streams popen handed out, for pclose.
std::mutex g_popen_lock;
std::unordered_map<FILE*, int>& popen_status() {
  static std::unordered_map<FILE*, int> table;
  return table;
}

int shell_exec(const char* command, std::string& out) {
  if (!command || !*board_root()) return conRefused;  // no device: nothing to act on, nowhere to log
  ShellCall c;
  int status = run_call(command, c);
  log_call(command, status, c);
  out = std::move(c.out);
  return status;
}

}  // namespace

int board_shell_run(const char* command, char* output, size_t output_len) {
  std::string out;
  int status = shell_exec(command, out);
  if (output && output_len) {
    size_t n = std::min(out.size(), output_len - 1);
    memcpy(output, out.data(), n);
    output[n] = '\0';
  }
  return status;
}

extern "C" {

int __wrap_system(const char* command) {
  if (!command) return 1;  // a shell is available: the device's
  std::string out;
  int status = shell_exec(command, out);
  if (!out.empty()) {
    fwrite(out.data(), 1, out.size(), stdout);  // what the command prints reaches the caller's output
    fflush(stdout);
  }
  return (status & 0xff) << 8;
}

// The command runs at once; a reader gets its output, a writer's data is dropped (no device
// command reads its input).
FILE* __wrap_popen(const char* command, const char* mode) {
  if (!command || !mode || (mode[0] != 'r' && mode[0] != 'w')) {
    errno = EINVAL;
    return nullptr;
  }
  std::string text;
  int status = shell_exec(command, text);
  FILE* f;
  if (mode[0] == 'r') {
    // A memory file, not a pipe: the whole output is written before the caller reads.
    int fd = memfd_create("board-popen", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (write(fd, text.data(), text.size()) != (ssize_t)text.size() || lseek(fd, 0, SEEK_SET) != 0) {
      __real_close(fd);
      return nullptr;
    }
    f = fdopen(fd, "r");
    if (!f) __real_close(fd);
  } else {
    f = __real_fopen("/dev/null", "w");
  }
  if (f) {
    std::lock_guard<std::mutex> hold(g_popen_lock);
    popen_status()[f] = (status & 0xff) << 8;
  }
  return f;
}

int __wrap_pclose(FILE* f) {
  int status;
  {
    std::lock_guard<std::mutex> hold(g_popen_lock);
    auto it = popen_status().find(f);
    if (it == popen_status().end()) {
      errno = ECHILD;
      return -1;
    }
    status = it->second;
    popen_status().erase(it);
  }
  __real_fclose(f);
  return status;
}

}  // extern "C"
