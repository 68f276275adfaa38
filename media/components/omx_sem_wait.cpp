#include "components/omx_sem_wait.h"

#include <cerrno>
#include <ctime>

bool omx_tsem_down_ms(tsem_t* sem, unsigned ms) {
  if (ms == 0) {
    // A poll: a timed wait on a deadline already past still enters the kernel and may sleep.
    pthread_mutex_lock(&sem->mutex);
    bool taken = sem->count > 0;
    if (taken) sem->count--;
    pthread_mutex_unlock(&sem->mutex);
    return taken;
  }
  // tsem_init sets up the condition on the monotonic clock.
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += long(ms % 1000) * 1000000;
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  pthread_mutex_lock(&sem->mutex);
  while (sem->count == 0) {
    if (pthread_cond_timedwait(&sem->condition, &sem->mutex, &deadline) == ETIMEDOUT) break;
  }
  bool taken = sem->count > 0;
  if (taken) sem->count--;
  pthread_mutex_unlock(&sem->mutex);
  return taken;
}
