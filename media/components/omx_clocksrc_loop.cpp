// The media clock's buffer thread: it keeps each port's one buffer in hand and, after every
// wake-up, sends each pending media-time update to its client. Also the clock ports' flush.
#include <chrono>
#include <cstdio>

#include "omx/omx_base_port_kinds.h"
#include "components/omx_clocksrc_component.h"
#include "components/omx_sem_wait.h"
#include "omx/omx_component_util.h"
#include "soc_log.h"

namespace {

// A client returns its one clock buffer from its own clock-port handling; one that keeps it
// longer leaves its update pending for the next pass instead of holding every requester.
constexpr unsigned conClientBufferWaitMs = 100;
// The wait for work also watches for a teardown that only posts bufferSem.
constexpr unsigned conEventWaitMs = 100;

bool below_idle(const omx_clocksrc_component_Private* p) { return OMX_U32(p->state.load()) < OMX_StateIdle; }

bool runs(const omx_clocksrc_component_Private* p) {
  OMX_STATETYPE s = p->state;
  return s == OMX_StateIdle || s == OMX_StateExecuting || s == OMX_StatePause ||
         p->transientState == TRANSIENT_LOADED_TO_IDLE;
}

bool leaving(const omx_clocksrc_component_Private* p) {
  uint32_t t = p->transientState;
  return below_idle(p) || t == TRANSIENT_IDLE_TO_LOADED || t == TRANSIENT_INVALID;
}

bool pending(base_port_Record* port) {
  OMX_U32 t = reinterpret_cast<base_clock_port_Record*>(port)->mediaTime.eUpdateType;
  return t == OMX_TIME_UpdateRequestFulfillment || t == OMX_TIME_UpdateScaleChanged ||
         t == OMX_TIME_UpdateClockStateChanged;
}

// pending() under the lock the requests post their updates with.
bool pending_now(omx_clocksrc_component_Private* p, base_port_Record* port) {
  pthread_mutex_lock(&p->updateMutex);
  bool r = pending(port);
  pthread_mutex_unlock(&p->updateMutex);
  return r;
}

bool any_flushing(const omx_clocksrc_component_Private* p) {
  for (OMX_U32 i = 0; i < CLOCKSRC_PORTS; ++i)
    if (p->ports[i]->bFlushing) return true;
  return false;
}

OMX_BUFFERHEADERTYPE* take_queued(base_port_Record* port) {
  tsem_down(port->queueSem);
  return static_cast<OMX_BUFFERHEADERTYPE*>(dequeue(port->bufferQueue));
}

void flush_handshake(omx_clocksrc_component_Private* p) {
  OMX_BUFFERHEADERTYPE** in_hand = p->inHand;
  pthread_mutex_lock(&p->flushMutex);
  while (any_flushing(p)) {
    pthread_mutex_unlock(&p->flushMutex);
    pthread_mutex_lock(&p->handMutex);
    for (OMX_U32 i = 0; i < CLOCKSRC_PORTS; ++i) {
      if (p->ports[i]->bFlushing && in_hand[i]) {
        p->ports[i]->ReturnBufferFunction(p->ports[i], in_hand[i]);
        in_hand[i] = nullptr;
      }
    }
    pthread_mutex_unlock(&p->handMutex);
    tsem_up(p->flushAllSem);
    tsem_down(p->flushDoneSem);
    pthread_mutex_lock(&p->flushMutex);
  }
  pthread_mutex_unlock(&p->flushMutex);
}

void resume_from_pause(omx_clocksrc_component_Private* p, OMX_BUFFERHEADERTYPE** in_hand) {
  for (OMX_U32 i = 0; i < CLOCKSRC_PORTS; ++i) {
    base_port_Record* port = p->ports[i];
    if (base_port_is_tunnelled(port)) continue;
    if (!in_hand[i] && omx_tsem_count(port->queueSem) > 0) {
      in_hand[i] = take_queued(port);
      if (!in_hand[i]) {
        soc_log_info("Had NULL output buffer!! %d \n", 1402);
        break;
      }
    }
    if (in_hand[i] && in_hand[i]->nFilledLen > 0) {
      soc_log_info("In %s Returning Output nFilledLen=%d (line=%d)\n", "omx_clocksrc_BufferMgmtFunction",
             int(in_hand[i]->nFilledLen), 1414);
      port->ReturnBufferFunction(port, in_hand[i]);
      in_hand[i] = nullptr;
    }
  }
  p->transientState = TRANSIENT_NONE;
}

// Waits, at most conClientBufferWaitMs, for the client to give the port's buffer back;
// bufferSem counts buffers of every port, so a post may belong to another one.
void wait_for_buffer(omx_clocksrc_component_Private* p, base_port_Record* port) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(conClientBufferWaitMs);
  while (omx_tsem_count(port->queueSem) == 0 && !any_flushing(p) && !leaving(p)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    omx_tsem_down_ms(p->bufferSem, unsigned(left.count()));
  }
}

// One pass over the ports; false when the thread must end.
bool deliver_pending(omx_clocksrc_component_Private* p, OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE** in_hand) {
  for (OMX_U32 i = 0; i < CLOCKSRC_PORTS; ++i) {
    base_port_Record* port = p->ports[i];
    if (!pending_now(p, port)) continue;
    if (!in_hand[i] && omx_tsem_count(port->queueSem) == 0) {
      if (below_idle(p)) return false;
      if (base_port_enabled(port)) wait_for_buffer(p, port);
      if (leaving(p)) return false;
    }
    if (!in_hand[i] && omx_tsem_count(port->queueSem) > 0) {
      in_hand[i] = take_queued(port);
      if (!in_hand[i]) soc_log_info("Had NULL output buffer!! %d\n", 1470);
    }
    if (!in_hand[i]) {
      if (any_flushing(p)) {
        soc_log_info("In %s Ports are being flushed - breaking (line %d)\n", "omx_clocksrc_BufferMgmtFunction", 1490);
        return true;
      }
      continue;  // the update stays pending for the next pass
    }
    if (p->state == OMX_StateExecuting) {
      // The header was made by the client's UseBuffer; the callback finds its port by it.
      in_hand[i]->nOutputPortIndex = i;
      p->BufferMgmtCallback(component, in_hand[i]);
      port->ReturnBufferFunction(port, in_hand[i]);
      in_hand[i] = nullptr;
    } else {
      in_hand[i]->nFilledLen = 0;
    }
  }
  return true;
}

void set_thread_running(omx_clocksrc_component_Private* p, bool running) {
  pthread_mutex_lock(&p->passMutex);
  p->passThreadRunning = running;
  pthread_cond_broadcast(&p->passCond);
  pthread_mutex_unlock(&p->passMutex);
}

}  // namespace

void* omx_clocksrc_BufferMgmtFunction(void* arg) {
  auto* component = static_cast<OMX_COMPONENTTYPE*>(arg);
  auto* p = omx_component_private<omx_clocksrc_component_Private>(component);
  OMX_BUFFERHEADERTYPE** in_hand = p->inHand;
  pthread_mutex_lock(&p->handMutex);
  for (OMX_U32 i = 0; i < CLOCKSRC_PORTS; ++i) in_hand[i] = nullptr;
  pthread_mutex_unlock(&p->handMutex);
  set_thread_running(p, true);
  while (runs(p)) {
    flush_handshake(p);
    if (!omx_tsem_down_ms(p->eventSem, conEventWaitMs)) {
      if (leaving(p)) break;
      continue;
    }
    pthread_mutex_lock(&p->passMutex);
    uint64_t pass = ++p->passBegun;
    pthread_mutex_unlock(&p->passMutex);

    pthread_mutex_lock(&p->handMutex);
    if (p->transientState == TRANSIENT_PAUSE_TO_EXECUTING) resume_from_pause(p, in_hand);
    bool go_on = !leaving(p) && deliver_pending(p, component, in_hand);
    pthread_mutex_unlock(&p->handMutex);

    pthread_mutex_lock(&p->passMutex);
    p->passEnded = pass;
    pthread_cond_broadcast(&p->passCond);
    pthread_mutex_unlock(&p->passMutex);
    if (!go_on) break;
  }
  set_thread_running(p, false);
  return nullptr;
}

bool omx_clocksrc_deliver_here(omx_clocksrc_component_Private* p, OMX_U32 i) {
  if (i >= CLOCKSRC_PORTS || pthread_mutex_trylock(&p->handMutex) != 0) return false;
  base_port_Record* port = p->ports[i];
  bool done = false;
  if (p->state == OMX_StateExecuting && p->transientState == TRANSIENT_NONE && !any_flushing(p) && pending_now(p, port)) {
    if (!p->inHand[i] && omx_tsem_count(port->queueSem) > 0) p->inHand[i] = take_queued(port);
    if (OMX_BUFFERHEADERTYPE* header = p->inHand[i]) {
      p->inHand[i] = nullptr;
      header->nOutputPortIndex = i;
      p->BufferMgmtCallback(p->hComponent, header);
      port->ReturnBufferFunction(port, header);
      done = true;
    }
  }
  pthread_mutex_unlock(&p->handMutex);
  return done;
}

// A buffer coming back to a port whose update was left pending (the client kept it past the
// bounded wait) wakes the buffer thread: nothing else would deliver that update.
OMX_ERRORTYPE clocksrc_port_SendBufferFunction(base_port_Record* port, OMX_BUFFERHEADERTYPE* header) {
  auto* p = omx_component_private<omx_clocksrc_component_Private>(port->hComponent);
  OMX_ERRORTYPE err = base_clock_port_SendBufferFunction(port, header);
  if (err != OMX_ErrorNone) return err;
  pthread_mutex_lock(&p->updateMutex);
  bool wake = pending(port);
  pthread_mutex_unlock(&p->updateMutex);
  if (wake) tsem_up(p->eventSem);
  return err;
}

OMX_ERRORTYPE clocksrc_port_FlushProcessingBuffers(base_port_Record* port) {
  auto* p = omx_component_private<omx_clocksrc_component_Private>(port->hComponent);
  // The base leaves ports of the other domain out of the hand-shake; the clock's buffer thread
  // serves them, so the hand-shake runs here, woken through eventSem.
  pthread_mutex_lock(&p->passMutex);
  bool handshake = p->passThreadRunning;
  pthread_mutex_unlock(&p->passMutex);
  pthread_mutex_lock(&p->flushMutex);
  port->bFlushing = 1;
  if (handshake) {
    if (omx_tsem_count(p->bufferSem) == 0) tsem_up(p->bufferSem);
    tsem_up(p->eventSem);
    if (p->state == OMX_StatePause) tsem_signal(p->stateSem);
  }
  pthread_mutex_unlock(&p->flushMutex);
  if (handshake) {
    // The thread may end instead of reaching its hand-shake.
    while (!omx_tsem_down_ms(p->flushAllSem, conEventWaitMs)) {
      pthread_mutex_lock(&p->passMutex);
      bool running = p->passThreadRunning;
      pthread_mutex_unlock(&p->passMutex);
      if (!running) {
        handshake = false;
        break;
      }
    }
  }
  OMX_ERRORTYPE err = base_port_FlushProcessingBuffers(port);
  if (handshake) tsem_up(p->flushDoneSem);
  tsem_reset(p->eventSem);
  return err;
}
