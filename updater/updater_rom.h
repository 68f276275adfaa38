// The ROM images' CRC check and their writer to NAND through "/dev/ndda": the bootloader into
// the boot area in one request, the kernel and the ramdisk into the hidden area page by page.
#pragma once

#include <cstdint>

#include "updater_memfile.h"

// The first 32 bytes of a bootloader or kernel image as the check reads them.
struct RomImageHeader {
  uint8_t unread[16];
  uint8_t skipped[8];  // left out of the CRC
  uint32_t crc;        // counted as 0 in the CRC
  uint32_t length;     // bytes the CRC covers
};
static_assert(sizeof(RomImageHeader) == 32);

struct firmware_update_option {
  const char* rom_file;  // "tcboot.rom", "linux.rom" or "ramdisk.rom"
  const char* rom_type;  // "bootloader", "kernel" or "ramdisk", for the messages
  int32_t kernel_size;   // ramdisk only: the kernel's size in MB
  int32_t type;          // 0 bootloader, 1 kernel, 2 ramdisk
};

enum : int32_t { ROM_TYPE_BOOT = 0, ROM_TYPE_KERNEL = 1, ROM_TYPE_RAMDISK = 2 };
inline constexpr uint32_t ROM_CRC_CHUNK = 0x400000;
inline constexpr uint32_t ROM_CRC_POLY = 0xD8018001;

// Continues crc over bytes / 4 little-endian words (a tail of 1-3 bytes is ignored). Mode 0
// and 1 skip words 4 and 5, mode 1 also counts word 6 as 0, mode 2 takes every word.
uint32_t CalCRC_ROMFile(const void* words, uint32_t bytes, uint32_t crc, int mode);
// The CRC of a whole image as check_crc computes it: mode 1 over the first 4 MB, mode 2 after.
uint32_t rom_image_crc(const void* image, uint32_t length);
// 0 when the image's CRC matches its header, else -1 (also for an image shorter than its
// header or than the length it states); the position is at 0 afterwards.
int check_crc(MemoryFile* file);
// 0 on success, else non-zero; -1 for no option or an unknown type.
int firmware_update(const firmware_update_option* option);
int update_boot_area(const firmware_update_option* option);
int update_hidden_area(const firmware_update_option* option);
// The writer as a command: -f image file (loaded into its memory file), -t type, -k kernel MB.
int soc_firm_update(int argc, char** argv);
// The time of day in microseconds, cut to 32 bits.
uint32_t soc_get_time();
