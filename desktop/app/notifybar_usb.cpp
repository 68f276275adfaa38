// USB mass storage: when a host connects the bar waits for the gadget, closes the other
// programs, shows the USB screen and exports /nand2 only once it is unmounted; when the host
// ejects or goes, the units are cleared before /nand2 is mounted again.
#include <fcntl.h>
#include <unistd.h>

#include "battery_detect.h"
#include "desktop.h"
#include "desktop_hotplug.h"
#include "notifybar.h"
#include "soc_log.h"

namespace {

constexpr const char* conGadgetDevice = "/dev/ums_fsg";
constexpr const char* conGadgetState = "/sys/devices/platform/dwc_otg.0/fsg";
constexpr int conCheckEvery = 3;
constexpr int conUsbPicture = 100, conUsbPictureW = 225, conUsbPictureH = 245;

bool g_exportPending;  // the screen is shown but /nand2 could not be unmounted yet

// Unmounts /nand2 and attaches the units; tried again each second until the unmount works.
void export_units() {
  if (soc_hotplug_nand2_unmount() != 0) {
    soc_log_error("umount /nand2 failed: not exported yet \n");
    g_exportPending = true;
    return;
  }
  g_exportPending = false;
  lun_usb_link();
}

void start_mass_storage() {
  SetSystemMetrics(SM_ZAR_USBMSC, 1);
  // Waits (bounded, serving sends) until the other programs' windows are gone.
  ExitOtherWindows(g_Desktop.desktop);
  g_Desktop.usb = UsbCreate(g_Desktop.desktop, g_Desktop.instance);
  export_units();
}

void close_screen() {
  if (!g_Desktop.usb) return;
  HWND usb = g_Desktop.usb;
  g_Desktop.usb = 0;
  DestroyWindow(usb);
}

// The end of mass storage: no unit stays exported, then /nand2 is the device's again.
void end_mass_storage() {
  g_exportPending = false;
  soc_hotplug_lun_clear_all();
  if (soc_hotplug_nand2_unmounted()) soc_hotplug_nand2_mount();
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRectAlpha(dc, &rc, 0);
  DrawBmpResource(dc, (rc.right - conUsbPictureW) / 2, (rc.bottom - conUsbPictureH) / 2, g_Desktop.instance,
                  conUsbPicture);
  EndPaint(hwnd, &ps);
}

}  // namespace

void NotifybarOnlineUSBDevice() {
  if (!g_Desktop.usb) g_NotifybarData.countdown = NOTIFYBAR_USB_WAIT_S;
}

void NotifybarOfflineUSBDevice() {
  if (!g_Desktop.usb) return;
  close_screen();
  SetSystemMetrics(SM_ZAR_USBMSC, 0);
}

int NotifybarCheckUsbDevice() {
  int fd = open(conGadgetState, O_RDONLY);
  if (fd < 0) {
    soc_log_error("can't open %s \n", conGadgetState);
    return 0;
  }
  char c = 0;
  ssize_t n = read(fd, &c, 1);
  close(fd);
  return n == 1 && c == '1' ? 1 : 0;
}

int NotifybarCheckUsbDeviceIsPopup() { return !lun_d_is_usb_link() && !lun_e_is_usb_link() ? 1 : 0; }

void NotifybarCheckMassStorage() {
  NotifybarData& d = g_NotifybarData;
  if (d.countdown > 0) {
    if (access(conGadgetDevice, F_OK) == 0) {
      if (!g_Desktop.usb) start_mass_storage();
      d.check = 0;
      d.countdown = 0;
    } else {
      --d.countdown;
    }
    return;
  }
  if (g_Desktop.usb) {
    if (g_exportPending) export_units();
    if (++d.check % conCheckEvery != 0) return;
    int in_use = NotifybarCheckUsbDevice();
    if (!in_use || (!g_exportPending && NotifybarCheckUsbDeviceIsPopup())) close_screen();
    if (!in_use) SetSystemMetrics(SM_ZAR_USBMSC, 0);
  } else if (GetSystemMetrics(SM_ZAR_USBMSC)) {
    if (++d.check % conCheckEvery == 0 && !NotifybarCheckUsbDevice()) SetSystemMetrics(SM_ZAR_USBMSC, 0);
  }
}

HWND UsbCreate(HWND desktop, HINSTANCE instance) {
  desktop_register_class(u"USB", UsbProc, instance);
  HWND usb = CreateWindowExW(0, u"USB", u"USB", 0x50800000, 0, 0, 800, 480, desktop, (HMENU)USB_ID, instance, nullptr);
  if (!usb) {
    soc_log_error("USB screen not created \n");
    return 0;
  }
  ShowWindow(usb, SW_SHOW);
  UpdateWindow(usb);
  return usb;
}

LRESULT UsbProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
      SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_SUSPEND);
      return 0;
    case WM_DESTROY:
      SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
      SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_RESTART);
      end_mass_storage();
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
