// Files by wide path (virtual "d:\music\a.lrc" or actual) over the platform's file functions.
// A handle is the platform's file handle; 0 means none.
#pragma once

#include <cstdint>

#include "zarnof/zarnof_types.h"

// access: bit 1 read, bit 2 write (both: 3). disposition: 0 create new, 1 create always, 2 open
// existing, 3 open always, 4 truncate existing.
enum : int { CONSEL_FILE_READ = 1, CONSEL_FILE_WRITE = 2 };
enum : int {
  CONSEL_CREATE_NEW = 0,
  CONSEL_CREATE_ALWAYS = 1,
  CONSEL_OPEN_EXISTING = 2,
  CONSEL_OPEN_ALWAYS = 3,
  CONSEL_TRUNCATE_EXISTING = 4,
};
// Origins of consel_fseek, in this order.
enum : int { CONSEL_SEEK_CUR = 0, CONSEL_SEEK_END = 1, CONSEL_SEEK_SET = 2 };

HANDLE consel_fopen(const char16_t* path, int access, int disposition);
// Bytes read; 0 when the read fails.
int consel_fread(void* buffer, int size, int count, HANDLE file);
// size x count when every byte was written, else 0; prints one line on every call.
int consel_fwrite(const void* buffer, int size, int count, HANDLE file);
// The new position; other origins do nothing and give 0; -1 when the platform refuses.
long consel_fseek(HANDLE file, long offset, int origin);
long consel_ftell(HANDLE file);
void consel_fclose(HANDLE file);
// Writes every file system's buffers out (the device shell's "sync").
void consel_fsync();
