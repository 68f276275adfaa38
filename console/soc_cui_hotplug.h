// The consoles' hot-plug handler: the hot-plug module (common/hotplug) bound with five
// mass-storage units and the consoles' own actions. It drives the backlight itself, ends the
// console when a host connects, and carries the USB gadget's launcher actions. Each console
// (video, picture, recorder) gives its own exit calls.
#pragma once

#include "soc_hotplug.h"

inline constexpr size_t SOC_CUI_HOTPLUG_PATH = 1024;
inline constexpr int SOC_CUI_HOTPLUG_LUNS = 5;
using SOC_CUI_Device_Table = soc_hotplug_device_table<SOC_CUI_HOTPLUG_PATH, SOC_CUI_HOTPLUG_LUNS>;
static_assert(sizeof(SOC_CUI_Device_Table) == 5 * (1024 + 8) + 5 * (1024 + 4) + 4);

struct soc_cui_hotplug_hooks {
  void (*exit_ui)();              // code 8: end the console's interface
  const char* exit_cmd_name;      // code 9: printed, then
  void (*exit_cmd)();             //   the exit command sent
  bool notify_browser;            // a driver flag also enables the file browser's device
  void (*sleep_ms)(unsigned ms);  // the handler's waits; null sleeps on the host clock
};

extern SOC_CUI_Device_Table g_cui_device;

// Binds the module with the console's table and actions (zeroes the table).
void soc_cui_hotplug_bind(const soc_cui_hotplug_hooks* hooks);
// The consoles' message check: system devices ignored, every block event parsed; a device
// announced again (the message holds the last accepted one) is first taken away.
int soc_cui_hotplug_check(const char* message);
const char* soc_cui_hotplug_last_message();

// 1, or -1 when "/dev/bl" cannot be opened: 0 off, 1 brightness 10, 2 brightness 100 and on.
int soc_backlight_set(int mode);

// The USB gadget: load it and serve a connected host until it leaves.
void soc_hotplug_interrupt_launcher_action_start_process();
void soc_hotplug_interrupt_launcher_action_process(int code);
// Prints the sample launcher's restart line (never run) and clears the event code.
void soc_hotplug_interrupt_exit_process(int number);
void soc_hotplug_interrupt_launcher_exit_process(int number);
void soc_hotplug_interrupt_display_buffer_reset();
void soc_hotplug_interrupt_display_image_reset();
void soc_hotplug_interrupt_display_detect_image();
void soc_hotplug_interrupt_display_image_write();
// "sync", then umount and mount of "/nand<n>" (1-4) with "noatime,utf8"; no NTFS fallback.
void soc_cui_hotplug_syncprocess_nand(int n);
