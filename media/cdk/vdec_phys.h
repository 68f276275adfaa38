// Physically contiguous buffers of the decode and encode fronts, taken through the kit's
// service hooks. Sizes that come from a stream are tested against what the pool has left, in
// 64-bit arithmetic, before anything is taken.
#pragma once

#include <cstdint>

struct vdec_phys_t {
  uint32_t phys;
  uint8_t* virt;  // null when not mapped
  uint32_t size;
  int fd;
};

// Takes size bytes (rounded up to 4096) and maps them when map is set. On failure prints
// pa_fail or va_fail and answers -1; what was taken stays in *b until vdec_phys_free.
int vdec_phys_alloc(vdec_phys_t* b, uint64_t size, bool map, const char* pa_fail, const char* va_fail);
// Frees the mapping and the block, each only when taken, and clears *b.
void vdec_phys_free(vdec_phys_t* b);
// count frames of frame_size bytes rounded up to 4096; 0 when either is not positive or the
// area passes 32 bits.
uint64_t vdec_area_of(int64_t count, int64_t frame_size);

// The software decoders' output frames: count frames of one size in one area, used in turn.
struct vdec_ring_t {
  vdec_phys_t area;
  uint32_t frame_size;  // rounded up to 4096
  int count;
  int next;
};
int vdec_ring_alloc(vdec_ring_t* r, int count, uint64_t frame_bytes, const char* pa_fail, const char* va_fail);
void vdec_ring_free(vdec_ring_t* r);
// The frame to write next (phys, virt), then advance with vdec_ring_advance.
uint32_t vdec_ring_phys(const vdec_ring_t* r);
uint8_t* vdec_ring_virt(const vdec_ring_t* r);
void vdec_ring_advance(vdec_ring_t* r);
