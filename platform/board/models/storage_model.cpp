// Storage nodes: presence is a knob per node ("storage.mmc_mmcblk0", board/board_knob.h), so
// every process of the device sees a medium come and go.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../board_internal.h"
#include "board/board_knob.h"
#include "board/board_storage.h"

namespace {

constexpr const char* conStorageNodes[] = {"/dev/mmc/mmcblk0", "/dev/sda1", "/dev/sdb1"};

// The match is on the whole string, so "/dev/sda" and "/dev/sda1/" are both refused. The pointer
// must not be null, because it goes straight into strcmp.
bool is_storage_node(const char* path) {
  for (const char* n : conStorageNodes)
    if (strcmp(n, path) == 0) return true;
  return false;
}

// "/dev/mmc/mmcblk0" -> "mmc_mmcblk0".
std::string knob_of(const char* path) {
  // Skips five characters without looking at them, so the path has to start with "/dev/"; the
  // paths in conStorageNodes do.
  std::string name = path + strlen("/dev/");
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

int storage_present(const char* path) { return board_knob_on("storage", knob_of(path).c_str()); }

// A present medium reads as an empty device.
int storage_open(const char* path, int) {
  if (!storage_present(path)) {
    errno = ENOENT;
    return -1;
  }
  // An open gets a fresh anonymous file of size zero, so a read meets end of file at once and data
  // written through one descriptor is not seen by a later open.
  return memfd_create("storage", MFD_CLOEXEC);
}

const board_model storage_sd = {conStorageNodes[0], storage_open, nullptr, nullptr, storage_present, nullptr};
const board_model storage_hdd1 = {conStorageNodes[1], storage_open, nullptr, nullptr, storage_present, nullptr};
const board_model storage_hdd2 = {conStorageNodes[2], storage_open, nullptr, nullptr, storage_present, nullptr};
BOARD_MODEL(storage_sd)
BOARD_MODEL(storage_hdd1)
BOARD_MODEL(storage_hdd2)

}  // namespace

bool board_storage_set(const char* device_path, bool present) {
  // The null test has to come before the strcmp calls in is_storage_node. With an empty
  // board_root() the call returns false before a knob is touched.
  if (!device_path || !is_storage_node(device_path) || !*board_root()) return false;
  return board_knob_set_on("storage", knob_of(device_path).c_str(), present) == 0;
}

bool board_storage_present(const char* device_path) {
  return device_path && is_storage_node(device_path) && storage_present(device_path);
}
