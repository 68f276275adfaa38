// The board's removable storage nodes: "/dev/mmc/mmcblk0" (SD card), "/dev/sda1" and
// "/dev/sdb1" (USB disks). A node exists (stat, open) only while its medium is present.
#pragma once

// Inserts or removes the medium behind a node; false for a path that is no storage node.
bool board_storage_set(const char* device_path, bool present);
bool board_storage_present(const char* device_path);
