// The codec pool: blocks are carved one after another from the region's base. A small list of
// live blocks lets a free out of order lower the used size only to the end of the highest block
// still in use, so a later block never overlaps a live one.
#include "soc_log.h"
#include "sys/sys_physical.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cdk/cdk_core.h"

unsigned int HW_MEM_BASE;

namespace {

constexpr uint64_t kMiB = 1048576;
constexpr unsigned kScalerAreaMiB = 4;

struct PhysBlock {
  uint32_t offset;  // from the base
  uint32_t size;
};

struct PhysPool {
  uint32_t base;
  uint32_t size;
  uint32_t used;
  std::vector<PhysBlock> live;
};
PhysPool g_PhysPool;
// Bytes at the start of the pool counted as used at every set-up (the music player's 6 MiB).
uint32_t g_PhysReserve;

uint32_t reserved_floor(const PhysPool& pool) { return pool.size == 0 ? 0 : g_PhysReserve; }

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// mmap wants a page-aligned offset: map from the page below and point into it.
void* map_phys(int fd, unsigned int phys, unsigned int size) {
  size_t delta = phys % page_size();
  void* p = mmap(nullptr, size + delta, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(phys - delta));
  return p == MAP_FAILED ? nullptr : static_cast<char*>(p) + delta;
}

int unmap_virt(void* virt, unsigned int size) {
  size_t delta = reinterpret_cast<uintptr_t>(virt) % page_size();
  return munmap(static_cast<char*>(virt) - delta, size + delta);
}

}  // namespace

bool sys_read_proc(const char* path, const char* format, void* value) {
  FILE* f = fopen(path, "r");
  if (!f) return false;
  bool ok = fscanf(f, format, value) == 1;
  fclose(f);
  return ok;
}

uint32_t sys_pool_size_of(uint32_t base, int region_mib) {
  if (region_mib <= static_cast<int>(kScalerAreaMiB)) return 0;
  if (base + region_mib * kMiB > (uint64_t{1} << 32)) return 0;
  return static_cast<uint32_t>((region_mib - kScalerAreaMiB) * kMiB);
}

unsigned int sys_init_physical_size() {
  PhysPool& pool = g_PhysPool;
  unsigned int base = 0;
  bool have_base = sys_read_proc("/proc/soc/vcodec_addr", "0x%x", &base);
  if (have_base)
    soc_log_info("VPU ADDRESS : 0x%x\n", base);
  else
    soc_log_info("can not open VIDEO ADDRESS\n");
  // Without a base the pool stays empty rather than handing out address 0.
  pool.base = have_base ? base : 0;

  int region_mib = 0;
  if (sys_read_proc("/proc/soc/vcodec_size", "%d", &region_mib)) {
    pool.size = have_base ? sys_pool_size_of(pool.base, region_mib) : 0;
    soc_log_info("VPU SIZE : %d\n", static_cast<int>(pool.size));
  } else {
    pool.size = 0;
    soc_log_info("can not open VIDEO SIZE\n");
  }
  HW_MEM_BASE = pool.base + pool.size;
  // A pool no larger than the reserve has nothing to hand out: empty, as a missing file leaves it.
  if (pool.size <= g_PhysReserve && g_PhysReserve != 0) pool.size = 0;
  pool.used = reserved_floor(pool);
  pool.live.clear();
  return pool.base;
}

unsigned int sys_malloc_physical_addr(unsigned int size) {
  PhysPool& pool = g_PhysPool;
  // Compared before adding: a huge size must not wrap past the test.
  if (size > pool.size - pool.used) {
    fprintf(stderr, "sys_malloc_physical_addr: pool exhausted (%u bytes asked, %u of %u used)\n", size, pool.used,
            pool.size);
    exit(-1);
  }
  uint32_t offset = pool.used;
  pool.used += size;
  if (size > 0) pool.live.push_back({offset, size});
  return pool.base + offset;
}

void sys_free_physical_addr(unsigned int phys, unsigned int size) {
  PhysPool& pool = g_PhysPool;
  uint32_t offset = phys - pool.base;
  auto it = std::find_if(pool.live.rbegin(), pool.live.rend(), [&](const PhysBlock& b) { return b.offset == offset; });
  if (it == pool.live.rend()) {
    // Not a block of this pool: lower the used size by the size, as the bump pool always did.
    pool.used = std::max(pool.used - std::min(size, pool.used), reserved_floor(pool));
    std::erase_if(pool.live, [&](const PhysBlock& b) { return b.offset + b.size > pool.used; });
    return;
  }
  pool.live.erase(std::next(it).base());
  pool.used = reserved_floor(pool);
  for (const PhysBlock& b : pool.live) pool.used = std::max(pool.used, b.offset + b.size);
}

unsigned int get_scaler_physical_address() {
  HW_MEM_BASE = g_PhysPool.base + g_PhysPool.size;
  return HW_MEM_BASE;
}

void Set_Scaler_PhyAddress(unsigned int base, unsigned int size) { HW_MEM_BASE = base + size; }

void* get_CdkbitstramBufAddr() { return reinterpret_cast<void*>(SOC_CDK_GetBitstreamBufAddr(1)); }

void* sys_malloc_virtual_addr(int* fd, unsigned int phys, unsigned int size) {
  int dev = open("/dev/mem", O_RDWR | O_NONBLOCK);
  if (fd) *fd = dev;
  if (dev < 0) {
    soc_log_error("mem dirver open fail\n");
    return nullptr;
  }
  void* virt = map_phys(dev, phys, size);
  close(dev);
  return virt;
}

void sys_free_virtual_addr(int* fd, void* virt, unsigned int size) {
  if (virt) unmap_virt(virt, size);
}

int Init_Virtual(sys_virtual* rec, const char* path) {
  rec->fd = 0;
  int fd = open(path, O_RDWR);
  if (fd > 0) {
    rec->fd = fd;
    return 1;
  }
  if (fd == 0) close(fd);
  return 0;
}

void* SetVirtual(sys_virtual* rec, unsigned int phys, unsigned int size) {
  if (rec->fd <= 0) return nullptr;
  return map_phys(rec->fd, phys, size);
}

int FreeVirtual(sys_virtual* rec, void* virt, unsigned int size) {
  if (rec->fd <= 0 || !virt) return 0;
  unmap_virt(virt, size);
  return 1;
}

int DeInit_Virtual(sys_virtual* rec) {
  if (rec->fd > 0) {
    close(rec->fd);
    rec->fd = 0;
  }
  return 1;
}

unsigned int sys_physical_left() { return g_PhysPool.size - g_PhysPool.used; }

void sys_physical_set_reserve(unsigned int bytes) { g_PhysReserve = bytes; }
