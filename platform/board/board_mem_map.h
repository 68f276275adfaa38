// Inside the board: the mmap wrap's calls into the physical-memory table (board_mem.cpp).
#pragma once

#include <sys/types.h>

#include <cstddef>

// Whether a mapping may go ahead: a mapping of the board's "/dev/mem" must lie in an emulated
// range, the host's memory devices are never mapped (false with errno). *is_mem: the root's file.
bool board_mem_map_check(int fd, size_t len, off_t offset, int flags, bool* is_mem);
// Keeps the table of this process's "/dev/mem" mappings in step with the mapping calls.
void board_mem_mapped(void* addr, size_t len, off_t offset, bool is_mem);
void board_mem_unmapped(void* addr, size_t len);
