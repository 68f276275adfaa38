// The picture console's display buffers: blocks of the physically contiguous pool for the
// decoded picture, the scaled and rotated copies and the slide show's backup, and the copies
// of the picture to show into the video layer "/dev/fb0".
#pragma once

#include <cstdint>

#include "sys/sys_physical.h"

struct soc_image_block {
  uintptr_t addr;  // virtual
  uint32_t phy;
  uint32_t size;  // bytes, 0 when not made
  int32_t width, height;
};

// Buffer numbers.
enum : int32_t { SOC_IMAGE_BUF_NONE = 0, SOC_IMAGE_BUF_DEC = 1, SOC_IMAGE_BUF_FIRST = 2, SOC_IMAGE_BUF_SECOND = 3,
                 SOC_IMAGE_BUF_BACKUP = 4 };

struct soc_image_gbuf {
  soc_image_block second;
  soc_image_block first;
  soc_image_block dec;
  soc_image_block backup;
  int32_t valid;       // the buffer that holds the picture to show
  uintptr_t pool_addr;  // the pool's mapping (kept apart from the buffers it is carved into)
  uint32_t pool_size;
};

// The "/dev/mem" mapping the scaler and 2D-engine drivers are handed, and their window words.
struct soc_image_reg_value {
  sys_virtual map;
  void* window_a;
  void* window_b;
};

soc_image_gbuf* soc_image_app_get_memory_buffer_ptr();
soc_image_reg_value* soc_image_app_get_register_value_ptr();

// The records, the pool and the decoder buffer at the decoder default size: 0; 1 when the pool
// cannot be opened (a "/proc/soc" file missing or unreadable, a region of 4 MB or less, no
// "/dev/mem"); 2 without memory for the records or when the mapping fails.
int soc_image_app_memory_init();
void soc_image_app_memory_deinit();
int soc_image_app_PhysicMemory_Init_open(uintptr_t* address);
void soc_image_app_PhysicMemory_DeInit();

// Reservations (newest first back): a refused one leaves the size 0. Result 0.
int soc_image_app_PhysicMemory_Init_first_buf();
int soc_image_app_PhysicMemory_Init_second_buf();
int soc_image_app_PhysicMemory_Init_dec_buf(int32_t width, int32_t height);
int soc_image_app_PhysicMemory_Init_decbackup_buf(int32_t width, int32_t height);
void soc_image_app_PhysicMemory_Recover_first_buf();
void soc_image_app_PhysicMemory_Recover_second_buf();
void soc_image_app_PhysicMemory_Recover_decbackup_buf();
void soc_image_app_PhysicMemory_Recover_dec_buf();
// Black: flag 0 fills the first half with 0 and the second with 128 (YUV); else all 0.
int soc_image_app_memory_memset_buf(soc_image_block* block, int32_t flag);

int32_t soc_image_app_get_valid_buffer();
void soc_image_app_set_valid_buffer(int32_t n);
// Virtual / physical address of buffer 1, 2 or 3; other numbers come back unchanged.
uintptr_t soc_image_app_get_valid_buffer_ptr(int32_t n);
uintptr_t soc_image_app_get_valid_phy_buffer_ptr(int32_t n);

// "/dev/fb0": cleared, then width x height RGB565 from the valid buffer (none: left cleared),
// never more than the layer holds. 0, or -1 when the layer cannot be opened or mapped.
int soc_image_app_socdec_display(int32_t width, int32_t height);
int soc_image_app_socdec_nonreset_display(const void* source, int32_t width, int32_t height);
int soc_image_app_socdec_display_buffer_reset();
