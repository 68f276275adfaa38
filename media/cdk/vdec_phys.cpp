/*
 * Takes blocks of physical memory in 4096-byte steps through the service hooks and cuts some of
 * them into rings of equal frames. Sizes are rounded and limited first, then the block is taken
 * and, if asked for, mapped; freeing goes the other way round. All state is in the caller's
 * records, and a zeroed record is a valid empty one. Allocation clears the record it is given, so
 * an earlier block must be freed first. A ring's next index picks the frame that both address
 * getters describe until vdec_ring_advance moves it.
 */
#include "cdk/vdec_phys.h"

#include <cstdio>

#include "cdk/cdk_core.h"
#include "soc_log.h"
#include "sys/sys_physical.h"

namespace {
// 1 becomes 4096, 4096 stays and 0 stays 0, which vdec_phys_alloc then refuses.
uint64_t round4k(uint64_t v) { return (v + 4095) & ~uint64_t{4095}; }
}  // namespace

uint64_t vdec_area_of(int64_t count, int64_t frame_size) {
  if (count <= 0 || frame_size <= 0) return 0;
  uint64_t area = round4k(static_cast<uint64_t>(count) * static_cast<uint64_t>(frame_size));
  // Block sizes and physical addresses are held in 32 bits, so a larger area would be cut off in
  // the casts.
  return area > 0xFFFFFFFFull ? 0 : area;
}

int vdec_phys_alloc(vdec_phys_t* b, uint64_t size, bool map, const char* pa_fail, const char* va_fail) {
  *b = {};
  size = round4k(size);
  // The pool ends the process when it runs out: a size it cannot give is refused here.
  if (size == 0 || size > sys_physical_left() || !cdk_sys_malloc_physical_addr) {
    soc_log_error("%s", pa_fail);
    return -1;
  }
  b->size = static_cast<uint32_t>(size);
  b->phys = cdk_sys_malloc_physical_addr(b->size);
  if (!b->phys) {
    soc_log_error("%s", pa_fail);
    b->size = 0;
    return -1;
  }
  if (!map) return 0;
  b->virt = cdk_sys_malloc_virtual_addr ? static_cast<uint8_t*>(cdk_sys_malloc_virtual_addr(&b->fd, b->phys, b->size))
                                        : nullptr;
  if (!b->virt) {
    soc_log_error("%s", va_fail ? va_fail : pa_fail);
    return -1;
  }
  return 0;
}

void vdec_phys_free(vdec_phys_t* b) {
  if (b->virt && cdk_sys_free_virtual_addr) cdk_sys_free_virtual_addr(&b->fd, b->virt, b->size);
  if (b->phys && cdk_sys_free_physical_addr) cdk_sys_free_physical_addr(b->phys, b->size);
  *b = {};
}

int vdec_ring_alloc(vdec_ring_t* r, int count, uint64_t frame_bytes, const char* pa_fail, const char* va_fail) {
  *r = {};
  // Each frame is rounded before it is multiplied, so that every frame starts on a 4096-byte
  // boundary: 38016 becomes 40960, and six frames take 245760 bytes.
  uint64_t frame = vdec_area_of(1, static_cast<int64_t>(frame_bytes));
  uint64_t area = vdec_area_of(count, static_cast<int64_t>(frame));
  if (frame == 0 || area == 0) {
    soc_log_error("%s", pa_fail);
    return -1;
  }
  if (vdec_phys_alloc(&r->area, area, true, pa_fail, va_fail) < 0) return -1;
  r->frame_size = static_cast<uint32_t>(frame);
  r->count = count;
  return 0;
}

void vdec_ring_free(vdec_ring_t* r) {
  vdec_phys_free(&r->area);
  *r = {};
}

uint32_t vdec_ring_phys(const vdec_ring_t* r) { return r->area.phys + static_cast<uint32_t>(r->next) * r->frame_size; }
uint8_t* vdec_ring_virt(const vdec_ring_t* r) { return r->area.virt + static_cast<size_t>(r->next) * r->frame_size; }
// With six frames, index 5 goes back to 0; an empty ring stays at 0 instead of dividing by zero.
void vdec_ring_advance(vdec_ring_t* r) { r->next = r->count ? (r->next + 1) % r->count : 0; }
