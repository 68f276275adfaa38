// A list of variable-size records, each copied into its own node. Indexes count from 0; -1
// names the head and -2 the tail where noted. Nodes are single allocations (mode 0): the block
// mode the record has room for is not built, so consel_list_openex refuses any other mode.
#pragma once

#include <cstdint>

struct ConselListNode {
  uint32_t size;  // bytes of data
  ConselListNode* next;
  ConselListNode* prev;
  // then the data and two zero bytes (a UTF-16 text stored without its terminator ends there)
};

inline constexpr int conConselListBlocks = 128;

struct ConselList {
  uint32_t mode;  // 0: every node its own allocation
  int32_t count;
  ConselListNode* head;
  ConselListNode* tail;
  int32_t block_left;
  int32_t block_size;
  int32_t block_count;
  void* blocks[conConselListBlocks];
};

// The cursor of an enumeration: 0 starts at the head.
using ConselListCursor = uintptr_t;
inline constexpr ConselListCursor conConselListEnd = 0x0FFFFFFF;

ConselList* consel_list_open(int ignored);
ConselList* consel_list_openex(uint32_t mode, int block_size);
int consel_list_addnode(ConselList* list, int index, const void* data, int size);
int consel_list_delnode(ConselList* list, int index);
int consel_list_delall(ConselList* list);
void consel_list_close(ConselList* list);
int consel_list_getcount(const ConselList* list);
void* consel_list_getnodeptr(ConselList* list, int index);
int consel_list_getnodedata(ConselList* list, int index, void* out);
// The data of the cursor's node; the cursor moves to the next node or, after the tail, to
// conConselListEnd, where the next call gives 0.
void* consel_list_enumnodeptr(ConselList* list, ConselListCursor* cursor);
// The same with the data's size; after the tail the cursor is 0 again (the caller counts).
void* consel_list_enumnodeptrex(ConselList* list, ConselListCursor* cursor, int* size);
// The first node from start to end whose bytes offset..offset+length-1 equal the key's bytes at
// that offset, or -1 (a node shorter than that never matches); a length below 1 gives start.
int consel_list_finddata(ConselList* list, int start, int end, const void* key, int key_size, int offset,
                         int length);
// Compares n bytes as unsigned: 1 when b is greater at the first difference, -1 when smaller.
int consel_list_cmpdata(const void* a, int n, const void* b);
