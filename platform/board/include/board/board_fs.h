// The space a device file system answers to statfs and statvfs. Unset, a mount answers what
// the host's file system under the root says; the knob "fs.<mount>" ("nand1", "nand2",
// "mnt_SD", "mnt_OTG") = "<total kB> <free kB>" makes it answer exactly those sizes, in
// 1024-byte blocks, for every path on that mount (so tests can bring a device near full).
#pragma once

#include <cstdint>

// Sets (or with a negative total clears) the sizes of the mount of a device path ("/nand2").
// 0, or -1 with errno (EINVAL: not a device mount).
int board_fs_set_space(const char* mount, long total_kb, long free_kb);
// The sizes set for the mount of a device path; false when none are set (or a host path).
bool board_fs_space(const char* path, uint64_t* total_kb, uint64_t* free_kb);
