// The statfs space knob: "fs.<mount>" = "<total kB> <free kB>" for the mount of a device path.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "board/board_fs.h"
#include "board/board_knob.h"
#include "board_internal.h"

namespace {

constexpr const char* conModel = "fs";

// The knob name of the mount a normalised device path lies on; empty when it lies on none.
std::string mount_key(const std::string& device_path) {
  for (const char* m : {"/nand1", "/nand2", "/mnt/SD", "/mnt/OTG"}) {
    std::string mount = m;
    if (device_path == mount || device_path.starts_with(mount + "/")) {
      std::string key = mount.substr(1);
      for (char& c : key)
        if (c == '/') c = '_';
      return key;
    }
  }
  return {};
}

std::string key_of(const char* path) {
  std::string normal;
  if (!path || board_normalise(path, normal) != 1) return {};
  return mount_key(normal);
}

}  // namespace

int board_fs_set_space(const char* mount, long total_kb, long free_kb) {
  std::string key = key_of(mount);
  if (key.empty() || (total_kb >= 0 && (free_kb < 0 || free_kb > total_kb))) {
    errno = EINVAL;
    return -1;
  }
  if (total_kb < 0) return board_knob_clear(conModel, key.c_str());
  char value[48];
  snprintf(value, sizeof value, "%ld %ld", total_kb, free_kb);
  return board_knob_set(conModel, key.c_str(), value);
}

bool board_fs_space(const char* path, uint64_t* total_kb, uint64_t* free_kb) {
  std::string key = key_of(path);
  char value[64];
  if (key.empty() || !board_knob_get(conModel, key.c_str(), value, sizeof value)) return false;
  uint64_t total = 0, avail = 0;
  if (sscanf(value, "%" SCNu64 " %" SCNu64, &total, &avail) != 2 || avail > total) return false;
  *total_kb = total;
  *free_kb = avail;
  return true;
}
