// Physically contiguous memory: the codec pool over the region the kernel publishes in
// "/proc/soc/vcodec_addr" and "/proc/soc/vcodec_size", and mappings of physical ranges
// through "/dev/mem". Physical addresses are 32-bit words.
#pragma once

#include <cstdint>

// The scaler's 4 MiB work area, right after the pool.
extern unsigned int HW_MEM_BASE;

unsigned int sys_init_physical_size();
// Bytes at the start of the pool that each later sys_init_physical_size counts as already used
// (0, the default, hands out from the base). A region whose pool is not larger stays empty.
void sys_physical_set_reserve(unsigned int bytes);
unsigned int sys_malloc_physical_addr(unsigned int size);
void sys_free_physical_addr(unsigned int phys, unsigned int size);
unsigned int get_scaler_physical_address();
void Set_Scaler_PhyAddress(unsigned int base, unsigned int size);
// The codec kit's bitstream buffer, as mapped into this process.
void* get_CdkbitstramBufAddr();

// One-shot mappings: the device is opened for the mapping and closed at once.
void* sys_malloc_virtual_addr(int* fd, unsigned int phys, unsigned int size);
void sys_free_virtual_addr(int* fd, void* virt, unsigned int size);

// Mapping record of a driver: keeps its device open until DeInit_Virtual. fd 0: no device.
struct sys_virtual {
  int fd;
};
int Init_Virtual(sys_virtual* rec, const char* path);
void* SetVirtual(sys_virtual* rec, unsigned int phys, unsigned int size);
int FreeVirtual(sys_virtual* rec, void* virt, unsigned int size);
int DeInit_Virtual(sys_virtual* rec);

// A "/proc/soc" value: true when the file holds one value of the format ("0x%x", "%d").
bool sys_read_proc(const char* path, const char* format, void* value);
// The pool a codec region of region_mib MiB at base leaves without its last 4 MiB: 0 for a
// region of 4 MiB or less, or one that passes 4 GiB.
uint32_t sys_pool_size_of(uint32_t base, int region_mib);

// Bytes the pool can still hand out in one block (the fronts test a size from a stream first).
unsigned int sys_physical_left();
