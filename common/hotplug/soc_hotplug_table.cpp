// The hot-plug module's binding, event code and device table, over the bound program's layout.
#include <cstdio>
#include <cstring>

#include "soc_hotplug.h"
#include "soc_log.h"

namespace {

// Keeps one bound parameter record, the last event code and a table of device paths and flags in
// memory the record points to. Offsets are worked out at run time from path_len and lun_count, so
// the same accessors serve tables of different sizes. soc_hotplug_bind comes first: until then the
// table's getters return 0 or an empty string and its setters do nothing. The address helpers read
// g_params unchecked, so entry_ok, lun_ok or a null test has to come before them.
const soc_hotplug_params* g_params;
int g_event_value;

constexpr const char* conCodeNames[SOC_HOTPLUG_CODES] = {
    nullptr,
    "REMOVE_USB_OHCI_DEVICE1",
    "REMOVE_USB_OTG_DEVICE1",
    "REMOVE_SD_DEVICE1",
    "ADD_USB_OHCI_DEVICE1",
    "ADD_USB_OTG_DEVICE1",
    "ADD_SD_DEVICE1",
    "ADD_SATA_DEVICE1",
    "ONLINE_USB_DEVICE",
    "OFFLINE_USB_DEVICE",
};

// The layout of soc_hotplug_device_table<path_len, lun_count>: entries, LUNs, gadget state.
size_t entry_size() { return g_params->path_len + 2 * sizeof(int32_t); }
size_t lun_size() { return g_params->path_len + sizeof(int32_t); }
char* base() { return static_cast<char*>(g_params->table); }

// Index 0 is refused although the layout has room for it, so usable entries run from 1 to
// SOC_HOTPLUG_ENTRIES - 1.
bool entry_ok(int index) { return g_params && index >= 1 && index < SOC_HOTPLUG_ENTRIES; }
bool lun_ok(int lun) { return g_params && lun >= 0 && lun < g_params->lun_count; }

char* entry_path(int index) { return base() + (size_t)index * entry_size(); }
int32_t* entry_int(int index, int field) {
  return reinterpret_cast<int32_t*>(entry_path(index) + g_params->path_len) + field;
}
char* lun_path(int lun) { return base() + SOC_HOTPLUG_ENTRIES * entry_size() + (size_t)lun * lun_size(); }
int32_t* lun_flag(int lun) { return reinterpret_cast<int32_t*>(lun_path(lun) + g_params->path_len); }
// The gadget word follows the last LUN: with path_len 128, five entries and three LUNs it sits at
// 5 * 136 + 3 * 132 = 1076.
int32_t* gadget() {
  return reinterpret_cast<int32_t*>(base() + SOC_HOTPLUG_ENTRIES * entry_size() + (size_t)g_params->lun_count * lun_size());
}

// Copies a path into a field, never cut: false (nothing stored) when it does not fit.
bool store_path(char* field, const char* path) {
  size_t n = path ? strlen(path) : 0;
  // The terminator needs a byte too, so a 128-byte field takes at most 127 characters.
  if (n >= g_params->path_len) {
    SOC_ERR("path does not fit: %.64s... \n", path);
    return false;
  }
  // Zeroing the whole field supplies the terminator and lets a null or empty path clear it.
  memset(field, 0, g_params->path_len);
  if (n) memcpy(field, path, n);
  return true;
}

}  // namespace

static_assert(sizeof(soc_hotplug_device_table<128, 3>) == 1080);
static_assert(sizeof(soc_hotplug_device_table<1024, 5>) == 5 * 1032 + 5 * 1028 + 4);

// Keeps the pointer, not a copy, so the record must outlive its use here. g_params is set before
// the init call, which reads it to find the table to zero.
void soc_hotplug_bind(const soc_hotplug_params* params) {
  g_params = params;
  g_event_value = 0;
  soc_hotplug_device_init();
}

const soc_hotplug_params* soc_hotplug_bound() { return g_params; }

const char* soc_hotplug_code_name(int code) {
  return code >= 0 && code < SOC_HOTPLUG_CODES ? conCodeNames[code] : nullptr;
}

// Stores the code even when it is out of range, but logs only one that has a name.
void soc_hotplug_interrupt_set_EventValue(int code) {
  g_event_value = code;
  if (const char* name = soc_hotplug_code_name(code)) soc_log_info("%s \n", name);
}

int soc_hotplug_interrupt_get_EventValue() { return g_event_value; }

// Works on its argument, not on the stored event value. The actions array is indexed by code, so
// slot 0 goes unused, and a null slot is skipped.
void soc_hotplug_interrupt_event_action(int code) {
  if (!g_params || code <= 0 || code >= SOC_HOTPLUG_CODES || !g_params->actions) return;
  if (void (*act)(int) = g_params->actions[code]) act(code);
}

void soc_hotplug_device_init() {
  if (g_params && g_params->table) memset(g_params->table, 0, g_params->table_size);
}

void soc_hotplug_device_set_block_path(int index, const char* path) {
  if (entry_ok(index)) store_path(entry_path(index), path);
}

// The result points into the table, so a later set or reset of the entry changes what the caller
// sees.
const char* soc_hotplug_device_get_block_path(int index) { return entry_ok(index) ? entry_path(index) : ""; }

void soc_hotplug_device_set_block_path_reset(int index) {
  if (entry_ok(index)) memset(entry_path(index), 0, g_params->path_len);
}

int soc_hotplug_device_get_mount_flag(int index) { return entry_ok(index) ? *entry_int(index, 0) : 0; }
void soc_hotplug_device_set_mount_flag(int index, int flag) {
  if (entry_ok(index)) *entry_int(index, 0) = flag;
}
int soc_hotplug_device_get_drv_flag(int index) { return entry_ok(index) ? *entry_int(index, 1) : 0; }
void soc_hotplug_device_set_drv_flag(int index, int flag) {
  if (entry_ok(index)) *entry_int(index, 1) = flag;
}

int soc_hotplug_device_get_gadget_state() { return g_params ? *gadget() : 0; }
void soc_hotplug_device_set_gadget_state(int state) {
  if (g_params) *gadget() = state;
}

const char* soc_hotplug_device_get_lun_attachpath(int lun) { return lun_ok(lun) ? lun_path(lun) : ""; }

void soc_hotplug_device_set_lun_attachpath(int lun, const char* path) {
  if (!lun_ok(lun) || !store_path(lun_path(lun), path)) return;
  soc_log_info("lun%d attach path: %s \n", lun, lun_path(lun));
}

void soc_hotplug_device_set_avalible_lunnum(int lun, int in_use) {
  if (lun_ok(lun)) *lun_flag(lun) = in_use;
}

int soc_hotplug_device_get_lun_in_use(int lun) { return lun_ok(lun) ? *lun_flag(lun) : 0; }

// LUN 0 is passed over, which leaves 0 free to mean that no unit is available.
int soc_hotplug_device_get_avalible_lunnum() {
  if (!g_params) return 0;
  for (int lun = 1; lun < g_params->lun_count; ++lun)
    if (!*lun_flag(lun)) return lun;
  return 0;
}

// Matches when the attach path is the tail of block_path: for "/mnt/sda1" (n = 9) and "/sda1" (m =
// 5) the comparison starts at offset 4.
int soc_hotplug_device_get_match_lunnum(const char* block_path) {
  if (!g_params) return 0;
  size_t n = block_path ? strlen(block_path) : 0;
  for (int lun = 1; lun < g_params->lun_count; ++lun) {
    const char* a = lun_path(lun);
    size_t m = strlen(a);
    // An empty attach path would occur in every path: only a unit in use matches.
    if (*lun_flag(lun) && m && m <= n && strcmp(block_path + n - m, a) == 0) return lun;
  }
  // No match gives lun_count, one past the last unit, so callers must check the range before using
  // the result.
  return g_params->lun_count;
}
