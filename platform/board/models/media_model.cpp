// Removable media and the USB cable: the SD card and the OTG disk with their /sys/block entries,
// kernel events and mounted folders; "/dev/ums_fsg", the gadget's "fsg" state and unit files.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "../board_internal.h"
#include "board/board_knob.h"
#include "board/board_media.h"
#include "board/board_storage.h"
#include "board/board_uevent.h"

namespace {

// Models the SD card, the OTG disk and the USB cable as folders and files under the device root. A
// medium counts as present exactly while its mounted folder exists. board_medium_set compares that
// with the wanted state under media.lock and leaves the rest to medium_change, which moves the
// folder, updates the block entries, storage node and replay file, and then sends the events.
// media_setup writes the same files for media already in place. The cable's state is the
// "usb"/"host" knob, which also decides whether "/dev/ums_fsg" can be opened.
struct Medium {
  const char* disk;     // block device under /sys/block
  const char* part;     // its one partition
  const char* folder;   // mounted folder in the root
  const char* kept;     // where its files wait while it is out
  const char* node;     // storage node (board_storage.h)
  const char* physdev;  // the controller it hangs on, as the uevent files name it
  const char* bus;
  int major;
};

// Indexed directly by the board_medium value, so the row order has to follow the enumerators.
constexpr Medium conMedia[] = {
    {"mmcblk0", "mmcblk0p1", "mnt/SD", "board/media/SD", "/dev/mmc/mmcblk0",
     "/devices/platform/soc-sdhc.0/mmc_host/mmc0/mmc0:e624", "mmc", 179},
    {"sda", "sda1", "mnt/OTG", "board/media/OTG", "/dev/sda1",
     "/devices/platform/dwc_otg.0/usb1/1-1/1-1:1.0/host0/target0:0:0/0:0:0:0", "scsi", 8},
};
constexpr const char* conGadget = "sys/devices/platform/dwc_otg.0";
constexpr const char* conGadgetEvent = "/devices/platform/dwc_otg.0/gadget";
constexpr int conLuns = 5;  // the desktop uses 3, the consoles 5

std::string in_root(const std::string& rel) { return std::string(board_root()) + "/" + rel; }

bool exists(const std::string& host) {
  struct stat st;
  return __real_stat(host.c_str(), &st) == 0;
}

// Creates the missing parent folders first and replaces the old content. O_NOFOLLOW makes the open
// fail when the last path component is a symbolic link, and a short write counts as failure.
bool write_file(const std::string& host, const std::string& text) {
  if (board_mkdirs(host.substr(0, host.rfind('/'))) != 0) return false;
  int fd = __real_open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  __real_close(fd);
  return ok;
}

// The KEY=VALUE strings of a block device's event and uevent file.
std::vector<std::string> block_env(const Medium& m, const char* action, bool part) {
  std::string devpath = std::string("/block/") + m.disk + (part ? std::string("/") + m.part : "");
  // The order is relied on: event_line takes entry 1 as the DEVPATH, and write_block_files skips
  // the first three. For the card's partition the list holds DEVPATH=/block/mmcblk0/mmcblk0p1,
  // MAJOR=179 and MINOR=1.
  return {std::string("ACTION=") + action, "DEVPATH=" + devpath, "SUBSYSTEM=block",
          "MAJOR=" + std::to_string(m.major), "MINOR=" + std::string(part ? "1" : "0"),
          std::string("DEVTYPE=") + (part ? "partition" : "disk"), std::string("PHYSDEVPATH=") + m.physdev,
          std::string("PHYSDEVBUS=") + m.bus};
}

std::string block_dir(const char* root, const Medium& m, bool part) {
  return std::string(root) + "/sys/block/" + m.disk + (part ? std::string("/") + m.part : "");
}

// The uevent files read the event's strings after the first three, one a line.
void write_block_files(const char* root, const Medium& m) {
  for (bool part : {false, true}) {
    std::string text;
    std::vector<std::string> env = block_env(m, "add", part);
    for (size_t i = 3; i < env.size(); ++i) text += env[i] + "\n";
    write_file(block_dir(root, m, part) + "/uevent", text);
  }
}

std::string event_line(const Medium& m, const char* action, bool part) {
  std::vector<std::string> env = block_env(m, action, part);
  // The path is repeated in front of the strings, so the disk's partition gives
  // "add@/block/sda/sda1 ACTION=add DEVPATH=/block/sda/sda1 SUBSYSTEM=block" and so on, all on one
  // line.
  std::string line = std::string(action) + "@" + env[1].substr(strlen("DEVPATH="));
  for (const std::string& e : env) line += " " + e;
  return line;
}

bool present_in(const char* root, const Medium& m) { return exists(std::string(root) + "/" + m.folder); }

// What "udevadm trigger" announces again: the add events of the present media.
void write_replay(const char* root) {
  // The file is rebuilt whole from the folders that exist now, so it has to run after the folder
  // has moved. With no medium present it becomes empty.
  std::string text;
  for (const Medium& m : conMedia)
    if (present_in(root, m)) text += event_line(m, "add", false) + "\n" + event_line(m, "add", true) + "\n";
  write_file(std::string(root) + "/board/uevent.replay", text);
}

int set_errno(int e) {
  errno = e;
  return -1;
}

// The caller holds media.lock and has checked that the state really differs.
int medium_change(const Medium& m, bool present) {
  const char* root = board_root();
  std::string folder = in_root(m.folder), kept = in_root(m.kept);
  if (present) {
    // A medium that was in before gets its old files back by the rename; one without a kept folder
    // starts as an empty folder. mkdir makes one level only, so the parent folder must already
    // exist.
    if (exists(kept) ? __real_rename(kept.c_str(), folder.c_str()) != 0 : __real_mkdir(folder.c_str(), 0755) != 0) return -1;
    write_block_files(root, m);
    board_storage_set(m.node, true);
    write_replay(root);
    // The events go out last, so a listener that reacts at once finds the folder, the block
    // entries and the node in place. The disk is announced before its partition; removal runs the
    // other way round.
    board_uevent_send_line(event_line(m, "add", false));
    board_uevent_send_line(event_line(m, "add", true));
    return 0;
  }
  if (board_mkdirs(kept.substr(0, kept.rfind('/'))) != 0) return -1;
  // rename cannot replace a folder that still has files in it, so an older kept copy is deleted
  // first.
  if (exists(kept)) board_unlink_tree(kept);
  if (__real_rename(folder.c_str(), kept.c_str()) != 0) return -1;
  // The partition's entry lies inside the disk's, so removing the disk's tree takes both.
  board_unlink_tree(block_dir(root, m, false));
  board_storage_set(m.node, false);
  write_replay(root);
  board_uevent_send_line(event_line(m, "remove", true));
  board_uevent_send_line(event_line(m, "remove", false));
  return 0;
}

int ums_present(const char*) { return board_knob_on("usb", "host"); }
int ums_open(const char* path, int) {
  if (!ums_present(path)) return set_errno(ENOENT);
  // The descriptor is an empty anonymous memory file, which gives the caller a real descriptor
  // number without a device behind it.
  return memfd_create("ums_fsg", MFD_CLOEXEC);
}

void media_setup(const char* root) {
  for (const Medium& m : conMedia)
    if (present_in(root, m)) write_block_files(root, m);
  // Media found at setup are only recorded in the replay file; no event is sent for them here.
  write_replay(root);
  std::string gadget = std::string(root) + "/" + conGadget;
  write_file(gadget + "/fsg", "0\n");
  // An empty unit file means no backing file is set, the same state BOARD_USB_HOST_EJECT writes.
  for (int lun = 0; lun < conLuns; ++lun) write_file(gadget + "/gadget/gadget-lun" + std::to_string(lun) + "/file", "");
}

constexpr board_model con_ums = {"/dev/ums_fsg", ums_open, nullptr, nullptr, ums_present, media_setup};
BOARD_MODEL(con_ums)

}  // namespace

int board_medium_set(board_medium medium, bool present) {
  if (medium != BOARD_MEDIUM_SD && medium != BOARD_MEDIUM_USB_DISK) return set_errno(EINVAL);
  if (!*board_root()) return set_errno(ENOENT);
  // The lock covers both the presence check and the change, so two callers cannot both see the old
  // state and move the same folder.
  int lock = board_state_lock("media.lock");
  if (lock < 0) return -1;
  const Medium& m = conMedia[medium];
  // Asking for the state the medium already has succeeds without touching files or sending events.
  int rc = present_in(board_root(), m) == present ? 0 : medium_change(m, present);
  board_state_unlock(lock);
  return rc;
}

bool board_medium_present(board_medium medium) {
  return (medium == BOARD_MEDIUM_SD || medium == BOARD_MEDIUM_USB_DISK) && *board_root() &&
         present_in(board_root(), conMedia[medium]);
}

int board_usb_host_set(board_usb_host state) {
  if (!*board_root()) return set_errno(ENOENT);
  std::string gadget = in_root(conGadget);
  switch (state) {
    case BOARD_USB_HOST_IN:
      // The knob and the state file change before the event, so a listener woken by "online" can
      // already open "/dev/ums_fsg".
      if (board_knob_set_on("usb", "host", true) != 0 || !write_file(gadget + "/fsg", "1\n")) return -1;
      board_uevent_send_line(std::string("online@") + conGadgetEvent + " ACTION=online DEVPATH=" + conGadgetEvent);
      return 0;
    case BOARD_USB_HOST_EJECT:
      // Ejecting clears all the unit files but leaves the knob and "fsg" alone and sends no event:
      // the cable stays in.
      for (int lun = 0; lun < conLuns; ++lun)
        if (!write_file(gadget + "/gadget/gadget-lun" + std::to_string(lun) + "/file", "")) return -1;
      return 0;
    case BOARD_USB_HOST_OUT:
      if (board_knob_set_on("usb", "host", false) != 0 || !write_file(gadget + "/fsg", "0\n")) return -1;
      board_uevent_send_line(std::string("offline@") + conGadgetEvent + " ACTION=offline DEVPATH=" + conGadgetEvent);
      return 0;
  }
  // Reached only by a value outside the three cases, since each of them returns.
  return set_errno(EINVAL);
}
