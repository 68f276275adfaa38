// The NAND driver "/dev/ndda": the boot area written whole in one request, the hidden area one
// 4096-byte page (eight 512-byte sectors) a request. Its writer (the updater) and the model share
// this header: the requests and their argument records as the driver takes them.
//
// On the board the boot area is the file board/ndda.boot (truncated at every write) and the
// hidden area the sparse file board/ndda.hidden (sector x 512 is its offset); each request is a
// line of board/ndda.log: "boot BYTES" or "page SECTOR", with " fail" when refused.
// Knobs (board/board_knob.h): ndda.missing (no driver: the open fails with ENODEV),
// ndda.boot_fail (the boot-area write fails with EIO), ndda.fail_sector=N (a page at sector N
// fails with EIO), ndda.capacity=SECTORS (a page past it fails with ENOSPC).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr unsigned long NDDA_WRITE_BOOT_AREA = 0xF004;
inline constexpr unsigned long NDDA_WRITE_HIDDEN_PAGE = 0xF005;
inline constexpr uint32_t NDDA_SECTOR_BYTES = 512;
inline constexpr uint32_t NDDA_PAGE_SECTORS = 8;
inline constexpr uint32_t NDDA_PAGE_BYTES = NDDA_SECTOR_BYTES * NDDA_PAGE_SECTORS;

struct nand_boot_area_arg {
  const void* buffer;
  uint32_t size;
};
static_assert(sizeof(nand_boot_area_arg) == (sizeof(void*) == 8 ? 16 : 8));

// The first word is not read by the driver; writers zero it.
struct nand_hidden_page_arg {
  uint32_t unused;
  uint32_t sector;
  uint32_t count;
  const void* buffer;
  uint32_t size;
};
static_assert(sizeof(nand_hidden_page_arg) == (sizeof(void*) == 8 ? 32 : 20));

// The host files of the two areas in this root; "" without a root.
std::string board_ndda_boot_path();
std::string board_ndda_hidden_path();
// The logged requests in order ("boot 1234", "page 8", "page 16 fail").
std::vector<std::string> board_ndda_log();
