// The list container: mode-0 nodes, each its own allocation holding a copy of the record.
#include "consel_list.h"

#include <cstdlib>
#include <cstring>

#include "consel_debug.h"

namespace {

// Keeps records in a doubly linked list whose nodes hold header and data in one allocation. Adding
// copies the caller's bytes in and links the node; the getters and enumerators hand out pointers
// into the nodes themselves, which stay valid until that node is deleted or the list is emptied or
// closed. Indexed calls check the range first and then share one walk to the node. Nothing here
// locks, so callers on several threads must serialise their calls.
constexpr size_t conNodeTail = 2;  // zero bytes behind the data

unsigned char* node_data(ConselListNode* n) { return reinterpret_cast<unsigned char*>(n + 1); }

// Walks from the nearer end: next links up to count / 2, previous links beyond.
ConselListNode* node_at(const ConselList* list, int index) {
  // The list must not be empty and the index must have passed in_range, as the walk itself checks
  // neither. With 5 nodes, index 2 takes two next links from the head, index 3 one previous link
  // from the tail.
  if (index == -1) return list->head;
  if (index == -2) return list->tail;
  ConselListNode* n;
  if (index <= list->count / 2) {
    n = list->head;
    for (int i = 0; i < index; ++i) n = n->next;
  } else {
    n = list->tail;
    for (int i = list->count - 1; i > index; --i) n = n->prev;
  }
  return n;
}

// Accepts -1 and -2 even when the list is empty, so callers test count first.
bool in_range(const ConselList* list, int index) { return index >= -2 && index < list->count; }

// Leaves head, tail and count stale; the caller must clear or free the list right after.
void free_nodes(ConselList* list) {
  for (ConselListNode* n = list->head; n;) {
    ConselListNode* next = n->next;
    free(n);
    n = next;
  }
}

}  // namespace

ConselList* consel_list_open(int) { return consel_list_openex(0, 0); }

ConselList* consel_list_openex(uint32_t mode, int) {
  if (mode != 0) {
    xobj_debug_linux_tryerr("list:block mode not supported\n");
    return nullptr;
  }
  // The zeroed record is already a valid empty list: no head, no tail, count 0.
  auto* list = static_cast<ConselList*>(calloc(1, sizeof(ConselList)));
  if (!list) xobj_debug_linux_tryerr("list:memory overflow\n");
  return list;
}

int consel_list_addnode(ConselList* list, int index, const void* data, int size) {
  if (!list || !data || size <= 0) {
    xobj_debug_linux_tryerr("list:(!pctl) || (!pdata) || (size<=0)\n");
    return 0;
  }
  if (list->count > 0 && !in_range(list, index)) {
    xobj_debug_linux_trylog("list:index overflow\n");
    return 0;
  }
  // Allocated and filled before any link changes, so a failure leaves the list as it was.
  auto* n = static_cast<ConselListNode*>(malloc(sizeof(ConselListNode) + (size_t)size + conNodeTail));
  if (!n) {
    xobj_debug_linux_tryerr("list:memory overflow\n");
    return 0;
  }
  n->size = (uint32_t)size;
  memcpy(node_data(n), data, (size_t)size);
  memset(node_data(n) + size, 0, conNodeTail);
  // The first node goes in whatever the index, which was not range-checked in this case.
  if (list->count == 0) {
    n->next = n->prev = nullptr;
    list->head = list->tail = n;
  } else if (index == -1) {
    n->prev = nullptr;
    n->next = list->head;
    list->head->prev = n;
    list->head = n;
  } else {
    // The new node goes behind the indexed one: index 1 in a list of 3 makes it index 2 and moves
    // the old index 2 to 3.
    ConselListNode* at = node_at(list, index);  // -2: the tail
    n->prev = at;
    n->next = at->next;
    if (at->next)
      at->next->prev = n;
    else
      list->tail = n;
    at->next = n;
  }
  list->count++;
  return 1;
}

// Takes real positions only; -1 and -2 are refused here, unlike in the getters. Later nodes move
// down by one index.
int consel_list_delnode(ConselList* list, int index) {
  if (!list || index < 0) {
    xobj_debug_linux_tryerr("list:invalide handle h\n");
    return 0;
  }
  if (list->count == 0) return 0;
  if (index >= list->count) {
    xobj_debug_linux_trylog("list:index overflow\n");
    return 0;
  }
  ConselListNode* n = node_at(list, index);
  (n->prev ? n->prev->next : list->head) = n->next;
  (n->next ? n->next->prev : list->tail) = n->prev;
  free(n);
  list->count--;
  return 1;
}

int consel_list_delall(ConselList* list) {
  if (!list) return 1;
  free_nodes(list);
  // The list record survives, empty and ready for new nodes; consel_list_close frees it too.
  memset(list, 0, sizeof *list);
  return 1;
}

void consel_list_close(ConselList* list) {
  if (!list) return;
  free_nodes(list);
  free(list);
}

int consel_list_getcount(const ConselList* list) { return list ? list->count : 0; }

void* consel_list_getnodeptr(ConselList* list, int index) {
  if (!list || list->count == 0) return nullptr;
  if (!in_range(list, index)) {
    xobj_debug_linux_trylog("list:index overflow\n");
    return nullptr;
  }
  return node_data(node_at(list, index));
}

int consel_list_getnodedata(ConselList* list, int index, void* out) {
  if (!list || list->count == 0) return 0;
  if (!in_range(list, index)) {
    xobj_debug_linux_tryerr("list:index overflow\n");
    return 0;
  }
  ConselListNode* n = node_at(list, index);
  // out must have room for the node's whole size; a null out just asks for that size.
  if (out) memcpy(out, node_data(n), n->size);
  return (int)n->size;
}

void* consel_list_enumnodeptr(ConselList* list, ConselListCursor* cursor) {
  if (!list || !cursor || *cursor == conConselListEnd) return nullptr;
  // The cursor holds the address of the node to return next. The node just returned may therefore
  // be deleted during the walk, but not the one after it.
  auto* n = *cursor ? reinterpret_cast<ConselListNode*>(*cursor) : list->head;
  if (!n) return nullptr;
  *cursor = n->next ? reinterpret_cast<ConselListCursor>(n->next) : conConselListEnd;
  return node_data(n);
}

void* consel_list_enumnodeptrex(ConselList* list, ConselListCursor* cursor, int* size) {
  if (!list || !cursor) return nullptr;
  // A cursor of 0 means both start and finished, so a call after the tail begins again at the
  // head.
  auto* n = *cursor ? reinterpret_cast<ConselListNode*>(*cursor) : list->head;
  if (!n) return nullptr;
  *cursor = reinterpret_cast<ConselListCursor>(n->next);
  if (size) *size = (int)n->size;
  return node_data(n);
}

int consel_list_finddata(ConselList* list, int start, int end, const void* key, int, int offset, int length) {
  if (!list || !key || start < 0 || start > end || end >= list->count) {
    xobj_debug_linux_trylog("list:invalide start or end\n");
    return -1;
  }
  if (length < 1) return start;
  if (offset < 0) return -1;
  // The key is laid out like a record: its compared bytes also begin at offset, not at its start.
  // With offset 4 and length 4, bytes 4 to 7 of both are compared and a node needs at least 8
  // bytes.
  const auto* k = static_cast<const unsigned char*>(key) + offset;
  ConselListNode* n = node_at(list, start);
  for (int i = start; i <= end; ++i, n = n->next)
    if ((uint64_t)offset + (uint64_t)length <= n->size && memcmp(node_data(n) + offset, k, (size_t)length) == 0)
      return i;
  return -1;
}

// The sign is the reverse of memcmp: a byte 1 in a against 2 in b gives 1.
int consel_list_cmpdata(const void* a, int n, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int i = 0; i < n; ++i)
    if (x[i] != y[i]) return y[i] > x[i] ? 1 : -1;
  return 0;
}
