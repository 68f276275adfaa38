// The desktop's hot-plug listener and mass-storage units: the hot-plug module bound with the
// desktop's table (1080 bytes: five entries and three units of 128-byte paths) and actions,
// which set the media metrics, broadcast WM_DEVICECHANGE and tell the status bar.
#pragma once

#include "soc_hotplug.h"

using DesktopDevice = soc_hotplug_device_table<128, 3>;
static_assert(sizeof(DesktopDevice) == 1080);
extern DesktopDevice Device;

// What the status bar does for the module: repaint, a host connected, the host gone.
struct desktop_notifybar_hooks {
  void (*need_update)();
  void (*online)();
  void (*offline)();
};
// The bar's hooks (null: none, as without a bar).
void desktop_hotplug_set_notifybar(const desktop_notifybar_hooks* hooks);
// Binds the module to the desktop's table and actions; the bar's creation calls it first.
void desktop_hotplug_bind();

// 1 when LUN 0's unit file is not empty (or cannot be read).
int lun_d_is_usb_link();
// 0 without an SD card (metric 94), else 1 when LUN 1's unit file is not empty (or unreadable).
int lun_e_is_usb_link();
// Attaches the units when mass storage starts: LUN 0 the NAND user partition, only after
// "umount /nand2" succeeded (soc_hotplug_nand2_unmount); LUN 1 a present SD card.
void lun_usb_link();
