// Storage nodes: presence is a marker file per node under "board/storage/" in the device root,
// so every process of the device sees a medium come and go.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../board_internal.h"
#include "board/board_storage.h"

namespace {

constexpr const char* conStorageNodes[] = {"/dev/mmc/mmcblk0", "/dev/sda1", "/dev/sdb1"};

bool is_storage_node(const char* path) {
  for (const char* n : conStorageNodes)
    if (strcmp(n, path) == 0) return true;
  return false;
}

// "/dev/mmc/mmcblk0" -> "<root>/board/storage/mmc_mmcblk0".
std::string marker_of(const char* path) {
  std::string name = path + strlen("/dev/");
  for (char& c : name)
    if (c == '/') c = '_';
  return std::string(board_root()) + "/board/storage/" + name;
}

int storage_present(const char* path) {
  struct stat st;
  return *board_root() && __real_stat(marker_of(path).c_str(), &st) == 0;
}

// A present medium reads as an empty device.
int storage_open(const char* path, int) {
  if (!storage_present(path)) {
    errno = ENOENT;
    return -1;
  }
  return memfd_create("storage", MFD_CLOEXEC);
}

void storage_setup(const char* root) { __real_mkdir((std::string(root) + "/board/storage").c_str(), 0755); }

const board_model storage_sd = {conStorageNodes[0], storage_open, nullptr, nullptr, storage_present, storage_setup};
const board_model storage_hdd1 = {conStorageNodes[1], storage_open, nullptr, nullptr, storage_present, nullptr};
const board_model storage_hdd2 = {conStorageNodes[2], storage_open, nullptr, nullptr, storage_present, nullptr};
BOARD_MODEL(storage_sd)
BOARD_MODEL(storage_hdd1)
BOARD_MODEL(storage_hdd2)

}  // namespace

bool board_storage_set(const char* device_path, bool present) {
  if (!device_path || !is_storage_node(device_path) || !*board_root()) return false;
  std::string marker = marker_of(device_path);
  if (!present) return __real_unlink(marker.c_str()) == 0 || errno == ENOENT;
  int fd = __real_open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  __real_close(fd);
  return true;
}

bool board_storage_present(const char* device_path) {
  return device_path && is_storage_node(device_path) && storage_present(device_path);
}
