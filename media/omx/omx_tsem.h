// Counting semaphore on which components, ports and engines block. The owner allocates the
// record (sizeof(tsem_t)), initialises, deinitialises and frees it.
#pragma once

#include <pthread.h>

struct tsem_t {
  pthread_cond_t condition;  // signalled on every post
  pthread_mutex_t mutex;     // guards count
  unsigned int count;        // posts not yet taken
};

// 0 on success (the mutex initialisation's result).
int tsem_init(tsem_t* tsem, unsigned int count);
void tsem_deinit(tsem_t* tsem);
// Waits while the count is 0, then takes one. Returns 0.
int tsem_down(tsem_t* tsem);
// Adds one and wakes one waiter. Returns 0.
int tsem_up(tsem_t* tsem);
// Sets the count to 0; no waiter is woken.
void tsem_reset(tsem_t* tsem);
// The semaphore as a plain condition: a signal given while nobody waits is lost.
void tsem_signal(tsem_t* tsem);
void tsem_wait(tsem_t* tsem);
// As tsem_down with a deadline of now plus the given seconds: 1 when a post was taken, 0 when
// the deadline passed (the count is left alone).
int tsem_down_timewait(tsem_t* tsem, unsigned int seconds);
