// vuzuza: the platform's top process, the stand-in for the device's own. It holds what no
// program owns, starts the program it is given, reaps the children it started, acts out the
// timing tasks (automatic power-off, backlight-off), and when the device powers off (or it is
// told to stop) ends every process of the device and itself.
// Its exit status is 0; the reason of a power-off is in <root>/board/zarnof.power.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

constexpr UINT_PTR conReapTimer = 1;
std::atomic<bool> g_stop{false};
HWND g_top = 0;

void on_signal(int) { g_stop = true; }

LRESULT top_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      zar_timing_tick();
      if (g_stop) PostQuitMessage(0);
      return 0;
    case WM_CLOSE:  // nobody closes the top process
    case WM_ENDSESSION:
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Ends the device's other processes: a polite SIGTERM, then SIGKILL for what is left. The
// board signals only processes the device started.
void end_device() {
  for (int sig : {SIGTERM, SIGKILL}) {
    DWORD pids[128];
    int n = zar_device_pids(pids, 128);
    if (n == 0) break;
    for (int i = 0; i < n; ++i) board_kill((pid_t)pids[i], sig);
    for (int i = 0; i < 20 && zar_device_pids(pids, 128) > 0; ++i) {
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      usleep(50000);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!*board_root()) {
    fprintf(stderr, "vuzuza: no device root (%s)\n", BOARD_ROOT_ENV);
    return 1;
  }
  if (!sysUserSessionLocalInit("vuzuza")) {
    fprintf(stderr, "vuzuza: no session\n");
    return 1;
  }
  signal(SIGTERM, on_signal);
  signal(SIGINT, on_signal);
  WNDCLASSW wc{};
  wc.lpfnWndProc = top_proc;
  wc.lpszClassName = u"vuzuza";
  RegisterClassW(&wc);
  g_top = CreateWindowExW(0, u"vuzuza", u"vuzuza", 0, 0, 0, 0, 0, 0, 0, GetInstanceHandle(), nullptr);
  SetTimer(g_top, conReapTimer, 200, nullptr);
  if (argc > 1) {
    std::string cmd;
    for (int i = 1; i < argc; ++i) cmd += (i > 1 ? " " : "") + std::string(argv[i]);
    UINT r = WinExec(cmd.c_str(), 1);
    if (r < 32) fprintf(stderr, "vuzuza: cannot start %s (%u)\n", cmd.c_str(), r);
    else printf("vuzuza: started %s (pid %u)\n", cmd.c_str(), r - 32);
    fflush(stdout);
  }
  MSG m;
  while (GetMessageW(&m, 0, 0, 0) > 0) DispatchMessageW(&m);
  end_device();
  sysUserSessionLocalClose(0);
  return 0;
}
