// The file layer over the platform's wide-path file functions.
#include "consel_file.h"

#include <cstdlib>

#include "soc_log.h"
#include "zarnof/zarnof_file.h"
#include "zarnof/zarnof_ipc.h"

namespace {

constexpr DWORD conDisposition[] = {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING};
constexpr DWORD conSeekMethod[] = {FILE_CURRENT, FILE_END, FILE_BEGIN};  // by origin

// size x count, or -1 when it is negative or does not fit a DWORD.
int64_t total_bytes(int size, int count) {
  int64_t n = (int64_t)size * count;
  return size < 0 || count < 0 || n > 0x7FFFFFFF ? -1 : n;
}

}  // namespace

HANDLE consel_fopen(const char16_t* path, int access, int disposition) {
  DWORD rights = ((access & CONSEL_FILE_READ) ? GENERIC_READ : 0u) | ((access & CONSEL_FILE_WRITE) ? GENERIC_WRITE : 0u);
  DWORD how = disposition >= 0 && disposition < 5 ? conDisposition[disposition] : 0u;
  HANDLE h = CreateFileW(path, rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, how, FILE_ATTRIBUTE_NORMAL, 0);
  return h == INVALID_HANDLE_VALUE ? 0 : h;
}

int consel_fread(void* buffer, int size, int count, HANDLE file) {
  int64_t n = total_bytes(size, count);
  DWORD got = 0;
  if (n < 0 || !ReadFile(file, buffer, (DWORD)n, &got, nullptr)) return 0;
  return (int)got;
}

int consel_fwrite(const void* buffer, int size, int count, HANDLE file) {
  int64_t n = total_bytes(size, count);
  DWORD put = 0;
  BOOL ok = n >= 0 && WriteFile(file, buffer, (DWORD)n, &put, nullptr);
  soc_log_info("file handle=%x,size=%d,block=%d,rlt=%d,rd=%d\n", file, size, count, ok, (int)put);
  // A short write is a failed one: the caller's record is not on the medium.
  return ok && (int64_t)put == n ? (int)n : 0;
}

long consel_fseek(HANDLE file, long offset, int origin) {
  if (origin < 0 || origin > 2) return 0;
  LONG high = (LONG)(offset >> 32);
  DWORD low = SetFilePointer(file, (LONG)offset, &high, conSeekMethod[origin]);
  if (low == INVALID_SET_FILE_POINTER) return -1;
  return (long)((uint64_t)(uint32_t)high << 32 | low);
}

long consel_ftell(HANDLE file) { return consel_fseek(file, 0, CONSEL_SEEK_CUR); }

void consel_fclose(HANDLE file) {
  if (file) CloseHandle(file);
}

void consel_fsync() {
  if (system("sync") != 0) soc_log_error("consel_fsync:sync failed\n");
}
