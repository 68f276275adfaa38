// The one-shot signal between a synthesis thread and the stop that waits for it.
#include "wtts.h"

// Keeps a flag under a mutex, so a signal sent before the wait is not lost: the waiter finds it
// set and returns at once.
void ttssem_init(ttssem_t* s) {
  pthread_cond_init(&s->cond, nullptr);
  pthread_mutex_init(&s->mutex, nullptr);
  s->signalled = 0;
}

void ttssem_deinit(ttssem_t* s) {
  pthread_cond_destroy(&s->cond);
  pthread_mutex_destroy(&s->mutex);
}

void ttssem_signal(ttssem_t* s) {
  pthread_mutex_lock(&s->mutex);
  s->signalled = 1;
  pthread_cond_signal(&s->cond);
  pthread_mutex_unlock(&s->mutex);
}

void ttssem_wait(ttssem_t* s) {
  pthread_mutex_lock(&s->mutex);
  while (!s->signalled) pthread_cond_wait(&s->cond, &s->mutex);
  // Reset under the same lock, so one signal releases one wait.
  s->signalled = 0;
  pthread_mutex_unlock(&s->mutex);
}

void ttssem_clear(ttssem_t* s) {
  pthread_mutex_lock(&s->mutex);
  s->signalled = 0;
  pthread_mutex_unlock(&s->mutex);
}
