// The status bar: its window, the heartbeat, the device checks and its painting, and the
// messages other programs send it.
#include "notifybar.h"

#include <unistd.h>

#include "battery_detect.h"
#include "desktop.h"
#include "desktop_hotplug.h"
#include "soc_log.h"

// Runs the status bar from a timer and keeps its state in g_NotifybarData. A tick handles hot-plug
// events, then battery, key lock and mass storage; a change sets the repaint flag, which the same
// tick turns into a paint if the bar can be seen. Painting lets a background window of another
// process draw first, then puts the battery and icons on top.
NotifybarData g_NotifybarData;

namespace {

constexpr int conBatteryPicture = 81, conLockPicture = 94, conDiskPicture = 95, conCardPicture = 96;
constexpr int conIconX = 39, conIconStep = 18, conIconSize = 16;

constexpr desktop_notifybar_hooks conHooks = {EnableNotifbybarNeedUpdate, NotifybarOnlineUSBDevice,
                                               NotifybarOfflineUSBDevice};

void on_create(HWND hwnd) {
  SetSystemMetrics(SM_ZAR_SDCARD, access("/mnt/SD", F_OK) == 0 ? 1 : 0);
  SetSystemMetrics(SM_ZAR_USBDISK, access("/mnt/OTG", F_OK) == 0 ? 1 : 0);
  desktop_hotplug_bind();
  // Installed before the trigger below, so an event it raises can already reach the bar.
  desktop_hotplug_set_notifybar(&conHooks);
  if (soc_hotplug_interrupt_process_init()) soc_hotplug_interrupt_execute_trigger();
  BatteryDetectInit();
  SetTimer(hwnd, NOTIFYBAR_TIMER, NOTIFYBAR_PERIOD_MS, nullptr);
}

void on_destroy(HWND hwnd) {
  KillTimer(hwnd, NOTIFYBAR_TIMER);
  BatteryDetectDeinit();
  soc_hotplug_interrupt_process_deinit();
  desktop_hotplug_set_notifybar(nullptr);
}

// What the bar shows has changed: true when it must repaint.
bool NotifybarCheckDevice() {
  NotifybarData& d = g_NotifybarData;
  bool changed = false;
  int level = BatteryDetectGetLevel();
  if (level != d.level) {
    d.level = level;
    changed = true;
  }
  int locked = IsKeyboardLocked() ? 1 : 0;
  if ((d.icons & 1) != locked) {
    // Bit 0 differs from the lock state here, so flipping it makes them equal and leaves the other
    // bits alone.
    d.icons ^= 1;
    changed = true;
  }
  NotifybarCheckMassStorage();
  return changed;
}

void on_timer(HWND hwnd) {
  soc_hotplug_interrupt_event_process();
  BatteryDetectTimerProc();
  if (NotifybarCheckDevice()) g_NotifybarData.repaint = 1;
  // The flag stays set while the bar is hidden, so the change is painted at the first tick after
  // it shows again.
  if (g_NotifybarData.repaint && zarglGetLayerVisible(GetWindowLayer(hwnd)) && IsWindowVisible(hwnd)) {
    g_NotifybarData.repaint = 0;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
}

// The background window paints first, within a bounded wait: a window gone, or one that does
// not answer in time, is dropped and the bar draws its own (transparent) background.
void paint_background(HWND hwnd) {
  HWND bk = g_NotifybarData.background;
  if (!bk) return;
  DWORD_PTR result = 0;
  // A hung window costs one wait of at most NOTIFYBAR_BKPAINT_MS: dropping it spares later paints
  // the same delay.
  if (!IsWindow(bk) ||
      !SendMessageTimeoutW(bk, WM_NOTIFYBKPAINT, hwnd, 0, SMTO_ABORTIFHUNG, NOTIFYBAR_BKPAINT_MS, &result)) {
    soc_log_error("background window %u does not paint: dropped \n", (unsigned)bk);
    g_NotifybarData.background = 0;
  }
}

void on_paint(HWND hwnd) {
  paint_background(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (!g_NotifybarData.background) FillRectAlpha(dc, &rc, 0);
  HINSTANCE inst = g_Desktop.instance;
  // Level -1 draws nothing; level 2 draws picture 83.
  if (g_NotifybarData.level >= 0) DrawBmpResource(dc, 4, 2, inst, conBatteryPicture + g_NotifybarData.level);
  int x = conIconX, y = (rc.bottom - conIconSize) / 2;
  auto icon = [&](bool shown, int picture) {
    if (!shown) return;
    DrawBmpResource(dc, x, y, inst, picture);
    // Only shown icons take a place: with card and disk present the lock sits at 39 + 2 * 18 = 75,
    // without the card at 57.
    x += conIconStep;
  };
  icon(GetSystemMetrics(SM_ZAR_SDCARD) != 0, conCardPicture);
  icon(GetSystemMetrics(SM_ZAR_USBDISK) != 0, conDiskPicture);
  icon((g_NotifybarData.icons & 1) != 0, conLockPicture);
  EndPaint(hwnd, &ps);
}

// Only no background or a live window of another program may paint the bar.
LRESULT on_background(HWND hwnd, WPARAM wParam) {
  HWND before = g_NotifybarData.background;
  HWND w = (HWND)wParam;
  DWORD pid = 0;
  // The cast back catches a value too wide for HWND, which would otherwise be cut to some other
  // handle. Zero skips the window tests and clears the background.
  if (wParam != (WPARAM)w || (w && (!IsWindow(w) || !GetWindowThreadProcessId(w, &pid) || pid == (DWORD)getpid()))) {
    soc_log_error("WM_NOTIFYBKWND %lu refused \n", (unsigned long)wParam);
    return (LRESULT)before;
  }
  g_NotifybarData.background = w;
  InvalidateRect(hwnd, nullptr, FALSE);
  return (LRESULT)before;
}

}  // namespace

HWND NotifybarCreate(HWND desktop, HINSTANCE instance) {
  desktop_register_class(u"Notifybar", NotifybarProc, instance);
  g_NotifybarData = {};
  // Keeps the battery picture off until a level is known; zero would draw picture 81.
  g_NotifybarData.level = -1;
  HWND bar = CreateWindowExW(WS_EX_TOPMOST, u"Notifybar", u"Notifybar", 0x50800000, 0, 0, 92, 24, desktop,
                             (HMENU)NOTIFYBAR_ID, instance, nullptr);
  if (!bar) {
    soc_log_error("Notifybar not created \n");
    return 0;
  }
  SetWindowLayer(bar, 1);
  // One try left: the first tick looks for the mass-storage device once, even if no hook announced
  // a host.
  g_NotifybarData.countdown = 1;
  return bar;
}

LRESULT NotifybarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      on_create(hwnd);
      return 0;
    case WM_DESTROY:
      on_destroy(hwnd);
      return 0;
    case WM_PAINT:
      on_paint(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == NOTIFYBAR_TIMER) on_timer(hwnd);
      return 0;
    case WM_NOTIFYBKWND:
      return on_background(hwnd, wParam);
    case WM_GETBATTERYVOLTAGE:
      return BatteryDetectGetVoltage();
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Only marks the bar; the paint comes with a tick, so several calls in between end in one repaint.
void EnableNotifbybarNeedUpdate() { g_NotifybarData.repaint = 1; }
