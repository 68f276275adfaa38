// The hot-plug module: the kernel's device events (uevents on a netlink socket) turned into
// event codes, a table of the block devices seen, and the logical units (LUNs) of the USB
// mass-storage gadget. One module for every program that listens: a program binds it with its
// parameters (table sizes, path length, message check, the action of each code) before init.
//
// Outside input is taken with care: only datagrams from the kernel (port id 0) are read, at
// most 127 bytes and terminated; a block device's path holding "..", "//" or a name outside
// [A-Za-z0-9], or one whose "/sys" form plus "/uevent" does not fit the path field, is ignored
// with a message; LUN files are written directly, never through a shell command.
#pragma once

#include <cstddef>
#include <cstdint>

enum soc_hotplug_code : int {
  REMOVE_USB_OHCI_DEVICE1 = 1,
  REMOVE_USB_OTG_DEVICE1 = 2,
  REMOVE_SD_DEVICE1 = 3,
  ADD_USB_OHCI_DEVICE1 = 4,
  ADD_USB_OTG_DEVICE1 = 5,
  ADD_SD_DEVICE1 = 6,
  ADD_SATA_DEVICE1 = 7,
  ONLINE_USB_DEVICE = 8,
  OFFLINE_USB_DEVICE = 9,
};
inline constexpr int SOC_HOTPLUG_CODES = 10;  // 0 (none) to 9

// Device entries of the table: 0 is not used.
enum : int { SOC_HOTPLUG_SATA = 1, SOC_HOTPLUG_USB_HOST = 2, SOC_HOTPLUG_USB_OTG = 3, SOC_HOTPLUG_SD = 4 };
inline constexpr int SOC_HOTPLUG_ENTRIES = 5;
inline constexpr int SOC_HOTPLUG_GADGET_ONLINE = 8;
inline constexpr int SOC_HOTPLUG_GADGET_OFFLINE = 9;
inline constexpr size_t SOC_HOTPLUG_RECV = 128;  // receive buffer: 127 bytes and the NUL

// The device table as a program holds it: integers and 8-bit paths, no pointers.
template <size_t PathLen, size_t Luns>
struct soc_hotplug_device_table {
  struct entry {
    char block_path[PathLen];  // the device's path under "/sys", NUL-padded
    int32_t mount_flag;
    int32_t drv_flag;  // 1 while the device is present
  } dev[SOC_HOTPLUG_ENTRIES];
  struct lun {
    char attach_path[PathLen];  // "/" and the device name
    int32_t in_use;
  } lun[Luns];
  int32_t gadget_state;  // 8 online, 9 offline, 0 before either
};

// What a program gives the module.
struct soc_hotplug_params {
  size_t path_len;  // length of every path field
  int lun_count;    // LUN 0 is the NAND user partition, the others take removable devices
  void* table;      // a soc_hotplug_device_table<path_len, lun_count>
  size_t table_size;
  // The check of a message: 1 when it matters (it may set the code itself), 0 otherwise.
  int (*valid_check)(const char* message);
  // Codes the check sets itself, which the drain does not parse again (bit per code).
  uint32_t direct_codes;
  // The action of each code (SOC_HOTPLUG_CODES entries; null: nothing).
  void (*const* actions)(int code);
  // The module's own waits (the NAND remount); null sleeps on the host clock.
  void (*sleep_ms)(unsigned ms);
};

// Binds the module to a program's table and actions (before init; zeroes the table).
void soc_hotplug_bind(const soc_hotplug_params* params);
const soc_hotplug_params* soc_hotplug_bound();

// Socket: the listener, 0 on failure ("ERROR : socket()" / "ERROR : bind()").
int soc_hotplug_interrupt_process_init();
void soc_hotplug_interrupt_process_deinit();
void soc_hotplug_interrupt_execute_trigger();
// Drains the socket without waiting: each datagram from the kernel checked, parsed, acted on.
void soc_hotplug_interrupt_event_process();
// One datagram as received (data, its length, the sender's port id): what the drain does with it.
void soc_hotplug_interrupt_datagram(const char* data, size_t len, bool truncated, uint32_t sender);
int soc_hotplug_interrupt_message_valid_check(const char* message);
int soc_hotplug_interrupt_message_parse(const char* message, int length);
void soc_hotplug_interrupt_event_action(int code);
void soc_hotplug_interrupt_set_EventValue(int code);
int soc_hotplug_interrupt_get_EventValue();
const char* soc_hotplug_code_name(int code);

// The pieces of a check: the system's own devices and buses (ignored by every variant); the
// cable codes 8 and 9 set, else 0, and 1 for a cable or block event.
bool soc_hotplug_message_ignored(const char* message);
int soc_hotplug_check_block_or_cable(const char* message);
// The check of the desktop's variant: direct codes for whole USB disks, the card's whole disk
// and the system's own devices ignored.
int soc_hotplug_check_desktop(const char* message);
inline constexpr uint32_t SOC_HOTPLUG_DESKTOP_DIRECT = 1u << 2 | 1u << 5 | 1u << 8 | 1u << 9;

// The table (device indexes 1 to 4, LUNs 0 to lun_count - 1; others are ignored).
void soc_hotplug_device_init();
void soc_hotplug_device_set_block_path(int index, const char* path);
const char* soc_hotplug_device_get_block_path(int index);
void soc_hotplug_device_set_block_path_reset(int index);
int soc_hotplug_device_get_mount_flag(int index);
void soc_hotplug_device_set_mount_flag(int index, int flag);
int soc_hotplug_device_get_drv_flag(int index);
void soc_hotplug_device_set_drv_flag(int index, int flag);
int soc_hotplug_device_get_gadget_state();
void soc_hotplug_device_set_gadget_state(int state);
const char* soc_hotplug_device_get_lun_attachpath(int lun);
void soc_hotplug_device_set_lun_attachpath(int lun, const char* path);
void soc_hotplug_device_set_avalible_lunnum(int lun, int in_use);
int soc_hotplug_device_get_lun_in_use(int lun);
// The first free LUN from 1, or 0 when every removable LUN is in use.
int soc_hotplug_device_get_avalible_lunnum();
// The LUN (from 1) in use whose attach path ends the block path, or lun_count when none.
int soc_hotplug_device_get_match_lunnum(const char* block_path);

// LUN files (/sys/devices/platform/dwc_otg.0/gadget/gadget-lun<N>/file), written directly.
// Attach writes "/dev<attach path>\n" and sets the in-use flag; a bad name is refused (-1).
int soc_hotplug_lun_attach(int lun);
// Clear writes a lone newline and clears the in-use flag.
int soc_hotplug_lun_clear(int lun);
void soc_hotplug_lun_clear_all();
// Takes the first free LUN for a device's block path (its last component) and attaches it;
// the LUN, or 0 when none is free (printed, nothing attached).
int soc_hotplug_lun_attach_device(int index);
// Frees the LUN matching a removed device's block path (nothing when none matches).
void soc_hotplug_lun_release_device(int index);
// 1 when the unit file holds something before its first newline, 0 when empty, -1 when it
// cannot be read.
int soc_hotplug_lun_file_state(int lun);

// The NAND user partition. unmount: "sync", "umount /nand2": the command's exit status;
// mount: "mount ...", 100 ms, then the mount check. soc_hotplug_nand2_unmounted tells whether
// the last unmount succeeded and nothing mounted /nand2 since.
int soc_hotplug_nand2_unmount();
void soc_hotplug_nand2_mount();
bool soc_hotplug_nand2_unmounted();
void mount_point_check();
void soc_hotplug_interrupt_syncprocess_nand2();
void soc_hotplug_interrupt_syncprocess_nand1();
