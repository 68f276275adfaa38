/*
 * Hands out blocks of one physically contiguous region by moving offsets, and keeps picture sizes
 * and bus clock switches for the image code. Init reads the region from proc and opens the pool; a
 * reservation then moves CurAddr to the new block, whose addresses the getters return until the
 * next reservation or give-back. The state is one global without a lock, so a reservation and the
 * reads of its addresses must not interleave with another caller's.
 */
#include "sys/soc_image_util.h"
#include "soc_log.h"
#include "sys/sys_ckc.h"
#include "sys/sys_physical.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

SOC_PhyMemory gPhyMemory;

namespace {

// Width and height pairs: default, decoder default, decoder scale limit. Zero until set.
int g_image_sizes[6];

// Moves CurAddr past the newest block and writes the rounded size back through size. With align
// 32, a request of 100 becomes 128 at offsets 0 to 128; a following 50 becomes 64 at 128 to 192.
// align must be a power of two for the mask to work, and it rounds the size, not the address. A
// size of 0 succeeds without moving anything.
int check_available(uint32_t* size, uint32_t align) {
  SOC_PhyMemory& m = gPhyMemory;
  // Rounded in 64 bits: 0xFFFFFFF0 becomes 0x100000000 and is refused, where 32 bits would wrap to
  // 0.
  uint64_t rounded = (uint64_t{*size} + align - 1) & ~uint64_t{align - 1};
  if (rounded > UINT32_MAX) return 0;
  uint32_t s = static_cast<uint32_t>(rounded);
  *size = s;
  if (s == 0) return 1;
  uint32_t prev = m.CurAddr.end_offset == 0 ? 0 : m.CurAddr.end_offset - m.CurAddr.start_offset;
  // start_offset + prev is the end of the newest block. A block that would reach exactly the
  // pool's end is refused too, and a closed pool of size 0 refuses any nonzero request.
  if (uint64_t{s} + m.CurAddr.start_offset + prev >= m.size) return 0;
  m.CurAddr.phy_addr += prev;
  m.CurAddr.vir_addr += prev;
  m.CurAddr.start_offset += prev;
  m.CurAddr.end_offset += s;
  m.RemainSize = m.size - m.CurAddr.start_offset - s;
  return 1;
}

// The peripheral buses the image hardware runs on: graphics, video, video codec.
void image_buses_to(unsigned char item) {
  for (int bus = 1; bus <= 3; ++bus) {
    unsigned char it = item;
    fbus_ckc_set(&it, bus);
  }
}

}  // namespace

// base may already be overwritten when the result is false, while mib is written on success alone.
// A negative size counts as unreadable, since the cast would turn it into a huge one.
bool soc_image_read_region(uint32_t* base, uint32_t* mib, const char* no_addr, const char* no_size) {
  int v = 0;
  if (!sys_read_proc("/proc/soc/vcodec_addr", "0x%x", base)) return soc_log_info("%s\n", no_addr), false;
  if (!sys_read_proc("/proc/soc/vcodec_size", "%d", &v) || v < 0) return soc_log_info("%s\n", no_size), false;
  *mib = static_cast<uint32_t>(v);
  return true;
}

// vir_base must map the same region that proc describes, because one offset serves both addresses.
// If the region cannot be read, the pool keeps its former state.
void SOC_Image_Util_PhyMemoryInit(uintptr_t vir_base) {
  uint32_t base = 0, mib = 0;
  if (!soc_image_read_region(&base, &mib, "can not open VIDEO ADDRESS", "can not open VIDEO SIZE")) return;
  soc_log_info("VPU ADDRESS : 0x%x\n", base);
  soc_log_info("VPU SIZE : 0x%x \n", mib);
  // A region of the scaler area or less, or one past 4 GiB, leaves the pool closed.
  uint32_t size = sys_pool_size_of(base, static_cast<int>(mib));
  // Both offsets at 0 mean that nothing is handed out, so the first block starts at the base.
  gPhyMemory = SOC_PhyMemory{{base, vir_base, 0, 0}, vir_base, base, size, size, size};
}

int SOC_Image_Util_PhyMemoryCheckAvailable(uint32_t* size) { return check_available(size, 32); }
int SOC_Image_Util_PhyMemoryCheckAvailable4K(uint32_t* size) { return check_available(size, 4096); }
// Valid for the block of the last successful reservation; fetch it before reserving again.
uint32_t SOC_Image_Util_PhyMemoryGetPhyAddr() { return gPhyMemory.CurAddr.phy_addr; }
uintptr_t SOC_Image_Util_PhyMemoryGetVirtualAddr() { return gPhyMemory.CurAddr.vir_addr; }
uint32_t SOC_Image_Util_PhyMemoryGetRemainSize() { return gPhyMemory.RemainSize; }
// A zero size closes the pool until the next init.
void SOC_Image_Util_PhyMemoryDeInit() { gPhyMemory = SOC_PhyMemory{}; }

void SOC_Image_Util_PhyMemoryInfo() {
  const char* rule = "=========================================\n";
  soc_log_info("%s", rule);
  soc_log_info("gPhyMemory.CurAddr.phy_addr : 0x%x \n", gPhyMemory.CurAddr.phy_addr);
  soc_log_info("gPhyMemory.CurAddr.vir_addr : 0x%lx \n", static_cast<unsigned long>(gPhyMemory.CurAddr.vir_addr));
  soc_log_info("gPhyMemory.CurAddr.start_offset : 0x%x \n", gPhyMemory.CurAddr.start_offset);
  soc_log_info("gPhyMemory.CurAddr.end_offset : 0x%x \n", gPhyMemory.CurAddr.end_offset);
  soc_log_info("gPhyMemory.RemainSize : 0x%x \n", gPhyMemory.RemainSize);
  soc_log_info("%s", rule);
}

// size must be the rounded value the reservation wrote back. With blocks of 128 and 64, giving
// back 64 leaves offsets 64 to 128, so the next block starts at 128 again. The addresses then
// point at 64, not at the start of the older block.
int SOC_Image_Util_PhyMemoryRecover(uint32_t size) {
  SOC_PhyMemory& m = gPhyMemory;
  // More than was handed out (a give-back after a refused reservation) would wrap the offsets.
  if (size == 0 || size > m.CurAddr.end_offset) return 1;
  if (size == m.CurAddr.end_offset) {
    m.CurAddr = SOC_PhyBlock{m.phy_base, m.vir_base, 0, 0};
    m.RemainSize = m.size;
    return 1;
  }
  // Capped at start_offset so that the start cannot drop below the pool's base.
  uint32_t back = std::min(size, m.CurAddr.start_offset);
  m.CurAddr.start_offset -= back;
  m.CurAddr.phy_addr -= back;
  m.CurAddr.vir_addr -= back;
  m.CurAddr.end_offset -= size;
  m.RemainSize += size;
  return 1;
}

void SOC_Image_Util_CallPhyMemoryInit(uintptr_t vir_base) { SOC_Image_Util_PhyMemoryInit(vir_base); }
int SOC_Image_Util_CallPhyMemoryCheckAvailable(uint32_t* size) { return SOC_Image_Util_PhyMemoryCheckAvailable(size); }
uint32_t SOC_Image_Util_CallPhyMemoryGetPhyAddr() { return SOC_Image_Util_PhyMemoryGetPhyAddr(); }
uintptr_t SOC_Image_Util_CallPhyMemoryGetVirtualAddr() { return SOC_Image_Util_PhyMemoryGetVirtualAddr(); }
uint32_t SOC_Image_Util_CallPhyMemoryGetRemainSize() { return SOC_Image_Util_PhyMemoryGetRemainSize(); }
void SOC_Image_Util_CallPhyMemoryDeInit() { SOC_Image_Util_PhyMemoryDeInit(); }
void SOC_Image_Util_CallPhyMemoryInfo() { SOC_Image_Util_PhyMemoryInfo(); }
int SOC_Image_Util_CallPhyMemoryRecover(uint32_t size) { return SOC_Image_Util_PhyMemoryRecover(size); }

void image_set_image_default_width(int v) { g_image_sizes[0] = v; }
void image_set_image_default_height(int v) { g_image_sizes[1] = v; }
void image_set_image_dec_default_width(int v) { g_image_sizes[2] = v; }
void image_set_image_dec_default_height(int v) { g_image_sizes[3] = v; }
void image_set_image_dec_scale_limit_width(int v) { g_image_sizes[4] = v; }
void image_set_image_dec_scale_limit_height(int v) { g_image_sizes[5] = v; }
void image_set_image_frame_size(int width, int height) {
  for (int i = 0; i < 6; i += 2) {
    g_image_sizes[i] = width;
    g_image_sizes[i + 1] = height;
  }
}
int image_get_image_default_width() { return g_image_sizes[0]; }
int image_get_image_default_height() { return g_image_sizes[1]; }
int image_get_image_dec_default_width() { return g_image_sizes[2]; }
int image_get_image_dec_default_height() { return g_image_sizes[3]; }
int image_get_image_dec_scale_limit_width() { return g_image_sizes[4]; }
int image_get_image_dec_scale_limit_height() { return g_image_sizes[5]; }

void SOC_Image_Util_CallPerfomance_Measure_Init() {}
void SOC_Image_Util_CallPerfomance_Measure_Start() {}
void SOC_Image_Util_CallPerfomance_Measure_End() {}

void soc_image_app_fbus_set_on() { image_buses_to(1); }
// Item 31 is preset 60000, or 6 MHz, the slowest one that the read-back list of cur_ckc_get still
// contains.
void soc_image_app_fbus_set_off() { image_buses_to(31); }
