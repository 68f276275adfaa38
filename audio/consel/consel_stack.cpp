// The stack container.
#include "consel_stack.h"

#include <cstdlib>
#include <cstring>

#include "consel_debug.h"

namespace {

constexpr int conSizeBytes = 4;

// Header and storage share one allocation, with the storage starting at s + 1, so a single free
// releases a segment.
ConselStack* segment_new(int capacity, uint32_t growable) {
  auto* s = static_cast<ConselStack*>(malloc(sizeof(ConselStack) + (size_t)capacity));
  if (!s) return nullptr;
  // Clears the header alone: count, prev and next start at zero, while the storage stays unset
  // until a push fills it.
  memset(s, 0, sizeof *s);
  s->current = s;
  s->capacity = capacity;
  s->free_bytes = capacity;
  s->growable = growable;
  s->base = s->top = reinterpret_cast<unsigned char*>(s + 1);
  s->end = s->base + capacity;
  return s;
}

}  // namespace

ConselStack* consel_stack_open(int capacity) { return consel_stack_openex(capacity, 0); }

ConselStack* consel_stack_openex(int capacity, uint32_t growable) {
  if (capacity <= 0) {
    xobj_debug_linux_tryerr("stack:nstksize<=0\n");
    return nullptr;
  }
  ConselStack* s = segment_new(capacity, growable);
  if (!s) xobj_debug_linux_tryerr("stack:memory overflow\n");
  return s;
}

void consel_stack_pushsize(unsigned char* place, uint32_t n) {
  place[0] = (unsigned char)(n >> 24);
  place[1] = (unsigned char)(n >> 16);
  place[2] = (unsigned char)(n >> 8);
  place[3] = (unsigned char)n;
}

uint32_t consel_stack_popsize(const unsigned char* end) {
  const unsigned char* p = end - conSizeBytes;
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

int consel_stack_push(ConselStack* stack, const void* data, int length) {
  if (!stack || !data || length <= 0) {
    xobj_debug_linux_tryerr("stack:(!pctl) || (!h) || (size<=0)\n");
    return 0;
  }
  // An item larger than a segment would not fit into a new one either.
  if ((int64_t)length + conSizeBytes > stack->capacity) {
    xobj_debug_linux_tryerr("stack:memory overflow\n");
    return 0;
  }
  ConselStack* cur = stack->current;
  // Cannot overflow an int, because the 64-bit check above has already bounded the sum by
  // capacity.
  int need = length + conSizeBytes;
  if (need > cur->free_bytes) {
    if (!stack->growable) return 0;
    // An accepted item fits an empty segment, so a segment without room holds at least one item.
    // Pop and isempty rely on this: a segment with a successor is not empty.
    ConselStack* s = segment_new(stack->capacity, stack->growable);
    if (!s) {
      xobj_debug_linux_tryerr("stack:memory overflow\n");
      return 0;
    }
    s->prev = cur;
    cur->next = s;
    stack->current = cur = s;
  }
  memcpy(cur->top, data, (size_t)length);
  consel_stack_pushsize(cur->top + length, (uint32_t)length);
  cur->top += need;
  cur->free_bytes -= need;
  cur->count++;
  return 1;
}

int consel_stack_pop(ConselStack* stack, void* out) {
  if (!stack) return 0;
  ConselStack* cur = stack->current;
  // A grown segment emptied by a pop stays linked for later pushes to reuse; the next pop, even a
  // peek, frees it here. One step back is enough, since the previous segment has items.
  if (cur->count == 0 && cur->prev) {
    ConselStack* prev = cur->prev;
    prev->next = nullptr;
    free(cur);
    stack->current = cur = prev;
  }
  if (cur->count == 0) return 0;
  // The length behind the data lets the item be found from the top: for 1560 bytes it is read at
  // top - 4 and the data starts at top - 1564.
  uint32_t length = consel_stack_popsize(cur->top);
  if (out) {
    unsigned char* item = cur->top - conSizeBytes - length;
    memcpy(out, item, length);
    cur->top = item;
    cur->free_bytes += (int)length + conSizeBytes;
    cur->count--;
  }
  return (int)length;
}

int consel_stack_isempty(const ConselStack* stack) {
  if (!stack) {
    xobj_debug_linux_tryerr("stack:invalide handle h\n");
    return 1;
  }
  const ConselStack* cur = stack->current;
  return cur->count == 0 && !cur->prev ? 1 : 0;
}

void consel_stack_close(ConselStack* stack) {
  if (!stack) return;
  // Walks back from the newest segment and frees the handle last, since the loop compares against
  // it.
  for (ConselStack* s = stack->current; s != stack;) {
    ConselStack* prev = s->prev;
    free(s);
    s = prev;
  }
  free(stack);
}
