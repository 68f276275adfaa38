// The consoles' actions of the hot-plug codes, their message check, the backlight and the USB
// gadget's launcher actions. Shell commands are constants run through the device's shell.
#include "soc_cui_hotplug.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soc_filebrws.h"
#include "soc_log.h"

// The hot-plug module works on this table through the pointer and size given in conConsole; it is
// outside the unnamed namespace because the header declares it extern.
SOC_CUI_Device_Table g_cui_device;

namespace {

constexpr const char* conBacklight = "/dev/bl";
constexpr unsigned long conBlOff = 0xF401, conBlOn = 0xF402, conBlBrightness = 0xF404;
// luns=5 equals SOC_CUI_HOTPLUG_LUNS, and ndda2 is the partition that is remounted as /nand2 after
// a host leaves. Change these together.
constexpr const char* conInsmod = "insmod /lib/modules/g_file_storage.ko luns=5 file=/dev/ndda2";
constexpr const char* conRmmod = "rmmod g_file_storage";
constexpr const char* conFsgState = "/sys/devices/platform/dwc_otg.0/fsg";

// Borrowed from the caller of the bind function, so the structure must outlive its use here. Null
// is allowed: each use checks it first.
const soc_cui_hotplug_hooks* g_hooks;
char g_last_message[SOC_HOTPLUG_RECV];

// Waits go through here so that a console can replace the clock with its own hook.
void pause_ms(unsigned ms) {
  if (g_hooks && g_hooks->sleep_ms) g_hooks->sleep_ms(ms);
  else usleep(ms * 1000);
}

void shell(const char* command) {
  // A failed command is only logged; the callers go on with their next step.
  if (system(command) != 0) SOC_WARN("%s failed \n", command);
}

// Asks the module for the state on each call, so a host that connects or leaves changes the next
// event's handling.
bool online() { return soc_hotplug_device_get_gadget_state() == SOC_HOTPLUG_GADGET_ONLINE; }

void set_drv_flag(int index, int flag) {
  soc_hotplug_device_set_drv_flag(index, flag);
  if (g_hooks && g_hooks->notify_browser) SOC_Common_UI_Device_Enable(index, flag);
}

// Marks the drive absent, then releases its storage unit if a host is using the gadget, and clears
// the block path last.
void removed(int index) {
  set_drv_flag(index, 0);
  if (online()) soc_hotplug_lun_release_device(index);
  soc_hotplug_device_set_block_path_reset(index);
}

// The flag is set at once, but the unit is attached only while a host is connected. The wait
// before attaching blocks the caller, 3 seconds for the host disk and SD card and none for SATA.
void added(int index, unsigned wait_ms) {
  set_drv_flag(index, 1);
  if (!online()) return;
  if (wait_ms) pause_ms(wait_ms);
  soc_hotplug_lun_attach_device(index);
}

void removed_host_disk(int) { removed(SOC_HOTPLUG_USB_HOST); }
// An OTG disk is never attached as a storage unit here, so its removal has no unit to release.
void removed_otg_disk(int) {
  set_drv_flag(SOC_HOTPLUG_USB_OTG, 0);
  soc_hotplug_device_set_block_path_reset(SOC_HOTPLUG_USB_OTG);
}
void removed_sd(int) { removed(SOC_HOTPLUG_SD); }
void added_host_disk(int) { added(SOC_HOTPLUG_USB_HOST, 3000); }
void added_otg_disk(int) { set_drv_flag(SOC_HOTPLUG_USB_OTG, 1); }
void added_sd(int) { added(SOC_HOTPLUG_SD, 3000); }
void added_sata(int) { added(SOC_HOTPLUG_SATA, 0); }

void host_connected(int) {
  // Brightness 100 and on, so that the screen is lit when the cable state changes.
  soc_backlight_set(2);
  soc_hotplug_device_set_gadget_state(SOC_HOTPLUG_GADGET_ONLINE);
  if (g_hooks && g_hooks->exit_ui) g_hooks->exit_ui();
}

// The host left: the removable units' files and in-use flags are cleared.
void host_gone(int) {
  soc_backlight_set(2);
  soc_hotplug_device_set_gadget_state(SOC_HOTPLUG_GADGET_OFFLINE);
  // Starts at 1, leaving unit 0 as it is: with five units, 1 to 4 are cleared.
  for (int lun = 1; lun < SOC_CUI_HOTPLUG_LUNS; ++lun) soc_hotplug_lun_clear(lun);
  if (!g_hooks) return;
  if (g_hooks->exit_cmd_name) printf("%s \n", g_hooks->exit_cmd_name);
  if (g_hooks->exit_cmd) g_hooks->exit_cmd();
}

// Indexed by event code, so the order must match the codes. Slot 0 is null because code 0 stands
// for no event.
constexpr void (*conActions[SOC_HOTPLUG_CODES])(int) = {
    nullptr,        removed_host_disk, removed_otg_disk, removed_sd,     added_host_disk,
    added_otg_disk, added_sd,          added_sata,       host_connected, host_gone,
};

// A device announced again while its last event was its arrival is first taken away.
struct Readded {
  int code;
  int entry;
  const char* shown;
};
constexpr Readded conReadded[] = {
    {ADD_SD_DEVICE1, SOC_HOTPLUG_SD, "disattach primary SD lun : %d\n"},
    {ADD_SATA_DEVICE1, SOC_HOTPLUG_SATA, "disattach primary SATA lun : %d\n"},
    {ADD_USB_OHCI_DEVICE1, SOC_HOTPLUG_USB_HOST, "disattach primary OHCI lun : %d\n"},
};

// Looks up the storage unit by the drive's block path, so the path is reset only at the end.
// Without a host or with an empty path, just the flag and the path are cleared.
void take_away(const Readded& r) {
  set_drv_flag(r.entry, 0);
  const char* block = soc_hotplug_device_get_block_path(r.entry);
  if (online() && *block) {
    const int lun = soc_hotplug_device_get_match_lunnum(block);
    // Unit 0 and numbers outside the table are left alone.
    if (lun > 0 && lun < SOC_CUI_HOTPLUG_LUNS) {
      printf(r.shown, lun);
      soc_hotplug_lun_clear(lun);
    }
  }
  soc_hotplug_device_set_block_path_reset(r.entry);
}

// conConsole is a compile-time constant and cannot hold the bound hook, so this function finds it
// at the time of the call.
void sleep_hook(unsigned ms) { pause_ms(ms); }

// Bit n stands for event code n; the two cable codes are set.
constexpr uint32_t conDirect = 1u << ONLINE_USB_DEVICE | 1u << OFFLINE_USB_DEVICE;
constexpr soc_hotplug_params conConsole = {
    SOC_CUI_HOTPLUG_PATH, SOC_CUI_HOTPLUG_LUNS, &g_cui_device, sizeof g_cui_device, soc_cui_hotplug_check, conDirect,
    conActions,           sleep_hook,
};

// Brightness travels as the ioctl argument itself, while the on and off requests get the address
// of a zero word.
int backlight_request(int fd, unsigned long request, uintptr_t value) {
  unsigned int zero = 0;
  return request == conBlBrightness ? ioctl(fd, request, value) : ioctl(fd, request, &zero);
}

void load_gadget() {
  printf("%s\n", conInsmod);
  shell(conInsmod);
}

// The host is served until it leaves: the table anew, the present devices announced, events
// drained a second apart until the cable's code 9.
void serve_host() {
  if (soc_hotplug_interrupt_process_init() <= 0) return;
  soc_hotplug_device_init();
  soc_hotplug_device_set_gadget_state(SOC_HOTPLUG_GADGET_ONLINE);
  soc_hotplug_interrupt_execute_trigger();
  while (true) {
    soc_hotplug_interrupt_event_process();
    // Tested before the pause, so the loop ends without another second's wait once the host has
    // gone.
    if (soc_hotplug_interrupt_get_EventValue() == OFFLINE_USB_DEVICE) break;
    pause_ms(1000);
  }
  soc_hotplug_device_set_gadget_state(SOC_HOTPLUG_GADGET_OFFLINE);
  soc_hotplug_interrupt_process_deinit();
  // The gadget was loaded on ndda2, so that partition is unmounted and mounted again after the
  // host has left.
  soc_cui_hotplug_syncprocess_nand(2);
}

void print_relaunch(int number) {
  printf("/nand1/launcher %d &\n", number);
  soc_hotplug_interrupt_set_EventValue(0);
}

}  // namespace

void soc_cui_hotplug_bind(const soc_cui_hotplug_hooks* hooks) {
  g_hooks = hooks;
  // Emptied so that the first message after binding is not taken for a repeat of one from before.
  g_last_message[0] = '\0';
  soc_hotplug_bind(&conConsole);
}

int soc_cui_hotplug_check(const char* message) {
  if (soc_hotplug_message_ignored(message)) return 0;
  const int last = soc_hotplug_interrupt_get_EventValue();
  // An empty string is found in any text, so the first test keeps the very first message from
  // counting as a repeat.
  if (g_last_message[0] && strstr(message, g_last_message)) {
    for (const Readded& r : conReadded)
      if (r.code == last) take_away(r);
  }
  if (!soc_hotplug_check_block_or_cable(message)) return 0;
  // Stored only after the message was accepted; ignored or unparsed ones leave the earlier text in
  // place.
  snprintf(g_last_message, sizeof g_last_message, "%s", message);
  return 1;
}

const char* soc_cui_hotplug_last_message() { return g_last_message; }

// The result tells only whether the device opened: an unknown mode prints a message and still
// gives 1.
int soc_backlight_set(int mode) {
  const int fd = open(conBacklight, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    printf("%s open failed\n", conBacklight);
    return -1;
  }
  switch (mode) {
    case 0: backlight_request(fd, conBlOff, 0); break;
    case 1: backlight_request(fd, conBlBrightness, 10); break;
    case 2:
      backlight_request(fd, conBlBrightness, 100);
      backlight_request(fd, conBlOn, 0);
      break;
    default: printf("Not support!!!\n"); break;
  }
  close(fd);
  return 1;
}

void soc_hotplug_interrupt_launcher_action_start_process() {
  load_gadget();
  printf("%s\nStart_READ  \n", __func__);
  // Gives the freshly loaded module two seconds before its state file is read.
  pause_ms(2000);
  char value = 0;
  const int fd = open(conFsgState, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (read(fd, &value, 1) != 1) value = 0;
    close(fd);
  }
  printf("value: 0x%x \n", static_cast<unsigned char>(value));
  // The state is the character '1', printed above as 0x31. A missing or empty file leaves 0, and
  // the function ends with the module still loaded.
  if (value != '1') return;
  printf("launcher_action_ONLINE_USB_DEVICE\n");
  serve_host();
}

void soc_hotplug_interrupt_launcher_action_process(int code) {
  if (code == ONLINE_USB_DEVICE) {
    printf("launcher_action_ONLINE_USB_DEVICE\n");
    load_gadget();
    serve_host();
  } else if (code == OFFLINE_USB_DEVICE) {
    printf("launcher_action_OFFLINE_USB_DEVICE\n");
    // The partition is remounted before the gadget module is unloaded.
    soc_cui_hotplug_syncprocess_nand(2);
    printf("%s\n", conRmmod);
    shell(conRmmod);
  }
}

void soc_hotplug_interrupt_exit_process(int number) { print_relaunch(number); }
void soc_hotplug_interrupt_launcher_exit_process(int number) { print_relaunch(number); }
void soc_hotplug_interrupt_display_buffer_reset() {}
void soc_hotplug_interrupt_display_image_reset() {}
void soc_hotplug_interrupt_display_detect_image() {}
void soc_hotplug_interrupt_display_image_write() {}

void soc_cui_hotplug_syncprocess_nand(int n) {
  // Limits the number that goes into the shell commands. For n = 2 they are "umount /nand2" and
  // "mount -o noatime,utf8 /dev/ndda2 /nand2"; the mount is tried even when the umount failed.
  if (n < 1 || n > 4) return;
  char command[64];
  shell("sync");
  printf("system(umount /nand%d)\n", n);
  snprintf(command, sizeof command, "umount /nand%d", n);
  shell(command);
  snprintf(command, sizeof command, "mount -o noatime,utf8 /dev/ndda%d /nand%d", n, n);
  shell(command);
}
