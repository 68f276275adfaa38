#include "soc_mem.h"

#include <cstdlib>

void* SOC_malloc(size_t size) {
  return malloc(size);
}

void* SOC_calloc(size_t count, size_t size) {
  return calloc(count, size);
}

void* SOC_realloc(void* ptr, size_t size) {
  return realloc(ptr, size);
}

void SOC_free(void* ptr) {
  free(ptr);
}
