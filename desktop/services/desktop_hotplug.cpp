// The desktop's actions of the hot-plug codes and its mass-storage units.
#include "desktop_hotplug.h"

#include <cstring>

#include "soc_log.h"
#include "zarnof/zarnof.h"

DesktopDevice Device;

namespace {

constexpr WPARAM conArrived = 0x8000, conRemoved = 0x8004;
constexpr const char* conNandUnit = "/ndda2";

const desktop_notifybar_hooks* g_bar;

void bar_update() {
  if (g_bar && g_bar->need_update) g_bar->need_update();
}

void removed_host_disk(int) {
  soc_hotplug_device_set_drv_flag(SOC_HOTPLUG_USB_HOST, 0);
  soc_hotplug_lun_release_device(SOC_HOTPLUG_USB_HOST);
  soc_hotplug_device_set_block_path_reset(SOC_HOTPLUG_USB_HOST);
}

void removed_otg_disk(int) {
  SetSystemMetrics(SM_ZAR_USBDISK, 0);
  bar_update();
  soc_hotplug_device_set_drv_flag(SOC_HOTPLUG_USB_OTG, 0);
  soc_hotplug_lun_release_device(SOC_HOTPLUG_USB_OTG);
  soc_hotplug_device_set_block_path_reset(SOC_HOTPLUG_USB_OTG);
  BroadcastPostMessage(WM_DEVICECHANGE, conRemoved, SM_ZAR_USBDISK);
}

// The card's unit is freed whether or not a host is connected: it was taken at insertion.
void removed_sd(int) {
  soc_hotplug_device_set_drv_flag(SOC_HOTPLUG_SD, 0);
  SetSystemMetrics(SM_ZAR_SDCARD, 0);
  bar_update();
  soc_hotplug_lun_release_device(SOC_HOTPLUG_SD);
  soc_hotplug_device_set_block_path_reset(SOC_HOTPLUG_SD);
  BroadcastPostMessage(WM_DEVICECHANGE, conRemoved, SM_ZAR_SDCARD);
}

void added_host_disk(int) { soc_hotplug_device_set_drv_flag(SOC_HOTPLUG_USB_HOST, 1); }

void added_otg_disk(int) {
  SetSystemMetrics(SM_ZAR_USBDISK, 1);
  bar_update();
  soc_hotplug_device_set_drv_flag(SOC_HOTPLUG_USB_OTG, 1);
  BroadcastPostMessage(WM_DEVICECHANGE, conArrived, SM_ZAR_USBDISK);
}

// The card is attached at once, host or not, so it is ready when mass storage starts; the
// attach is written twice, a second apart, as the gadget may not take the first.
void added_sd(int) {
  SetSystemMetrics(SM_ZAR_SDCARD, 1);
  bar_update();
  soc_hotplug_device_set_drv_flag(SOC_HOTPLUG_SD, 1);
  int lun = soc_hotplug_device_get_match_lunnum(soc_hotplug_device_get_block_path(SOC_HOTPLUG_SD));
  if (lun >= soc_hotplug_bound()->lun_count) {  // the card holds no unit yet
    Sleep(1000);
    lun = soc_hotplug_lun_attach_device(SOC_HOTPLUG_SD);
  }
  if (lun > 0) {
    Sleep(1000);
    soc_hotplug_lun_attach(lun);
  }
  BroadcastPostMessage(WM_DEVICECHANGE, conArrived, SM_ZAR_SDCARD);
}

void added_sata(int) {
  soc_hotplug_device_set_drv_flag(SOC_HOTPLUG_SATA, 1);
  if (soc_hotplug_device_get_gadget_state() == SOC_HOTPLUG_GADGET_ONLINE) soc_hotplug_lun_attach_device(SOC_HOTPLUG_SATA);
}

void online(int) {
  soc_hotplug_device_set_gadget_state(SOC_HOTPLUG_GADGET_ONLINE);
  if (g_bar && g_bar->online) g_bar->online();
}

// The host is gone: no unit stays attached for the next one.
void offline(int) {
  soc_hotplug_device_set_gadget_state(SOC_HOTPLUG_GADGET_OFFLINE);
  soc_hotplug_lun_clear_all();
  if (g_bar && g_bar->offline) g_bar->offline();
}

constexpr void (*conActions[SOC_HOTPLUG_CODES])(int) = {
    nullptr,        removed_host_disk, removed_otg_disk, removed_sd, added_host_disk,
    added_otg_disk, added_sd,          added_sata,       online,     offline,
};

void device_sleep(unsigned ms) { Sleep(ms); }

constexpr soc_hotplug_params conDesktop = {
    128, 3, &Device, sizeof Device, soc_hotplug_check_desktop, SOC_HOTPLUG_DESKTOP_DIRECT, conActions, device_sleep,
};

int unit_linked(int lun) {
  int state = soc_hotplug_lun_file_state(lun);
  if (state < 0) soc_log_error("can't open /sys/devices/platform/dwc_otg.0/gadget/gadget-lun%d/file \n", lun);
  return state != 0;
}

}  // namespace

void desktop_hotplug_set_notifybar(const desktop_notifybar_hooks* hooks) { g_bar = hooks; }

void desktop_hotplug_bind() { soc_hotplug_bind(&conDesktop); }

int lun_d_is_usb_link() { return unit_linked(0); }

int lun_e_is_usb_link() { return GetSystemMetrics(SM_ZAR_SDCARD) == 0 ? 0 : unit_linked(1); }

void lun_usb_link() {
  if (soc_hotplug_lun_file_state(0) == 0) {
    if (soc_hotplug_nand2_unmounted()) {
      soc_hotplug_device_set_lun_attachpath(0, conNandUnit);
      soc_hotplug_lun_attach(0);
    } else {
      soc_log_info("/nand2 still mounted: not exported \n");
    }
  }
  if (GetSystemMetrics(SM_ZAR_SDCARD) && soc_hotplug_lun_file_state(1) == 0 &&
      *soc_hotplug_device_get_block_path(SOC_HOTPLUG_SD)) {
    const char* block = soc_hotplug_device_get_block_path(SOC_HOTPLUG_SD);
    soc_hotplug_device_set_lun_attachpath(1, strrchr(block, '/'));
    soc_hotplug_lun_attach(1);
  }
}
