// Starting and raising programs, the focus hold after a launch, the calibration shortcut.
#include <cstring>

#include "desktop.h"
#include "soc_log.h"

// Starts programs or raises running ones, and keeps in g_Desktop the launch time that delays focus
// and the count behind the calibration shortcut. RunProgram records no launch itself; the hold
// begins when desktop_launched is called.
DesktopState g_Desktop;

namespace {

constexpr int conShortcutPresses = 5;
constexpr DWORD conShortcutMs = 5000;

}  // namespace

UINT RunProgram(const char* path) {
  if (DWORD pid = FindProcess(path)) return BringProcessWindowToTop(pid);
  UINT r = WinExec(path, 1);
  if (r < 32) soc_log_error("WinExec %s failed (%u) \n", path, r);
  return r;
}

UINT RunItemProgram(int index) {
  if (index < 0 || index >= DESKTOP_ITEMS || !conDesktopItems[index].path[0]) return 0;
  return RunProgram(conDesktopItems[index].path);
}

bool desktop_focus_allowed() {
  // Unsigned subtraction stays right when the tick counter wraps.
  return g_Desktop.launch_tick == 0 || GetTickCount() - g_Desktop.launch_tick > DESKTOP_FOCUS_HOLD_MS;
}

void desktop_launched() {
  g_Desktop.launch_tick = GetTickCount();
  if (g_Desktop.launch_tick == 0) g_Desktop.launch_tick = 1;  // 0 stands for "none yet"
  // A full count makes desktop_home_key return early, so a launch switches the shortcut off.
  g_Desktop.home_count = conShortcutPresses;
}

void desktop_home_key() {
  if (g_Desktop.home_count >= conShortcutPresses) return;
  if (g_Desktop.home_count == 0) g_Desktop.home_tick = GetTickCount();
  // Five presses 1300 ms apart span 5200 ms and start nothing; the count then stays full.
  if (++g_Desktop.home_count == conShortcutPresses && GetTickCount() - g_Desktop.home_tick < conShortcutMs)
    WinExec(DESKTOP_TOUCHCAL, 1);
}

int desktop_step(int cur, int count, int dir) {
  if (cur < 0) return dir > 0 ? 0 : count - 1;
  // Adding count avoids a negative remainder: back from 0 of 7 gives (0 - 1 + 7) % 7 = 6.
  return (cur + dir + count) % count;
}

int desktop_key_direction(WPARAM key) {
  switch (key) {
    case 34: case 40: case 180: case 182: return 1;
    case 37: case 38: case 179: case 181: return -1;
    default: return 0;
  }
}
