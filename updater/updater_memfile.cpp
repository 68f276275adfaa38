/*
 * Keeps ROM images in memory and serves them through stream-like calls. The ram_ reads and seeks
 * go through the up_ calls, which copy bytes and move the file's position. The three globals own
 * the loaded images: ram_fopen hands out the stored pointer rather than a copy, so all users of an
 * image share one position, and ram_fclose frees nothing.
 */
#include "updater_memfile.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "soc_log.h"

MemoryFile* g_pBootMemoryFile = nullptr;
MemoryFile* g_pLinuxMemoryFile = nullptr;
MemoryFile* g_pRamdiskMemoryFile = nullptr;

MemoryFile* up_CreateMemoryFile(uint32_t size) {
  void* block = malloc(sizeof(MemoryFile) + size);
  if (!block) {
    soc_log_error("can't alloc memory (%u Bytes) \n", size);
    return nullptr;
  }
  MemoryFile* file = new (block) MemoryFile{};
  file->size = size;
  file->data = static_cast<uint8_t*>(block) + sizeof(MemoryFile);
  return file;
}

// One free releases header and data together; the caller must reset or replace a global that
// pointed here.
void up_CloseMemoryFile(MemoryFile* file) { free(file); }

void up_CloseAllMemoryFiles() {
  for (MemoryFile** f : {&g_pBootMemoryFile, &g_pLinuxMemoryFile, &g_pRamdiskMemoryFile}) {
    up_CloseMemoryFile(*f);
    *f = nullptr;
  }
}

namespace {

// How much of length fits before the end: at position 90 of 100, a length of 20 gives 10, and at
// the end 0.
uint32_t span(const MemoryFile* file, uint32_t length) {
  uint32_t left = file->position < file->size ? file->size - file->position : 0;
  return length < left ? length : left;
}

}  // namespace

// A clipped write still returns 1; only written shows how much went in.
int up_WriteMemoryFile(MemoryFile* file, const void* source, uint32_t length, uint32_t* written) {
  if (!file || !file->data) return 0;
  uint32_t n = span(file, length);
  memcpy(file->data + file->position, source, n);
  file->position += n;
  if (written) *written = n;
  return 1;
}

int up_ReadMemoryFile(MemoryFile* file, void* destination, uint32_t length, uint32_t* read) {
  if (!file || !file->data) return 0;
  uint32_t n = span(file, length);
  memcpy(destination, file->data + file->position, n);
  file->position += n;
  if (read) *read = n;
  return 1;
}

uint32_t up_SetMemoryFilePointer(MemoryFile* file, int64_t offset, int whence) {
  if (!file) return 0;
  uint32_t before = file->position;
  int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t{file->position} : int64_t{file->size};
  int64_t at = base + offset;
  // Clamped in 64 bits before the cast: at position 40, offset -50 from there gives -10 and lands
  // on 0.
  file->position = (uint32_t)(at < 0 ? 0 : at > int64_t{file->size} ? int64_t{file->size} : at);
  return before;
}

uint32_t up_GetMemoryFileSize(const MemoryFile* file) { return file ? file->size : 0; }

int stricmp(const char* a, const char* b) {
  auto low = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (;; ++a, ++b) {
    int d = low((unsigned char)*a) - low((unsigned char)*b);
    // With d at 0 both characters are equal, so one null check ends both strings.
    if (d || !*a) return d;
  }
}

MemoryFile* ram_fopen(const char* name, const char*) {
  MemoryFile* file = nullptr;
  if (stricmp(name, "tcboot.rom") == 0) file = g_pBootMemoryFile;
  else if (stricmp(name, "linux.rom") == 0) file = g_pLinuxMemoryFile;
  else if (stricmp(name, "ramdisk.rom") == 0) file = g_pRamdiskMemoryFile;
  else {
    soc_log_error("unknown file name %s \n", name);
    return nullptr;
  }
  soc_log_info("filename=%s \n", name);
  soc_log_info("filename memory file addrss = 0x%" PRIxPTR " \n", (uintptr_t)file);
  if (file) file->position = 0;
  return file;
}

size_t ram_fread(void* buffer, size_t size, size_t count, MemoryFile* file) {
  if (!size || !count || !file) return 0;
  uint64_t want = uint64_t{size} * count;
  uint32_t got = 0;
  up_ReadMemoryFile(file, buffer, want > UINT32_MAX ? UINT32_MAX : (uint32_t)want, &got);
  // Only whole items count, but the position moves past a partial one: size 4, count 3 with 10
  // bytes left gives 2 and leaves the position at the end.
  return got / size;
}

// An offset out of range is clamped and still returns 0.
int ram_fseek(MemoryFile* file, long offset, int whence) {
  if (!file || whence < 0 || whence > 2) return 1;
  up_SetMemoryFilePointer(file, offset, whence);
  return 0;
}

long ram_ftell(MemoryFile* file) { return file ? (long)(file->position < file->size ? file->position : file->size) : 0; }

int ram_fstat(MemoryFile* file, struct stat* st) {
  if (!file || !st) return -1;
  memset(st, 0, sizeof *st);
  st->st_size = file->size;
  return 0;
}

int ram_fclose(MemoryFile*) { return 0; }
