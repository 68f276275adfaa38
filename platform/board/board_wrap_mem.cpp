// The wrap of mmap and the models' map checks: a descriptor of a model that checks its
// mappings (a layer's memory) is mapped only within what the model allows; every other mapping
// goes to libc unchanged. Any other handling of mmap joins this one wrap, after
// board_model_map_allowed: mappings of "/dev/mem" are checked and entered in the
// physical-memory table (board_mem.cpp), which munmap keeps in step.
#include <cerrno>
#include <mutex>
#include <sys/mman.h>

#include "board_internal.h"
#include "board_mem_map.h"

extern "C" {
void* __real_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset);
void* __real_mmap64(void* addr, size_t len, int prot, int flags, int fd, off64_t offset);
void* __wrap_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset);
void* __wrap_mmap64(void* addr, size_t len, int prot, int flags, int fd, off64_t offset);
int __real_munmap(void* addr, size_t len);
int __wrap_munmap(void* addr, size_t len);
}

namespace {

struct map_check {
  const board_model* model;
  int (*check)(int fd, size_t len, off_t offset);
  off_t (*base)(int fd);
};

std::mutex g_map_lock;
map_check g_map_checks[16];
int g_map_check_count;

}  // namespace

namespace {

map_check* map_entry(const board_model* model) {
  for (int i = 0; i < g_map_check_count; ++i)
    if (g_map_checks[i].model == model) return &g_map_checks[i];
  if (g_map_check_count == (int)(sizeof g_map_checks / sizeof g_map_checks[0])) return nullptr;
  g_map_checks[g_map_check_count] = map_check{model, nullptr, nullptr};
  return &g_map_checks[g_map_check_count++];
}

}  // namespace

void board_model_set_map_check(const board_model* model, int (*check)(int fd, size_t len, off_t offset)) {
  std::lock_guard<std::mutex> hold(g_map_lock);
  if (map_check* e = map_entry(model)) e->check = check;
}

void board_model_set_map_base(const board_model* model, off_t (*base)(int fd)) {
  std::lock_guard<std::mutex> hold(g_map_lock);
  if (map_check* e = map_entry(model)) e->base = base;
}

bool board_model_map_allowed(int fd, size_t len, off_t* offset) {
  if (fd < 0) return true;
  const board_model* m = board_model_fd_find(fd);
  if (!m) return true;
  map_check e{};
  {
    std::lock_guard<std::mutex> hold(g_map_lock);
    for (int i = 0; i < g_map_check_count; ++i)
      if (g_map_checks[i].model == m) e = g_map_checks[i];
  }
  if (e.check && e.check(fd, len, *offset) != 0) return false;
  if (e.base) *offset += e.base(fd);
  return true;
}

namespace {

template <typename Off, typename Real>
void* map_any(Real real, void* addr, size_t len, int prot, int flags, int fd, Off offset) {
  bool mem = false;
  off_t file_offset = (off_t)offset;
  if (!board_model_map_allowed(fd, len, &file_offset) || !board_mem_map_check(fd, len, file_offset, flags, &mem))
    return MAP_FAILED;
  offset = (Off)file_offset;
  void* p = real(addr, len, prot, flags, fd, offset);
  if (p != MAP_FAILED) board_mem_mapped(p, len, (off_t)offset, mem);
  return p;
}

}  // namespace

void* __wrap_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) {
  return map_any(__real_mmap, addr, len, prot, flags, fd, offset);
}

void* __wrap_mmap64(void* addr, size_t len, int prot, int flags, int fd, off64_t offset) {
  return map_any(__real_mmap64, addr, len, prot, flags, fd, offset);
}

int __wrap_munmap(void* addr, size_t len) {
  int rc = __real_munmap(addr, len);
  if (rc == 0) board_mem_unmapped(addr, len);
  return rc;
}
