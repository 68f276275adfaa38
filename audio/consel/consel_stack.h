// A byte stack of variable-size items in segments of one capacity. An item is its data followed
// by its length as a 4-byte big-endian number (length + 4 bytes) and must fit into one segment.
// The first segment is the handle; a growable stack links further segments when one is full.
#pragma once

#include <cstdint>

struct ConselStack {
  ConselStack* current;  // in the first segment: where push and pop work
  int32_t capacity;      // storage bytes per segment
  int32_t free_bytes;
  int32_t count;  // items of this segment
  uint32_t growable;
  unsigned char* top;  // where the next item goes
  unsigned char* base;
  unsigned char* end;
  ConselStack* prev;
  ConselStack* next;
  // then the segment's storage
};

ConselStack* consel_stack_open(int capacity);
ConselStack* consel_stack_openex(int capacity, uint32_t growable);
// 1, or 0 for a bad argument, a full fixed stack, an item larger than a segment or no memory.
int consel_stack_push(ConselStack* stack, const void* data, int length);
// The top item's length, after copying it out and removing it when out is not null (a null
// out peeks); 0 when the stack is empty.
int consel_stack_pop(ConselStack* stack, void* out);
int consel_stack_isempty(const ConselStack* stack);
void consel_stack_close(ConselStack* stack);
void consel_stack_pushsize(unsigned char* place, uint32_t n);
uint32_t consel_stack_popsize(const unsigned char* end);
