#include "omx/omx_base_wake.h"

#include <cerrno>
#include <ctime>

// Headers the sleeper waits to gather on its port (0: no gathering): the port's wish, leaving
// the peer at least one header to work on.
static uint32_t gather_want(const base_port_Record* port) {
  uint32_t count = port->portDef.nBufferCountActual;
  uint32_t want = port->nGatherWake < count ? port->nGatherWake : count - 1;
  return want >= OMX_WAKE_GATHER_MIN ? want : 0;
}

void omx_wake_posted(omx_base_component_Private* priv, base_port_Record* port, const OMX_BUFFERHEADERTYPE* header) {
  tsem_t* sem = priv->bufferSem;
  pthread_mutex_lock(&sem->mutex);
  if (priv->gatherPort == port && header->nFlags == 0 && omx_tsem_count(port->queueSem) < priv->gatherWant) {
    priv->gatherDeferred++;
    pthread_mutex_unlock(&sem->mutex);
    return;
  }
  sem->count += 1 + priv->gatherDeferred;
  priv->gatherDeferred = 0;
  pthread_cond_signal(&sem->condition);
  pthread_mutex_unlock(&sem->mutex);
}

void omx_wake_sleep(omx_base_component_Private* priv, base_port_Record* port) {
  const uint32_t want = priv->state == OMX_StateExecuting ? gather_want(port) : 0;
  tsem_t* sem = priv->bufferSem;
  pthread_mutex_lock(&sem->mutex);
  if (sem->count == 0 && want > 0) {
    priv->gatherPort = port;
    priv->gatherWant = want;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += long(OMX_WAKE_GATHER_MS) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec++;
      deadline.tv_nsec -= 1000000000L;
    }
    while (sem->count == 0) {
      if (pthread_cond_timedwait(&sem->condition, &sem->mutex, &deadline) == ETIMEDOUT) break;
    }
    // Headers that gathered until the deadline are taken as they are.
    sem->count += priv->gatherDeferred;
    priv->gatherDeferred = 0;
    priv->gatherPort = nullptr;
  }
  while (sem->count == 0) pthread_cond_wait(&sem->condition, &sem->mutex);
  sem->count--;
  pthread_mutex_unlock(&sem->mutex);
}
