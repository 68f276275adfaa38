// Memory files: one allocation each, a header and the data right after it, holding a ROM image
// of the pack; and the stream-style calls the ROM writer reads them with.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

struct MemoryFile {
  uint32_t reserved[2];
  uint32_t position;
  uint32_t size;
  uint8_t* data;  // the bytes right after the header
};
static_assert(sizeof(MemoryFile) == (sizeof(void*) == 8 ? 24 : 20));

// The images the pack carried (null for one it did not).
extern MemoryFile* g_pBootMemoryFile;
extern MemoryFile* g_pLinuxMemoryFile;
extern MemoryFile* g_pRamdiskMemoryFile;

// A memory file of size bytes at position 0; null (with "can't alloc memory") when it cannot be had.
MemoryFile* up_CreateMemoryFile(uint32_t size);
void up_CloseMemoryFile(MemoryFile* file);
// Copy at most the bytes between the position and the size and advance; 0 when the file has no data.
int up_WriteMemoryFile(MemoryFile* file, const void* source, uint32_t length, uint32_t* written);
int up_ReadMemoryFile(MemoryFile* file, void* destination, uint32_t length, uint32_t* read);
// whence 0 from the start, 1 from the position, 2 from the end; kept within 0..size. The
// previous position.
uint32_t up_SetMemoryFilePointer(MemoryFile* file, int64_t offset, int whence);
uint32_t up_GetMemoryFileSize(const MemoryFile* file);
// Frees the three images.
void up_CloseAllMemoryFiles();

// ASCII letters compared without case.
int stricmp(const char* a, const char* b);
// "tcboot.rom", "linux.rom" or "ramdisk.rom": that image at position 0 (null without it).
MemoryFile* ram_fopen(const char* name, const char* mode);
size_t ram_fread(void* buffer, size_t size, size_t count, MemoryFile* file);
int ram_fseek(MemoryFile* file, long offset, int whence);
long ram_ftell(MemoryFile* file);
int ram_fstat(MemoryFile* file, struct stat* st);
int ram_fclose(MemoryFile* file);
