/*
 * A sink component that stands in for a clock client and keeps a log of what the clock sends it.
 * Init wires a callback, a flush and a destructor into the base sink and its single clock port.
 * The callback copies each incoming update into a list under a mutex, then wakes waiters. Test
 * threads wait on that list's length or take a copy of it, under the same mutex.
 */
#include "omx_clock_client_stub.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "omx/omx_base_port_kinds.h"
#include "omx/omx_base_sink.h"
#include "components/omx_clocksrc_time.h"
#include "sys/soc_mem.h"

namespace {

// SOC_calloc zeroes this struct without running constructors, so the mutex, condition and vector
// live in a separate object made with new.
struct clock_client_Private : omx_base_sink_Private {
  clock_client_state* client;
};

clock_client_Private* client_of(OMX_HANDLETYPE component) {
  return static_cast<clock_client_Private*>(omx_base_private(component));
}

void client_callback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* header) {
  clock_client_state* s = client_of(component)->client;
  int hold;
  {
    std::lock_guard<std::mutex> g(s->mutex);
    clock_client_update u{};
    memcpy(&u.time, header->pBuffer, sizeof u.time);
    u.receivedUs = clocksrc_now_us();
    s->updates.push_back(u);
    // Read here but slept on after the unlock, so a test can see the update while its buffer is
    // still held.
    hold = s->holdMs;
  }
  s->cond.notify_all();
  if (hold) std::this_thread::sleep_for(std::chrono::milliseconds(hold));
  header->nFilledLen = 0;
}

// The base flush leaves clock ports out of the hand-shake, but the base sink loop serving this
// port takes part in it: without the flushing side, a loop that saw bFlushing waits on
// flushDoneSem for ever (a stuck Executing-to-Idle). The hand-shake is made here.
OMX_ERRORTYPE client_flush(base_port_Record* port) {
  clock_client_Private* p = client_of(port->hComponent);
  // Decided once, so the waits and posts below stay paired even if the thread ends meanwhile.
  bool handshake = p->bufferThreadResult == 0 && p->bBufferThreadAlive;
  pthread_mutex_lock(&p->flushMutex);
  port->bFlushing = 1;
  if (handshake) {
    // Wakes a loop blocked for lack of a buffer; a count already there is enough.
    if (omx_tsem_count(p->bufferSem) == 0) tsem_up(p->bufferSem);
    tsem_signal(p->stateSem);
  }
  pthread_mutex_unlock(&p->flushMutex);
  // An ending thread posts flushAllSem too.
  if (handshake) tsem_down(p->flushAllSem);
  // Runs between the two semaphores, while the loop is parked and not touching the buffers.
  OMX_ERRORTYPE err = base_port_FlushProcessingBuffers(port);
  if (handshake) tsem_up(p->flushDoneSem);
  return err;
}

OMX_ERRORTYPE client_destructor(OMX_COMPONENTTYPE* component) {
  clock_client_Private* p = client_of(component);
  if (p->ports) {
    if (p->ports[0]) p->ports[0]->Destructor(p->ports[0]);
    SOC_free(p->ports);
    p->ports = nullptr;
  }
  delete p->client;
  p->client = nullptr;
  return omx_base_sink_Destructor(component);
}

}  // namespace

OMX_ERRORTYPE clock_client_stub_Init(OMX_COMPONENTTYPE* component) {
  component->pComponentPrivate = SOC_calloc(1, sizeof(clock_client_Private));
  if (component->pComponentPrivate == nullptr) return OMX_ErrorInsufficientResources;
  clock_client_Private* p = client_of(component);
  OMX_ERRORTYPE err = omx_base_sink_Constructor(component, "OMX.test.clockclient");
  if (err != OMX_ErrorNone) return err;
  p->client = new clock_client_state;
  p->portTypes[OMX_PORTDOMAIN_OTHER].nPorts = 1;
  p->portTypes[OMX_PORTDOMAIN_OTHER].nStartPortNumber = 0;
  p->ports = static_cast<base_port_Record**>(SOC_calloc(1, sizeof(base_port_Record*)));
  if (p->ports == nullptr) return OMX_ErrorInsufficientResources;
  err = base_clock_port_Constructor(component, &p->ports[0], 0, OMX_TRUE);
  if (err != OMX_ErrorNone) return err;
  p->ports[0]->FlushProcessingBuffers = client_flush;
  p->BufferMgmtCallback = client_callback;
  p->Destructor = client_destructor;
  return OMX_ErrorNone;
}

clock_client_state* clock_client_state_of(OMX_HANDLETYPE component) { return client_of(component)->client; }

bool clock_client_wait(OMX_HANDLETYPE component, size_t n, int timeoutMs) {
  clock_client_state* s = clock_client_state_of(component);
  std::unique_lock<std::mutex> g(s->mutex);
  // Counts all updates since creation, not new ones: with 2 recorded, n = 2 returns at once and n
  // = 3 waits for one more.
  return s->cond.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return s->updates.size() >= n; });
}

std::vector<clock_client_update> clock_client_updates(OMX_HANDLETYPE component) {
  clock_client_state* s = clock_client_state_of(component);
  std::lock_guard<std::mutex> g(s->mutex);
  // The copy is made before the lock is released, so the caller can read it while updates keep
  // arriving.
  return s->updates;
}
