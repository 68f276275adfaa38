// Allocation functions of the framework, the components and the codec kit: plain calls of the
// runtime library. What one of the first three returns is released with SOC_free.
#pragma once

#include <cstddef>

void* SOC_malloc(size_t size);
void* SOC_calloc(size_t count, size_t size);
void* SOC_realloc(void* ptr, size_t size);
void SOC_free(void* ptr);

// Test knob: the nth allocation (SOC_malloc, SOC_calloc or SOC_realloc) counted from this call
// fails and returns NULL; 0 turns the knob off.
void SOC_mem_fail_nth(unsigned long n);
