/*
 * Passes pointers or 32-bit values between threads through a circular list whose nodes are
 * allocated once, at initialisation. Producers fill the node at last, the consumer empties the
 * node at first, and both pointers move on round the ring. A node's data pointer doubles as its
 * occupied flag, so storing and taking allocate nothing. The mutex guards these steps, so
 * initialisation must precede them and teardown must follow the last user.
 */
#include "omx/omx_queue.h"

#include <cstdio>

#include "soc_log.h"
#include "sys/soc_mem.h"

static void queue_free_ring(queue_t* q) {
  qelem_t* start = q->first;
  qelem_t* node = start;
  while (node != nullptr) {
    qelem_t* next = node->next;
    SOC_free(node);
    // The ring has no null end, so the walk stops when next is the starting node.
    node = (next == start) ? nullptr : next;
  }
  q->first = q->last = nullptr;
}

static int queue_build_ring(queue_t* q, int nodes) {
  q->first = q->last = nullptr;
  q->count = 0;
  // Set up before the first allocation, so queue_deinit finds a valid mutex even after a failed
  // build.
  pthread_mutex_init(&q->mutex, nullptr);

  qelem_t* head = static_cast<qelem_t*>(SOC_malloc(sizeof(qelem_t)));
  if (head == nullptr) return -1;
  head->data = nullptr;
  head->next = head;
  q->first = head;
  qelem_t* tail = head;
  for (int i = 1; i < nodes; i++) {
    qelem_t* node = static_cast<qelem_t*>(SOC_malloc(sizeof(qelem_t)));
    if (node == nullptr) {
      queue_free_ring(q);
      return -1;
    }
    node->data = nullptr;
    // Closing the ring at each step lets queue_free_ring release a partly built one.
    node->next = head;
    tail->next = node;
    tail = node;
  }
  // first and last on the same node mean either empty or completely full; that node's data tells
  // which.
  q->last = head;
  return 0;
}

static void queue_destroy(queue_t* q) {
  pthread_mutex_lock(&q->mutex);
  queue_free_ring(q);
  q->count = 0;
  pthread_mutex_unlock(&q->mutex);
  pthread_mutex_destroy(&q->mutex);
}

int queue_init(queue_t* q) {
  return queue_build_ring(q, QUEUE_NODES);
}

void queue_deinit(queue_t* q) {
  queue_destroy(q);
}

void queue(queue_t* q, void* data) {
  if (data == nullptr) return;
  // Test, message and update all under the mutex: two producers share a port's queue.
  pthread_mutex_lock(&q->mutex);
  if (q->last != nullptr && q->last->data == nullptr) {
    if (q->count + 1 > QUEUE_NODES - 1) soc_log_info("\n---------- queue full!!! ----------\n");
    q->last->data = data;
    q->last = q->last->next;
    q->count++;
  }
  pthread_mutex_unlock(&q->mutex);
}

void* dequeue(queue_t* q) {
  void* data = nullptr;
  pthread_mutex_lock(&q->mutex);
  if (q->first != nullptr && q->first->data != nullptr) {
    data = q->first->data;
    q->first->data = nullptr;
    q->first = q->first->next;
    q->count--;
  }
  pthread_mutex_unlock(&q->mutex);
  return data;
}

int getquenelem(queue_t* q) {
  pthread_mutex_lock(&q->mutex);
  int count = q->count;
  pthread_mutex_unlock(&q->mutex);
  return count;
}

int tdmb_queue_init(queue_t* q) {
  return queue_build_ring(q, TDMB_QUEUE_NODES);
}

void tdmb_queue_deinit(queue_t* q) {
  queue_destroy(q);
}

int queue_tdmb(queue_t* q, uint32_t value) {
  if (value == 0) return 0;
  int stored = 0;
  pthread_mutex_lock(&q->mutex);
  // One node stays free: with 37 held, 38 <= 38 stores; with 38 held, 39 is refused.
  if (q->last != nullptr && q->last->data == nullptr && q->count + 1 <= TDMB_QUEUE_NODES - 1) {
    q->last->data = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    q->last = q->last->next;
    q->count++;
    stored = 1;
  }
  pthread_mutex_unlock(&q->mutex);
  return stored;
}
