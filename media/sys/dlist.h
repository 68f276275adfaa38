// Double-linked list of opaque data pointers. The list owns its elements (standard allocator);
// it owns the data only through the destroy function, which dlist_destroy calls.
#pragma once

struct DListElmt {
  void* data;
  DListElmt* prev;  // NULL at the head
  DListElmt* next;  // NULL at the tail
};

struct DList {
  int size;
  void (*destroy)(void* data);
  DListElmt* head;  // NULL when empty
  DListElmt* tail;  // NULL when empty
};

void dlist_init(DList* list, void (*destroy)(void* data));
// Inserts after (or before) the element; in an empty list the element is ignored and the new
// one becomes head and tail. -1 when the element is NULL in a non-empty list or no memory is
// left; the list is then unchanged.
int dlist_insert_nextelmt(DList* list, DListElmt* element, void* data);
int dlist_insert_prevelmt(DList* list, DListElmt* element, void* data);
// Unlinks and frees the element and hands its data back. -1 for a NULL element or an empty
// list. The element is not checked to belong to the list.
int dlist_remove_elmt(DList* list, DListElmt* element, void** data);
// Removes every element from the tail, passing each data to the destroy function, then clears
// the record.
void dlist_destroy(DList* list);
