#include "omx/omx_tsem.h"

#include <cerrno>
#include <ctime>

int tsem_init(tsem_t* tsem, unsigned int count) {
  // The timed wait runs on the monotonic clock: a step of the wall clock neither stretches nor
  // cuts it.
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&tsem->condition, &attr);
  pthread_condattr_destroy(&attr);
  tsem->count = count;
  return pthread_mutex_init(&tsem->mutex, nullptr);
}

void tsem_deinit(tsem_t* tsem) {
  pthread_cond_destroy(&tsem->condition);
  pthread_mutex_destroy(&tsem->mutex);
}

int tsem_down(tsem_t* tsem) {
  pthread_mutex_lock(&tsem->mutex);
  while (tsem->count == 0) pthread_cond_wait(&tsem->condition, &tsem->mutex);
  tsem->count--;
  pthread_mutex_unlock(&tsem->mutex);
  return 0;
}

int tsem_up(tsem_t* tsem) {
  pthread_mutex_lock(&tsem->mutex);
  tsem->count++;
  pthread_cond_signal(&tsem->condition);
  pthread_mutex_unlock(&tsem->mutex);
  return 0;
}

void tsem_reset(tsem_t* tsem) {
  pthread_mutex_lock(&tsem->mutex);
  tsem->count = 0;
  pthread_mutex_unlock(&tsem->mutex);
}

void tsem_signal(tsem_t* tsem) {
  pthread_mutex_lock(&tsem->mutex);
  pthread_cond_signal(&tsem->condition);
  pthread_mutex_unlock(&tsem->mutex);
}

void tsem_wait(tsem_t* tsem) {
  pthread_mutex_lock(&tsem->mutex);
  pthread_cond_wait(&tsem->condition, &tsem->mutex);
  pthread_mutex_unlock(&tsem->mutex);
}

int tsem_down_timewait(tsem_t* tsem, unsigned int seconds) {
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += seconds;

  pthread_mutex_lock(&tsem->mutex);
  // Loop on the condition: a wake-up without a post (spurious, or taken by another waiter)
  // must not count as one.
  while (tsem->count == 0) {
    if (pthread_cond_timedwait(&tsem->condition, &tsem->mutex, &deadline) == ETIMEDOUT) break;
  }
  int taken = 0;
  if (tsem->count > 0) {
    tsem->count--;
    taken = 1;
  }
  pthread_mutex_unlock(&tsem->mutex);
  return taken;
}
