// Starting, finding and closing programs, and powering the simulated device down.
#include "zarnof/zarnof_process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "zarnof/zarnof_device.h"
#include "zarnof/zarnof_system.h"
#include "zarnof_text.h"
#include "zarnof_win.h"

namespace {

constexpr const char* conSpared[] = {"desktop", "vuzuza"};  // never closed by ExitOther*
constexpr int conCloseWaitMs = 3000;
constexpr int conExitWaitMs = 3000;  // then the closed programs still running are killed

const char* base_name(const char* path) {
  const char* s = strrchr(path, '/');
  return s ? s + 1 : path;
}

// Under the lock: whether the process runs one of the programs every ExitOther* call spares.
bool spared_program(ZarState* s, pid_t pid) {
  ZarProcEntry* p = zar_proc_find(s, pid);
  if (!p) return false;
  for (const char* name : conSpared)
    if (strcmp(base_name(p->path), name) == 0) return true;
  return false;
}

struct ClosedProcess {
  pid_t pid;
  uint64_t start;
};

// Waits, serving sends, until the closed processes have ended (a program may still save its
// options after its window went); the ones left when the bounded wait ends are killed.
void wait_ended(const std::vector<ClosedProcess>& closed) {
  auto running = [&] {
    std::vector<pid_t> left;
    for (const ClosedProcess& p : closed)
      if (zar_proc_alive(p.pid, p.start)) left.push_back(p.pid);
    return left;
  };
  for (int waited = 0; waited < conExitWaitMs && !running().empty(); waited += 10) zar_pump(10);
  for (pid_t pid : running()) {
    zar_error("ExitOtherProcessWindows", __LINE__, "process %d did not end: killed \n", (int)pid);
    board_kill(pid, SIGKILL);
  }
}

// Posts WM_CLOSE to the top-level windows of the chosen processes and waits, serving sends,
// until they are gone or the bounded wait ends; with wait_exit, then until those processes have
// ended. TRUE when there was a window to close.
template <class Pred>
BOOL close_windows(Pred chosen, bool wait_exit = false) {
  std::vector<HWND> targets, others;
  std::vector<ClosedProcess> closed;
  {
    ZarLock s;
    if (!s) return FALSE;
    zar_reclaim_dead(s.get());
    for (auto& w : s->wins) {
      if (!w.hwnd || w.parent || !chosen(s.get(), w.pid)) continue;
      targets.push_back(w.hwnd);
      if (w.pid == getpid()) continue;  // its own close comes after this call
      others.push_back(w.hwnd);
      bool listed = false;
      for (const ClosedProcess& p : closed) listed = listed || p.pid == w.pid;
      if (!listed) closed.push_back({w.pid, zar_proc_start(w.pid)});
    }
  }
  for (HWND h : targets) zar_post(h, WM_CLOSE, 0, 0, 0, 0);
  for (int waited = 0; !others.empty() && waited < conCloseWaitMs; waited += 10) {
    bool left = false;
    {
      ZarLock s;
      if (!s) break;
      zar_reclaim_dead(s.get());
      for (HWND h : others)
        if (zar_win_find(s.get(), h)) left = true;
    }
    if (!left) break;
    zar_pump(10);
  }
  if (wait_exit) wait_ended(closed);
  return targets.empty() ? FALSE : TRUE;
}

}  // namespace

UINT WinExec(LPCSTR cmdline, UINT) {
  if (!cmdline) return 2;
  if (zar_knob("winexec_fail", 0)) {
    zar_error("WinExec", __LINE__, "refused by the knob: %s \n", cmdline);
    return 0;
  }
  // Words on blanks: the program's path, then its arguments; no shell sees the line.
  std::vector<std::string> words;
  for (const char* p = cmdline; *p;) {
    while (*p == ' ') ++p;
    const char* e = p;
    while (*e && *e != ' ') ++e;
    if (e > p) words.emplace_back(p, e);
    p = e;
  }
  if (words.empty()) return 2;
  char actual[ZAR_PATH_LEN];
  if (!zar_path_actual(words[0].c_str(), actual, sizeof actual)) {
    zar_error("WinExec", __LINE__, "%s is outside the device \n", words[0].c_str());
    return 2;
  }
  words[0] = actual;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The board starts it as this process's child and records it as a process of the device.
  pid_t pid = board_spawn(actual, argv.data());
  if (pid < 0) return errno == ENOENT || errno == EACCES ? 2 : 0;
  {
    ZarLock s;
    if (s) {
      int free_slot = -1;
      for (int i = 0; i < ZAR_MAX_PROCS; ++i)
        if (!s->spawned_pid[i] || !zar_proc_alive(s->spawned_pid[i], s->spawned_start[i])) free_slot = i;
      if (free_slot >= 0) {
        s->spawned_pid[free_slot] = pid;
        s->spawned_start[free_slot] = zar_proc_start(pid);
      }
    }
  }
  return (UINT)pid + 32;
}

DWORD FindProcess(LPCSTR path) {
  if (!path || !*path) return 0;
  char actual[ZAR_PATH_LEN];
  bool full = strchr(path, '/') || strchr(path, '\\') || strchr(path, ':');
  if (full && !zar_path_actual(path, actual, sizeof actual)) return 0;
  ZarLock s;
  if (!s) return 0;
  zar_reclaim_dead(s.get());
  for (auto& p : s->procs) {
    if (!p.pid) continue;
    if (full ? strcmp(p.path, actual) == 0 : strcmp(base_name(p.path), path) == 0) return (DWORD)p.pid;
  }
  return 0;
}

BOOL BringProcessWindowToTop(DWORD pid) {
  HWND top = 0;
  {
    ZarLock s;
    if (!s) return FALSE;
    ZarProcEntry* p = zar_proc_find(s.get(), (pid_t)pid);
    if (p && zar_win_find(s.get(), p->last_top)) top = p->last_top;
    uint64_t best = 0;
    if (!top)
      for (auto& w : s->wins)
        if (w.hwnd && !w.parent && w.pid == (int32_t)pid && w.zseq >= best) {
          top = w.hwnd;
          best = w.zseq;
        }
  }
  if (!top || !SetForegroundWindow(top)) return FALSE;
  ShowWindow(top, SW_SHOW);
  return InvalidateRect(top, nullptr, TRUE);
}

BOOL DestroyProcessWindow(DWORD pid) {
  if (!pid) return FALSE;
  return close_windows([pid](ZarState*, int32_t owner) { return owner == (int32_t)pid; });
}

BOOL ExitOtherProcessWindowsEx(int count, const DWORD* spared) {
  pid_t me = getpid();
  std::vector<DWORD> keep(spared, spared + (spared && count > 0 ? count : 0));
  return close_windows([&](ZarState* s, int32_t owner) {
    if (owner == me || spared_program(s, owner)) return false;
    for (DWORD k : keep)
      if ((int32_t)k == owner) return false;
    return true;
  }, true);
}

BOOL ExitOtherProcessWindows() { return ExitOtherProcessWindowsEx(0, nullptr); }

BOOL ExitOtherWindows(HWND hwnd) {
  DWORD keep[2] = {0, (DWORD)getpid()};
  GetWindowThreadProcessId(hwnd, &keep[0]);
  return ExitOtherProcessWindowsEx(2, keep);
}

int zar_device_pids(DWORD* out, int max) {
  ZarLock s;
  if (!s) return 0;
  int n = 0;
  pid_t me = getpid();
  auto add = [&](pid_t pid) {
    if (pid == me || n >= max) return;
    for (int i = 0; i < n; ++i)
      if (out[i] == (DWORD)pid) return;
    out[n++] = (DWORD)pid;
  };
  for (int i = 0; i < ZAR_MAX_PROCS; ++i)
    if (s->spawned_pid[i] && zar_proc_alive(s->spawned_pid[i], s->spawned_start[i])) add(s->spawned_pid[i]);
  for (auto& p : s->procs)
    if (p.pid && zar_proc_alive(p.pid, p.start)) add(p.pid);
  return n;
}

BOOL ExitWindowsEx(UINT flags, DWORD) {
  const char* why = flags == EWX_ZAR_POWEROFF ? "poweroff" : flags == EWX_ZAR_UPDATE ? "reboot update" : nullptr;
  if (!why) return FALSE;
  if (!zar_state()) return FALSE;
  // Every main window hears the end of the session first.
  for (HWND h : zar_top_windows()) SendMessageW(h, WM_ENDSESSION, TRUE, 0);
  char path[512];
  if (zar_root_file("board/zarnof.power", path, sizeof path) == 0) {
    if (FILE* f = fopen(path, "w")) {
      fprintf(f, "%s\n", why);
      fclose(f);
    }
  }
  {
    ZarLock s;
    if (s) __atomic_store_n(&s->power, flags, __ATOMIC_RELEASE);
  }
  zar_wake_all();
  return TRUE;
}
