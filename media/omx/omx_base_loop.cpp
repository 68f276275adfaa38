// Pieces shared by the buffer loops.
#include "omx/omx_base_loop.h"

#include <cstdio>

#include "omx/omx_base_wake.h"
#include "soc_log.h"

// Supplies the steps a component's buffer thread repeats each round: hand-shake with any flush,
// sleep until headers are queued, take one header into each empty slot, and pass it on through its
// port. The caller owns the slots; a non-null header there means the loop holds that buffer.
// Flushing threads set bFlushing under flushMutex and then trade flushAllSem and flushDoneSem with
// the loop, so they touch the queues while it is parked. The hand-shake therefore has to come
// before the wait and the take in a round.
bool omx_loop_running(omx_base_component_Private* priv) {
  OMX_STATETYPE state = priv->state;
  return state == OMX_StateIdle || state == OMX_StateExecuting || state == OMX_StatePause ||
         priv->transientState == TRANSIENT_LOADED_TO_IDLE;
}

bool omx_loop_below_idle(omx_base_component_Private* priv) {
  OMX_STATETYPE state = priv->state;
  return state == OMX_StateLoaded || state == OMX_StateInvalid;
}

bool omx_loop_any_flushing(const omx_loop_slot* slots, int count) {
  for (int i = 0; i < count; i++)
    if (slots[i].port->bFlushing) return true;
  return false;
}

// A null slot needs nothing, so a loop with one slot can pass no second slot and its port is not
// read.
static bool needs_and_none_queued(omx_loop_slot* slot) {
  return slot != nullptr && slot->header == nullptr && omx_tsem_count(slot->port->queueSem) == 0;
}

// True does not promise a header: each sleep happens at most once and may end because of a flush
// or a state change, so omx_loop_take must cope with an empty queue.
bool omx_loop_wait(omx_base_component_Private* priv, omx_loop_slot* first, omx_loop_slot* second) {
  if (needs_and_none_queued(first)) {
    if (omx_loop_below_idle(priv)) return false;
    omx_wake_sleep(priv, first->port);
  }
  if (omx_loop_below_idle(priv)) return false;
  if (needs_and_none_queued(second) && !first->port->bFlushing && !second->port->bFlushing) {
    omx_wake_sleep(priv, second->port);
    if (omx_loop_below_idle(priv)) return false;
  }
  return true;
}

omx_loop_take_result omx_loop_take(omx_base_component_Private* priv, omx_loop_slot* slot) {
  if (slot->header != nullptr || omx_tsem_count(slot->port->queueSem) == 0) return OMX_LOOP_NONE;
  // The count was just seen above zero, so this does not block; it keeps queueSem in step with the
  // header dequeued next.
  tsem_down(slot->port->queueSem);
  auto* header = static_cast<OMX_BUFFERHEADERTYPE*>(dequeue(slot->port->bufferQueue));
  if (header == nullptr) return OMX_LOOP_NULL;
  if (checkHeader(header, sizeof(OMX_BUFFERHEADERTYPE)) != OMX_ErrorNone) {
    omx_base_component_report(priv, OMX_EventError, OMX_ErrorBadParameter, slot->port->portDef.nPortIndex, nullptr);
    return OMX_LOOP_CRASHED;
  }
  slot->header = header;
  return OMX_LOOP_TAKEN;
}

void omx_loop_release(omx_loop_slot* slot) {
  OMX_BUFFERHEADERTYPE* header = slot->header;
  slot->header = nullptr;
  slot->port->ReturnBufferFunction(slot->port, header);
}

void omx_loop_flush_handshake(omx_base_component_Private* priv, omx_loop_slot* slots, int count) {
  pthread_mutex_lock(&priv->flushMutex);
  while (omx_loop_any_flushing(slots, count)) {
    // The mutex must be free while parked: the flushing thread locks it to clear bFlushing before
    // it posts flushDoneSem.
    pthread_mutex_unlock(&priv->flushMutex);
    for (int i = 0; i < count; i++)
      if (slots[i].port->bFlushing && slots[i].header != nullptr) omx_loop_release(&slots[i]);
    // Posted after the releases, so the flush finds the held headers already returned.
    tsem_up(priv->flushAllSem);
    tsem_down(priv->flushDoneSem);
    pthread_mutex_lock(&priv->flushMutex);
  }
  pthread_mutex_unlock(&priv->flushMutex);
}

// Parks while the component is in the state and none of the ports flushes. The test and the
// wait happen under the semaphore's mutex, so a wake-up is never lost.
static void park_while(omx_base_component_Private* priv, OMX_STATETYPE state, const omx_loop_slot* slots, int count) {
  // A flush signals stateSem after setting bFlushing, which gets a paused loop out of this wait
  // and on to the hand-shake.
  tsem_t* sem = priv->stateSem;
  pthread_mutex_lock(&sem->mutex);
  while (priv->state == state && !omx_loop_any_flushing(slots, count)) pthread_cond_wait(&sem->condition, &sem->mutex);
  pthread_mutex_unlock(&sem->mutex);
}

void omx_loop_pause_gate(omx_base_component_Private* priv, const omx_loop_slot* slots, int count) {
  park_while(priv, OMX_StatePause, slots, count);
}

void omx_loop_idle_hold(omx_base_component_Private* priv, const omx_loop_slot* slots, int count) {
  park_while(priv, OMX_StateIdle, slots, count);
}

void omx_loop_apply_pending_mark(omx_base_component_Private* priv, OMX_BUFFERHEADERTYPE* header, bool clear) {
  pthread_mutex_lock(&priv->flushMutex);
  if (priv->pendingMark.hMarkTargetComponent != nullptr) {
    header->hMarkTargetComponent = priv->pendingMark.hMarkTargetComponent;
    header->pMarkData = priv->pendingMark.pMarkData;
    // Without clear the mark stays pending, and the next header gets it too.
    if (clear) priv->pendingMark = OMX_MARKTYPE{nullptr, nullptr};
  }
  pthread_mutex_unlock(&priv->flushMutex);
}

bool omx_loop_begin_round(omx_base_component_Private* priv, omx_loop_slot* slots, int count, const char* loop,
                          const char* nullMessage, const char* crashedMessage) {
  omx_loop_flush_handshake(priv, slots, count);
  if (!omx_loop_wait(priv, &slots[0], count > 1 ? &slots[1] : nullptr)) return false;
  for (int i = 0; i < count; i++) {
    omx_loop_take_result took = omx_loop_take(priv, &slots[i]);
    if (took == OMX_LOOP_NULL) {
      soc_log_info(nullMessage, loop);
      return false;
    }
    if (took == OMX_LOOP_CRASHED && crashedMessage != nullptr) soc_log_info(crashedMessage, loop);
  }
  return true;
}
