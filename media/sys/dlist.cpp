/*
 * Keeps head, tail and size in step while elements are spliced into or cut out of a doubly linked
 * chain. Both inserts share the allocation and empty-list helpers, and teardown is repeated
 * removal. dlist_init must run first, since the other operations rely on size. There is no locking
 * here.
 */
#include "sys/dlist.h"

#include <cstdlib>
#include <cstring>

void dlist_init(DList* list, void (*destroy)(void* data)) {
  list->size = 0;
  list->destroy = destroy;
  list->head = nullptr;
  list->tail = nullptr;
}

static DListElmt* dlist_new_elmt(void* data) {
  DListElmt* e = static_cast<DListElmt*>(malloc(sizeof(DListElmt)));
  if (e == nullptr) return nullptr;
  e->data = data;
  e->prev = nullptr;
  e->next = nullptr;
  return e;
}

// Makes e the only element of an empty list.
static void dlist_insert_first(DList* list, DListElmt* e) {
  list->head = e;
  list->tail = e;
}

int dlist_insert_nextelmt(DList* list, DListElmt* element, void* data) {
  if (element == nullptr && list->size != 0) return -1;
  DListElmt* e = dlist_new_elmt(data);
  if (e == nullptr) return -1;
  if (list->size == 0) {
    dlist_insert_first(list, e);
  } else {
    // Inserting B between A and C sets B's links first; A->next changes last because it is still
    // needed to reach C.
    e->next = element->next;
    e->prev = element;
    if (element->next == nullptr)
      list->tail = e;
    else
      element->next->prev = e;
    element->next = e;
  }
  list->size++;
  return 0;
}

int dlist_insert_prevelmt(DList* list, DListElmt* element, void* data) {
  if (element == nullptr && list->size != 0) return -1;
  DListElmt* e = dlist_new_elmt(data);
  if (e == nullptr) return -1;
  if (list->size == 0) {
    dlist_insert_first(list, e);
  } else {
    e->next = element;
    e->prev = element->prev;
    if (element->prev == nullptr)
      list->head = e;
    else
      element->prev->next = e;
    element->prev = e;
  }
  list->size++;
  return 0;
}

int dlist_remove_elmt(DList* list, DListElmt* element, void** data) {
  if (element == nullptr || list->size == 0) return -1;
  *data = element->data;
  if (element == list->head) {
    list->head = element->next;
    // Removing the sole element empties head, so tail must be cleared too or it would point at
    // freed memory.
    if (list->head == nullptr)
      list->tail = nullptr;
    else
      element->next->prev = nullptr;
  } else {
    element->prev->next = element->next;
    if (element->next == nullptr)
      list->tail = element->prev;
    else
      element->next->prev = element->prev;
  }
  free(element);
  list->size--;
  return 0;
}

void dlist_destroy(DList* list) {
  void* data;
  while (list->size > 0) {
    // The element is already unlinked and freed when destroy receives the data.
    if (dlist_remove_elmt(list, list->tail, &data) == 0 && list->destroy != nullptr) list->destroy(data);
  }
  // This clears the destroy pointer too, so reuse without dlist_init would no longer release data.
  memset(list, 0, sizeof *list);
}
