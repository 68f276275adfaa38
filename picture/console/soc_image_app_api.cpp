/*
 * Maps the picture memory pool through "/dev/mem", carves display buffers from it and copies the
 * chosen one to the video layer. soc_image_app_memory_init comes first: it clears the shared
 * records, opens the pool and reserves the decoder buffer; the other buffers are reserved on
 * demand. g_buf holds every block, and its valid number selects what soc_image_app_socdec_display
 * shows. A block counts as present only while its size is not 0.
 */
#include "soc_image_app_api.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "sys/soc_image_util.h"

namespace {

soc_image_gbuf g_buf;
soc_image_reg_value g_reg;
bool g_reg_open;

// The address calls name no block, so they must directly follow the successful check they belong
// to. The size kept is the one the check left in s, since recover() has to give back that same
// amount. On refusal only the size is reset; the addresses keep their old values.
bool reserve(soc_image_block* b, uint32_t size) {
  uint32_t s = size;
  if (size == 0 || SOC_Image_Util_CallPhyMemoryCheckAvailable(&s) != 1) {
    b->size = 0;
    return false;
  }
  b->phy = SOC_Image_Util_CallPhyMemoryGetPhyAddr();
  b->addr = SOC_Image_Util_CallPhyMemoryGetVirtualAddr();
  b->size = s;
  return true;
}

// The pool is told a byte count and not which block, hence the newest-first order. Zeroing the
// size makes a second recover of the same block do nothing.
void recover(soc_image_block* b) {
  if (b->size) SOC_Image_Util_CallPhyMemoryRecover(b->size);
  b->size = 0;
}

// Two bytes per pixel, worked out in 64 bits: 1280 x 720 gives 1843200, while 65536 x 65536 would
// need 2^33 bytes and gives 0. A 0 makes reserve() refuse and leaves Fb0 unmapped.
uint32_t bytes(int32_t w, int32_t h) {
  const int64_t n = int64_t(w) * h * 2;
  return w > 0 && h > 0 && n <= UINT32_MAX ? static_cast<uint32_t>(n) : 0;
}

// The video layer mapped for a copy of want bytes (cut to the layer's size).
struct Fb0 {
  int fd = -1;
  void* map = MAP_FAILED;
  size_t length = 0;
  // Any early return leaves map at MAP_FAILED, which ok() reports, and the destructor still closes
  // a descriptor that was opened.
  explicit Fb0(uint32_t want) {
    fd = open("/dev/fb0", O_RDWR);
    if (fd < 0) return;
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) < 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) < 0) return;
    // Because of this cut, users of the mapping must go by length and not by the size they asked
    // for. A length of 0 is not mapped, as mmap rejects it.
    length = want < fix.smem_len ? want : fix.smem_len;
    if (length) map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  ~Fb0() {
    if (map != MAP_FAILED) munmap(map, length);
    if (fd >= 0) close(fd);
  }
  bool ok() const { return map != MAP_FAILED; }
};

}  // namespace

soc_image_gbuf* soc_image_app_get_memory_buffer_ptr() { return &g_buf; }
soc_image_reg_value* soc_image_app_get_register_value_ptr() { return &g_reg; }

int soc_image_app_PhysicMemory_Init_open(uintptr_t* address) {
  if (Init_Virtual(&g_reg.map, "/dev/mem") < 0) {
    printf("PHY_MEMORY_OPEN_ERR \n");
    return 1;
  }
  // Set before the later steps can fail, so that the DeInit calls on those paths close the mapping
  // device.
  g_reg_open = true;
  uint32_t base = 0, mib = 0;
  const bool read = soc_image_read_region(&base, &mib, "can not open VIDEO ADDRESS", "can not open VIDEO SIZE");
  const uint32_t size = read ? sys_pool_size_of(base, static_cast<int>(mib)) : 0;
  if (size == 0) {  // no value to map: the pool stays closed
    soc_image_app_PhysicMemory_DeInit();
    return 1;
  }
  printf("VPU ADDRESS : 0x%x\n", base);
  printf("VPU SIZE : 0x%x\n", size);
  void* virt = SetVirtual(&g_reg.map, base, size);
  // pool_addr is still 0 here, so DeInit skips the unmapping and only closes the rest.
  if (!virt) {
    soc_image_app_PhysicMemory_DeInit();
    printf("PHY_MEMORY_MALLOC_ERR \n");
    return 2;
  }
  printf("CHECK Physical Area_START \n");
  memset(virt, 0, size);
  printf("CHECK Physical Area_SUCCESS \n");
  g_buf.pool_addr = reinterpret_cast<uintptr_t>(virt);
  g_buf.pool_size = size;
  // The allocator starts from the mapped address, so no block can be reserved before this point.
  SOC_Image_Util_CallPhyMemoryInit(g_buf.pool_addr);
  *address = g_buf.pool_addr;
  return 0;
}

// The pool is unmapped while g_reg.map is still open, and only then is the map closed. The address
// and the flag are cleared on the way, so a repeated call neither unmaps nor closes twice.
void soc_image_app_PhysicMemory_DeInit() {
  if (g_buf.pool_addr) FreeVirtual(&g_reg.map, reinterpret_cast<void*>(g_buf.pool_addr), g_buf.pool_size);
  g_buf.pool_addr = 0;
  g_buf.pool_size = 0;
  SOC_Image_Util_CallPhyMemoryDeInit();
  if (g_reg_open) DeInit_Virtual(&g_reg.map);
  g_reg_open = false;
}

// Call this with the pool closed: it overwrites both records, including the pool address that
// DeInit needs for unmapping.
int soc_image_app_memory_init() {
  g_buf = soc_image_gbuf{};
  g_reg = soc_image_reg_value{};
  uintptr_t base = 0;
  const int r = soc_image_app_PhysicMemory_Init_open(&base);
  if (r != 0) return r;
  // A refused decoder buffer does not change the result of 0; it shows only as dec.size 0.
  soc_image_app_PhysicMemory_Init_dec_buf(image_get_image_dec_default_width(), image_get_image_dec_default_height());
  return 0;
}

void soc_image_app_memory_deinit() {
  soc_image_app_PhysicMemory_DeInit();
  // Cleared last, because DeInit reads the pool's address and size from this record.
  g_buf = soc_image_gbuf{};
}

// An existing block is kept, not replaced. The result is 0 on every path, so a caller learns of a
// refusal from first.size.
int soc_image_app_PhysicMemory_Init_first_buf() {
  if (g_buf.first.size) {
    printf("[ERROR] soc_image_app_PhysicMemory_Init_first_buf \n");
    return 0;
  }
  if (!reserve(&g_buf.first, bytes(image_get_image_default_width(), image_get_image_default_height())))
    printf("[ERROR]soc_image_app_PhysicMemory_Init_first_buf \n");
  return 0;
}

int soc_image_app_PhysicMemory_Init_second_buf() {
  if (g_buf.second.size) return 0;
  if (!reserve(&g_buf.second, bytes(image_get_image_default_width(), image_get_image_default_height())))
    printf("[ERROR] soc_image_app_PhysicMemory_Init_second_buf \n");
  return 0;
}

int soc_image_app_PhysicMemory_Init_dec_buf(int32_t w, int32_t h) {
  printf("soc_image_app_PhysicMemory_Init_dec_buf \n");
  if (g_buf.dec.size) {
    printf("[ERROR] soc_image_app_PhysicMemory_Init_dec_buf \n");
    return 0;
  }
  // The dimensions are recorded before the reservation and remain even if it is refused, so they
  // do not prove that the buffer exists.
  g_buf.dec.width = w;
  g_buf.dec.height = h;
  if (!reserve(&g_buf.dec, bytes(w, h))) printf("[ERROR] soc_image_app_PhysicMemory_Init_dec_buf");
  return 0;
}

int soc_image_app_PhysicMemory_Init_decbackup_buf(int32_t w, int32_t h) {
  if (g_buf.backup.size) {
    printf("[ERROR] soc_image_app_PhysicMemory_Init_decbackup_buf");
    return 0;
  }
  g_buf.backup.width = w;
  g_buf.backup.height = h;
  printf("soc_image_app_PhysicMemory_Init_decbackup_buf() :%u  \n", bytes(w, h));
  reserve(&g_buf.backup, bytes(w, h));
  return 0;
}

void soc_image_app_PhysicMemory_Recover_first_buf() { recover(&g_buf.first); }
void soc_image_app_PhysicMemory_Recover_second_buf() { recover(&g_buf.second); }
void soc_image_app_PhysicMemory_Recover_decbackup_buf() { recover(&g_buf.backup); }
void soc_image_app_PhysicMemory_Recover_dec_buf() {
  printf("soc_image_app_PhysicMemory_Recover_dec_buf \n");
  recover(&g_buf.dec);
}

int soc_image_app_memory_memset_buf(soc_image_block* b, int32_t flag) {
  if (!b || !b->size || !b->addr) {
    printf("[ERROR] soc_image_app_PhysicMemory_memset_dec_buf \n");
    return 0;
  }
  auto* p = reinterpret_cast<unsigned char*>(b->addr);
  if (flag) {
    memset(p, 0, b->size);
  } else {
    // Luma 0 with chroma 128 is black without a tint. The second length is a subtraction so that
    // an odd size is covered too: 7 bytes split into 3 and 4.
    memset(p, 0, b->size / 2);
    memset(p + b->size / 2, 128, b->size - b->size / 2);
  }
  return 0;
}

int32_t soc_image_app_get_valid_buffer() { return g_buf.valid; }
void soc_image_app_set_valid_buffer(int32_t n) { g_buf.valid = n; }

// The size is not looked at, and recover() leaves the address in place, so check that the block is
// still reserved before using the result.
uintptr_t soc_image_app_get_valid_buffer_ptr(int32_t n) {
  switch (n) {
    case SOC_IMAGE_BUF_DEC: return g_buf.dec.addr;
    case SOC_IMAGE_BUF_FIRST: return g_buf.first.addr;
    case SOC_IMAGE_BUF_SECOND: return g_buf.second.addr;
    default: return static_cast<uintptr_t>(n);
  }
}

uintptr_t soc_image_app_get_valid_phy_buffer_ptr(int32_t n) {
  switch (n) {
    case SOC_IMAGE_BUF_DEC: return g_buf.dec.phy;
    case SOC_IMAGE_BUF_FIRST: return g_buf.first.phy;
    case SOC_IMAGE_BUF_SECOND: return g_buf.second.phy;
    default: return static_cast<uintptr_t>(n);
  }
}

int soc_image_app_socdec_display(int32_t w, int32_t h) {
  const uint32_t n = bytes(w, h);
  Fb0 fb(n);
  if (!fb.ok()) return -1;
  // Clearing first means a block smaller than the mapping leaves the remainder at 0 instead of
  // showing the previous picture.
  memset(fb.map, 0, fb.length);
  const int32_t valid = g_buf.valid;
  const soc_image_block* b = valid == SOC_IMAGE_BUF_FIRST    ? &g_buf.first
                             : valid == SOC_IMAGE_BUF_SECOND ? &g_buf.second
                             : valid == SOC_IMAGE_BUF_DEC    ? &g_buf.dec
                                                             : nullptr;
  if (b && b->size && b->addr) {
    // The smaller size bounds both sides: with 1843200 bytes mapped and a block of 768000, only
    // 768000 are copied.
    const size_t copy = fb.length < b->size ? fb.length : b->size;
    memcpy(fb.map, reinterpret_cast<const void*>(b->addr), copy);
  }
  return 0;
}

// The source must hold at least the mapped length, at most width x height x 2 bytes, since its own
// size is not known here. A null source leaves the layer as it was.
int soc_image_app_socdec_nonreset_display(const void* source, int32_t w, int32_t h) {
  Fb0 fb(bytes(w, h));
  if (!fb.ok()) return -1;
  if (source) memcpy(fb.map, source, fb.length);
  return 0;
}

int soc_image_app_socdec_display_buffer_reset() {
  Fb0 fb(bytes(image_get_image_default_width(), image_get_image_default_height()));
  if (!fb.ok()) return -1;
  // Clears only the area of a default-size picture, or the whole layer if that is smaller.
  memset(fb.map, 0, fb.length);
  return 0;
}
