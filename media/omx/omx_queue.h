// Fixed ring of nodes that carries commands to a component's message thread and buffer headers
// to its buffer thread. The header belongs to the caller of queue_init, the nodes to the queue.
// NULL cannot be stored: a NULL element marks a free node.
#pragma once

#include <pthread.h>

#include <cstdint>

struct qelem_t {
  qelem_t* next;
  void* data;  // NULL: free node
};

struct queue_t {
  qelem_t* first;  // oldest element, next to be taken
  qelem_t* last;   // next free node
  int count;       // elements held
  pthread_mutex_t mutex;
};

constexpr int QUEUE_NODES = 19;
constexpr int TDMB_QUEUE_NODES = 39;

// Builds the 19-node ring. 0, or -1 when a node could not be allocated (nothing is kept
// then, and the queue stores nothing).
int queue_init(queue_t* queue);
// Frees the nodes (not what they hold) and destroys the mutex.
void queue_deinit(queue_t* queue);
// Appends; a full ring (19 elements) drops the element, the 19th prints the queue-full line.
void queue(queue_t* queue, void* data);
// The oldest element, or NULL when the queue is empty.
void* dequeue(queue_t* queue);
// The count, read under the mutex.
int getquenelem(queue_t* queue);

// The 39-node variant that stores 32-bit values; it holds at most 38.
int tdmb_queue_init(queue_t* queue);
void tdmb_queue_deinit(queue_t* queue);
// 1 stored, 0 refused (full, or the value 0, which would read as a free node).
int queue_tdmb(queue_t* queue, uint32_t value);
