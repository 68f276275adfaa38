// The uevent listener: the netlink socket, the drain, and the check and parse of each message.
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "soc_hotplug.h"
#include "soc_log.h"

namespace {

// Turns kernel uevents into event codes and passes them to the action step. The drain receives
// datagrams; each is filtered by sender and length, put to the bound check, parsed unless the
// check set a direct code, and then acted on. These steps share one event value, which the check
// or the parse sets and the action step receives. The module must be bound first, since a datagram
// without parameters is dropped.
constexpr int conNetlinkUevent = 15;
constexpr uint32_t conGroups = 0x11;
constexpr int conDrainMax = 256;  // datagrams per drain at most; the rest wait for the next one

int g_socket = -1;
// Kept in step with g_socket: init and deinit change both together.
struct pollfd g_poll = {-1, POLLIN, 0};

bool contains(const char* s, const char* word) { return strstr(s, word) != nullptr; }
bool contains_any(const char* s, const char* const* words, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (contains(s, words[i])) return true;
  return false;
}
// Compares the whole message, so "add@/block/sda" matches but the partition "add@/block/sda1" does
// not.
bool equals_any(const char* s, const char* const* words, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (strcmp(s, words[i]) == 0) return true;
  return false;
}

// Searched as substrings, so "add@/block/loop" also covers loop0 and loop7.
constexpr const char* conAddIgnored[] = {"add@/bus", "add@/class", "add@/devices", "add@/block/loop", "add@/block/ram", "add@/block/ndda"};
constexpr const char* conRemoveIgnored[] = {"remove@/bus", "remove@/class", "remove@/devices"};
constexpr const char* conAddDisks[] = {"add@/block/sda", "add@/block/sdb", "add@/block/sdc"};
constexpr const char* conRemoveDisks[] = {"remove@/block/sda", "remove@/block/sdb", "remove@/block/sdc"};

// Which entry an added device's uevent text names, in the order looked for.
struct Kind {
  const char* word;
  int code;
  int entry;
};
// The order decides when a text holds several words: one with both "ohci" and "sata" counts as a
// USB host device.
constexpr Kind conKinds[] = {
    {"ohci", ADD_USB_OHCI_DEVICE1, SOC_HOTPLUG_USB_HOST},
    {"otg", ADD_USB_OTG_DEVICE1, SOC_HOTPLUG_USB_OTG},
    {"mmc", ADD_SD_DEVICE1, SOC_HOTPLUG_SD},
    {"sata", ADD_SATA_DEVICE1, SOC_HOTPLUG_SATA},
};
// A removed device's entry and code.
constexpr int conRemovals[][2] = {
    {SOC_HOTPLUG_USB_HOST, REMOVE_USB_OHCI_DEVICE1},
    {SOC_HOTPLUG_USB_OTG, REMOVE_USB_OTG_DEVICE1},
    {SOC_HOTPLUG_SD, REMOVE_SD_DEVICE1},
};

// A device path from a message: no "..", no "//", each name of [A-Za-z0-9].
bool safe_device_path(const char* path, bool names) {
  if (path[0] != '/' || contains(path, "..") || contains(path, "//")) return false;
  // A removal path is only compared with stored paths, never opened, so its names are not checked
  // further.
  if (!names) return true;
  for (const char* p = path + 1; *p; ++p) {
    bool ok = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '/';
    if (!ok) return false;
  }
  return path[strlen(path) - 1] != '/';
}

// The uevent file of a device path, at most 127 bytes, terminated; false when unreadable.
bool read_uevent(const char* file, char* text, size_t size) {
  int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One byte is kept back for the terminator; an empty file gives an empty text and still counts
  // as read.
  ssize_t n = read(fd, text, size - 1);
  close(fd);
  if (n < 0) return false;
  text[n] = '\0';
  return true;
}

void parse_add(const char* devpath, size_t path_len) {
  char file[1100];
  // The stored path must leave room for "/uevent" and the terminator. With a path field of 128, a
  // path of 120 characters passes (120 + 7 = 127) and one of 121 is refused.
  if (strlen(devpath) + strlen("/uevent") >= path_len || strlen(devpath) + 8 > sizeof file) {
    SOC_ERR("device path too long, ignored: %.64s... \n", devpath);
    return;
  }
  snprintf(file, sizeof file, "%s/uevent", devpath);
  char text[SOC_HOTPLUG_RECV];
  if (!read_uevent(file, text, sizeof text)) {
    SOC_ERR("can't read %s \n", file);
    return;
  }
  // Without a matching word neither the event value nor the table changes.
  for (const Kind& k : conKinds) {
    if (!contains(text, k.word)) continue;
    soc_hotplug_interrupt_set_EventValue(k.code);
    soc_hotplug_device_set_block_path(k.entry, devpath);
    return;
  }
}

// Recognises the device by the path stored when it was added. The entries with a code keep their
// path here, so the action can still look it up.
void parse_remove(const char* devpath) {
  for (const auto& [entry, code] : conRemovals) {
    if (strcmp(devpath, soc_hotplug_device_get_block_path(entry)) == 0) {
      soc_hotplug_interrupt_set_EventValue(code);
      return;
    }
  }
  // A SATA disk has no removal code: its unit and entry are freed without one.
  if (*soc_hotplug_device_get_block_path(SOC_HOTPLUG_SATA) &&
      strcmp(devpath, soc_hotplug_device_get_block_path(SOC_HOTPLUG_SATA)) == 0) {
    // The unit is found through the block path, so it must be released before the path is reset.
    soc_hotplug_lun_release_device(SOC_HOTPLUG_SATA);
    soc_hotplug_device_set_drv_flag(SOC_HOTPLUG_SATA, 0);
    soc_hotplug_device_set_block_path_reset(SOC_HOTPLUG_SATA);
  }
}

}  // namespace

int soc_hotplug_interrupt_process_init() {
  soc_hotplug_interrupt_set_EventValue(0);
  // A repeated call keeps the open socket and only clears the event value.
  if (g_socket >= 0) return g_socket;
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, conNetlinkUevent);
  if (fd < 0) {
    soc_log_error("ERROR : socket()\n");
    return 0;
  }
  struct sockaddr_nl addr = {};
  addr.nl_family = AF_NETLINK;
  addr.nl_pid = 0;
  addr.nl_groups = conGroups;
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
    soc_log_error("ERROR : bind()\n");
    close(fd);
    return 0;
  }
  g_socket = fd;
  g_poll = {fd, POLLIN, 0};
  return fd;
}

void soc_hotplug_interrupt_process_deinit() {
  if (g_socket < 0) return;
  close(g_socket);
  g_socket = -1;
  g_poll = {-1, POLLIN, 0};
}

// Has the kernel send events again for devices already present; the socket must be open by then to
// receive them.
void soc_hotplug_interrupt_execute_trigger() {
  if (system("udevadm trigger") != 0) SOC_WARN("udevadm trigger failed \n");
}

void soc_hotplug_interrupt_event_process() {
  if (g_socket < 0) return;
  for (int round = 0; round < conDrainMax; ++round) {
    int ready = poll(&g_poll, 1, 0);
    if (ready == 0) return;
    // An interrupted poll uses up a round, so even repeated failures can't hold the caller beyond
    // the limit.
    if (ready < 0) continue;
    if (!(g_poll.revents & POLLIN)) return;  // an error or hang-up: nothing to read
    char buf[SOC_HOTPLUG_RECV];
    struct sockaddr_nl from = {};
    // Receives at most 127 bytes, which leaves buf[n] inside the buffer for the terminator.
    struct iovec iov = {buf, sizeof buf - 1};
    struct msghdr msg = {};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n = recvmsg(g_socket, &msg, MSG_DONTWAIT);
    if (n < 0) {
      soc_log_error("ERROR : recvmsg()\n");
      continue;
    }
    buf[n] = '\0';
    soc_hotplug_interrupt_datagram(buf, (size_t)n, (msg.msg_flags & MSG_TRUNC) != 0, from.nl_pid);
  }
}

void soc_hotplug_interrupt_datagram(const char* data, size_t len, bool truncated, uint32_t sender) {
  const soc_hotplug_params* p = soc_hotplug_bound();
  if (!p || !data) return;
  if (sender != 0) {
    SOC_WARN("uevent from port %u, not the kernel: ignored \n", sender);
    return;
  }
  // Only the text before the first NUL is the message: "add@/block/sda1" followed by NUL and
  // KEY=value strings gives 15.
  size_t first = strnlen(data, std::min(len, SOC_HOTPLUG_RECV - 1));
  // Refuses a message only when its first string fills all 127 bytes; a datagram cut later, among
  // the KEY=value strings, is still used.
  if (first == std::min(len, SOC_HOTPLUG_RECV - 1) && (truncated || len >= SOC_HOTPLUG_RECV - 1)) {
    SOC_WARN("uevent longer than %zu bytes: ignored \n", SOC_HOTPLUG_RECV - 1);
    return;
  }
  char message[SOC_HOTPLUG_RECV];
  memcpy(message, data, first);
  message[first] = '\0';
  if (!soc_hotplug_interrupt_message_valid_check(message)) return;
  int code = soc_hotplug_interrupt_get_EventValue();
  // The range test keeps the shift within 32 bits. Code 5 with bit 5 set in direct_codes skips the
  // parse, so no block path is stored for it here.
  if (code < 0 || code >= 32 || !(p->direct_codes & (1u << code))) soc_hotplug_interrupt_message_parse(message, (int)first);
  soc_hotplug_interrupt_event_action(soc_hotplug_interrupt_get_EventValue());
}

int soc_hotplug_interrupt_message_valid_check(const char* message) {
  const soc_hotplug_params* p = soc_hotplug_bound();
  return p && p->valid_check && message ? p->valid_check(message) : 0;
}

bool soc_hotplug_message_ignored(const char* message) {
  return contains_any(message, conAddIgnored, std::size(conAddIgnored)) ||
         contains_any(message, conRemoveIgnored, std::size(conRemoveIgnored));
}

int soc_hotplug_check_block_or_cable(const char* message) {
  // Clears the code of the previous message, which would otherwise be acted on again when the
  // parse finds nothing.
  soc_hotplug_interrupt_set_EventValue(0);
  if (contains(message, "online@")) soc_hotplug_interrupt_set_EventValue(ONLINE_USB_DEVICE);
  else if (contains(message, "offline@")) soc_hotplug_interrupt_set_EventValue(OFFLINE_USB_DEVICE);
  if (soc_hotplug_interrupt_get_EventValue() == 0 && !contains(message, "add@/block") && !contains(message, "remove@/block"))
    return 0;
  soc_log_info("[CHOICE] Valid_Message: %s \n", message);
  return 1;
}

// Whole disks sda to sdc get their code here, while "add@/block/sda1" or "add@/block/mmcblk0p1"
// falls through with code 0 and is left to the parse.
int soc_hotplug_check_desktop(const char* message) {
  if (soc_hotplug_message_ignored(message) || strcmp(message, "add@/block/mmcblk0") == 0 ||
      strcmp(message, "remove@/block/mmcblk0") == 0)
    return 0;
  if (equals_any(message, conAddDisks, std::size(conAddDisks))) {
    soc_hotplug_interrupt_set_EventValue(ADD_USB_OTG_DEVICE1);
    return 1;
  }
  if (equals_any(message, conRemoveDisks, std::size(conRemoveDisks))) {
    soc_hotplug_interrupt_set_EventValue(REMOVE_USB_OTG_DEVICE1);
    return 1;
  }
  return soc_hotplug_check_block_or_cable(message);
}

// The return value is 1 on every path; the result is the event value. "add@/block/sda1" becomes
// "/sys/block/sda1", and a message that is neither add nor remove leaves the value as the check
// set it.
int soc_hotplug_interrupt_message_parse(const char* message, int length) {
  const soc_hotplug_params* p = soc_hotplug_bound();
  if (!p || !message || length <= 0) return 1;
  const char* slash = strchr(message, '/');
  if (!slash) return 1;
  char devpath[1100];
  if (strlen("/sys") + strlen(slash) >= p->path_len || strlen("/sys") + strlen(slash) >= sizeof devpath) {
    SOC_ERR("device path too long, ignored: %.64s... \n", slash);
    return 1;
  }
  snprintf(devpath, sizeof devpath, "/sys%s", slash);
  bool add = strncmp(message, "add@", 4) == 0, remove = strncmp(message, "remove@", 7) == 0;
  if ((add || remove) && !safe_device_path(slash, add)) {
    SOC_ERR("device path refused: %s \n", slash);
    return 1;
  }
  if (add) parse_add(devpath, p->path_len);
  else if (remove) parse_remove(devpath);
  return 1;
}
