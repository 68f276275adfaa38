// The desktop's start and its window: the themes first, then its own messages.
#include <csignal>

#include "desktop.h"
#include "desktop_hotplug.h"
#include "notifybar.h"
#include "soc_log.h"

namespace {

// Brings the desktop up and runs its message loop. WinMain fills g_Desktop, creates the main
// window and its status bar, then dispatches messages until the quit message. WndProc offers each
// message to the two themes in turn and handles it itself only when neither claims it.
constexpr UINT conNotice = 14;
constexpr UINT conNoticeType = 0x200000;
constexpr UINT conPowerQuery = 0x218;

void show_notice() {
  if (g_Desktop.box_busy) return;
  // MessageBoxW pumps messages while open, so a second WM_QUERYENDSESSION can arrive here; the
  // flag keeps it from stacking another box.
  g_Desktop.box_busy = 1;
  char16_t text[256] = {};
  LoadStringW(g_Desktop.instance, conNotice, text, 256);
  MessageBoxW(0, text, u"", conNoticeType);
  g_Desktop.box_busy = 0;
}

}  // namespace

LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  LRESULT r = DefaultTheme_WndProc(hwnd, msg, wParam, lParam, &handled);
  if (handled) return r;
  r = HomeTheme_WndProc(hwnd, msg, wParam, lParam, &handled);
  if (handled) return r;
  switch (msg) {
    case WM_CREATE:
    case WM_KEYDOWN:
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_QUERYENDSESSION:
      show_notice();
      break;
    case WM_KEYUP:
      if (wParam == 36) desktop_home_key();
      return 0;
    case conPowerQuery:
      GetSystemPowerState();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int WinMain(HINSTANCE instance, HINSTANCE, char*, int) {
  soc_log_info("Enter\n");
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_SUSPEND);
  // With SIGCHLD ignored, exited child programs are reaped by the kernel and leave no zombies.
  signal(SIGCHLD, SIG_IGN);
  desktop_hotplug_bind();
  mount_point_check();

  desktop_register_class(u"Desktop", WndProc, instance);
  // CreateWindowExW delivers WM_CREATE before it returns, so the table, count and instance must be
  // in place first.
  g_Desktop = {};
  g_Desktop.count = DESKTOP_ITEMS;
  g_Desktop.items = conDesktopItems;
  g_Desktop.instance = instance;

  HWND desktop = CreateWindowExW(0, u"Desktop", u"Desktop", 0xCF0000, 0, 0, 800, 480, 0, 0, instance, nullptr);
  if (!desktop) {
    soc_log_error("Desktop not created \n");
    return 1;
  }
  g_Desktop.desktop = desktop;
  g_Desktop.notifybar = NotifybarCreate(desktop, instance);
  if (!TouchscreenIsCalibrated()) WinExec(DESKTOP_TOUCHCAL, 1);
  ShowWindow(desktop, SW_SHOW);
  UpdateWindow(desktop);
  SetTimingtaskStaus(ZAR_TASK_2, ZAR_TASK_RESTART);
  // Ends the suspension set at the start of WinMain, once the window is on screen.
  SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_RESTART);

  MSG m;
  while (GetMessageW(&m, 0, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return (int)m.wParam;
}
