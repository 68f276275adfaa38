// Base port: construction, buffer allocation and use, buffer arrival and departure, flush,
// enable and disable. Tunnel negotiation and the supplier's buffers are in omx_base_port_tunnel.cpp.
#include "omx/omx_base_port.h"

#include <cstdio>
#include <cstring>

#include "omx/omx_base_wake.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Keeps one port's buffers: a table of headers with state bits for ownership, a queue of headers
// waiting for the buffer thread, and semaphores that count them. Headers enter the table by
// allocation or use, arrive through base_port_send_buffer, are taken by the buffer loop and leave
// through ReturnBufferFunction to the client or the tunnel peer. A supplier port owns the headers
// circulating in its tunnel and collects them at home during a flush, while other ports give them
// away. flushMutex orders arrivals against a flush, and allocSem tells enable and disable that the
// table has become full or empty.
static_assert(sizeof(void*) != 4 || sizeof(OMX_PARAM_PORTDEFINITIONTYPE) == 96);

// The count is a snapshot: another thread may change it as soon as the mutex is released, so a
// caller that acts on it must be the one taking from the semaphore or must tolerate a stale value.
uint32_t omx_tsem_count(tsem_t* sem) {
  pthread_mutex_lock(&sem->mutex);
  uint32_t count = sem->count;
  pthread_mutex_unlock(&sem->mutex);
  return count;
}

// bEnabled and bPopulated stay plain fields of the standard record; other threads reach them
// through atomic references.
bool base_port_enabled(base_port_Record* port) {
  // Relaxed order makes the flag itself free of torn reads but orders no other memory; code that
  // needs it consistent with the queue reads it under flushMutex.
  return std::atomic_ref<OMX_BOOL>(port->portDef.bEnabled).load(std::memory_order_relaxed) != OMX_FALSE;
}
void base_port_set_enabled(base_port_Record* port, bool enabled) {
  std::atomic_ref<OMX_BOOL>(port->portDef.bEnabled).store(enabled ? OMX_TRUE : OMX_FALSE, std::memory_order_relaxed);
}
bool base_port_populated(base_port_Record* port) {
  return std::atomic_ref<OMX_BOOL>(port->portDef.bPopulated).load(std::memory_order_relaxed) != OMX_FALSE;
}
void base_port_set_populated(base_port_Record* port, bool populated) {
  std::atomic_ref<OMX_BOOL>(port->portDef.bPopulated)
      .store(populated ? OMX_TRUE : OMX_FALSE, std::memory_order_relaxed);
}

static omx_base_component_Private* port_owner(base_port_Record* port) { return omx_base_private(port->hComponent); }

// Sets up the fields listed here and relies on a zeroed record for the rest, such as the tables,
// nTableSize and nAssignedBuffers. On failure the pieces already made stay in the port; the
// destructor tests each pointer for null, so it can clean up a half-built one.
OMX_ERRORTYPE base_port_Init(OMX_COMPONENTTYPE* component, base_port_Record* port, OMX_U32 index,
                             OMX_BOOL isInput) {
  port->hComponent = component;
  port->hPeer = nullptr;
  port->tunnelFlags = 0;
  port->eBufferSupplier = OMX_BufferSupplyUnspecified;
  port->bEmpty = 1;
  setHeader(&port->portDef, sizeof(OMX_PARAM_PORTDEFINITIONTYPE));
  port->portDef.nPortIndex = index;
  port->portDef.eDir = isInput == OMX_TRUE ? OMX_DirInput : OMX_DirOutput;
  port->portDef.nBufferCountActual = 4;
  port->portDef.nBufferCountMin = 4;
  port->portDef.bEnabled = OMX_TRUE;
  port->portDef.bPopulated = OMX_FALSE;

  // These assignments overwrite whatever the record held, so a derived port has to install its own
  // functions after this call. They come before the allocations, so Destructor is callable even
  // when one of those fails.
  port->Destructor = base_port_Destructor;
  port->DisablePort = base_port_DisablePort;
  port->EnablePort = base_port_EnablePort;
  port->SendBufferFunction = base_port_SendBufferFunction;
  port->AllocateBuffer = base_port_AllocateBuffer;
  port->UseBuffer = base_port_UseBuffer;
  port->FreeBuffer = base_port_FreeBuffer;
  port->AllocateTunnelBuffer = base_port_AllocateTunnelBuffer;
  port->FreeTunnelBuffer = base_port_FreeTunnelBuffer;
  port->FlushProcessingBuffers = base_port_FlushProcessingBuffers;
  port->ReturnBufferFunction = base_port_ReturnBufferFunction;
  port->ComponentTunnelRequest = base_port_ComponentTunnelRequest;

  port->bufferQueue = static_cast<queue_t*>(SOC_calloc(1, sizeof(queue_t)));
  if (port->bufferQueue == nullptr) return OMX_ErrorInsufficientResources;
  if (queue_init(port->bufferQueue) != 0) return OMX_ErrorInsufficientResources;
  for (tsem_t** sem : {&port->allocSem, &port->queueSem}) {
    *sem = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
    if (*sem == nullptr) return OMX_ErrorInsufficientResources;
    tsem_init(*sem, 0);
  }
  return OMX_ErrorNone;
}

// A caller may pass a record it has allocated itself, for instance a larger derived one, and it is
// then initialised in place. A null *port gets a zeroed base record. After a failed Init *port
// still points to the record, and the caller has to destroy it.
OMX_ERRORTYPE base_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                    OMX_BOOL isInput) {
  if (*port == nullptr) {
    *port = static_cast<base_port_Record*>(SOC_calloc(1, sizeof(base_port_Record)));
    if (*port == nullptr) return OMX_ErrorInsufficientResources;
  }
  return base_port_Init(component, *port, index, isInput);
}

// Makes room for at least count entries and never shrinks. Going from 4 to 6, entries 0 to 3 keep
// their contents and 4 and 5 are cleared. If either table was missing, old is 0 and every entry is
// cleared, because the contents of a fresh block are undefined.
OMX_ERRORTYPE base_port_ensure_tables(base_port_Record* port, uint32_t count) {
  if (port->headers != nullptr && port->bufferStates != nullptr && port->nTableSize >= count) return OMX_ErrorNone;
  uint32_t old = port->headers != nullptr && port->bufferStates != nullptr ? port->nTableSize : 0;
  auto* headers = static_cast<OMX_BUFFERHEADERTYPE**>(SOC_realloc(port->headers, count * sizeof(OMX_BUFFERHEADERTYPE*)));
  if (headers == nullptr) return OMX_ErrorInsufficientResources;
  // Stored at once, because the reallocation may have freed the old block; a failure on the second
  // table must not leave the port with a dangling pointer. nTableSize keeps its old value until
  // both tables have grown.
  port->headers = headers;
  auto* states = static_cast<uint32_t*>(SOC_realloc(port->bufferStates, count * sizeof(uint32_t)));
  if (states == nullptr) return OMX_ErrorInsufficientResources;
  port->bufferStates = states;
  for (uint32_t i = old; i < count; i++) {
    headers[i] = nullptr;
    states[i] = 0;
  }
  port->nTableSize = count;
  return OMX_ErrorNone;
}

// Frees the arrays alone. Headers and data still listed in them must have been released before, or
// their pointers are lost.
void base_port_free_tables(base_port_Record* port) {
  SOC_free(port->headers);
  SOC_free(port->bufferStates);
  port->headers = nullptr;
  port->bufferStates = nullptr;
  port->nTableSize = 0;
}

// Frees an entry's header and data as far as this port made them.
static void release_entry(base_port_Record* port, uint32_t i) {
  OMX_BUFFERHEADERTYPE* header = port->headers[i];
  if (header != nullptr) {
    // The data goes first because its address is read from the header. An allocated entry has both
    // bits and loses both blocks; a used entry has BUFSTATE_HEADER without BUFSTATE_ALLOCATED, so
    // the client's data area is left alone.
    if (port->bufferStates[i] & BUFSTATE_ALLOCATED) SOC_free(header->pBuffer);
    if (port->bufferStates[i] & BUFSTATE_HEADER) SOC_free(header);
  }
  port->headers[i] = nullptr;
  port->bufferStates[i] = 0;
}

OMX_ERRORTYPE base_port_Destructor(base_port_Record* port) {
  // Buffers never freed go with the port. A supplier that never reached Loaded again (a
  // component left in Invalid) still holds its data areas and the peer's copies of the headers.
  for (uint32_t i = 0; i < port->nTableSize; i++) {
    // State 0 marks a free entry, which owns nothing.
    if (port->bufferStates[i] == 0) continue;
    if (base_port_is_supplier(port) && port->headers[i] != nullptr) port->bufferStates[i] |= BUFSTATE_HEADER;
    release_entry(port, i);
  }
  base_port_free_tables(port);
  if (port->allocSem != nullptr) {
    tsem_deinit(port->allocSem);
    SOC_free(port->allocSem);
  }
  if (port->bufferQueue != nullptr) {
    queue_deinit(port->bufferQueue);
    SOC_free(port->bufferQueue);
  }
  if (port->queueSem != nullptr) {
    tsem_deinit(port->queueSem);
    SOC_free(port->queueSem);
  }
  // The record itself goes too, so the caller must drop its pointer after this call.
  SOC_free(port);
  return OMX_ErrorNone;
}

void base_port_post_queued(base_port_Record* port) {
  omx_base_component_Private* priv = port_owner(port);
  // Only headers not posted yet: a post without a header would make the loop take NULL.
  uint32_t queued = static_cast<uint32_t>(getquenelem(port->bufferQueue));
  // With 4 headers queued and 1 already posted, posted runs through 1, 2 and 3, giving three posts
  // on each semaphore. If all are posted already, nothing happens.
  for (uint32_t posted = omx_tsem_count(port->queueSem); posted < queued; posted++) {
    tsem_up(port->queueSem);
    tsem_up(priv->bufferSem);
  }
}

static void entry_taken(base_port_Record* port) {
  port->bEmpty = 0;
  // With nBufferCountActual at 4, the first three buffers just raise the count; the fourth marks
  // the port populated and posts allocSem, which wakes a thread in base_port_wait_buffers. The
  // count is raised before the post, so the woken thread sees the port full.
  if (++port->nAssignedBuffers == port->portDef.nBufferCountActual) {
    base_port_set_populated(port, true);
    port->bFull = 1;
    tsem_up(port->allocSem);
  }
}

// Common checks of AllocateBuffer and UseBuffer; the first free entry, or -1 after an error.
static OMX_ERRORTYPE check_receive(base_port_Record* port, OMX_U32 portIndex, OMX_U32 size, bool use,
                                   const char* function, int* entry) {
  omx_base_component_Private* priv = port_owner(port);
  // A supplier makes its buffers through AllocateTunnelBuffer, so a client may not hand it any.
  if (portIndex != port->portDef.nPortIndex || base_port_is_supplier(port)) return OMX_ErrorBadPortIndex;
  // Buffers are accepted in two windows: while the whole component moves from Loaded to Idle, or
  // while this port alone is being enabled.
  if (priv->transientState != TRANSIENT_LOADED_TO_IDLE && !port->bTransientToEnabled) {
    if (use)
      soc_log_info("In %s: The port of Comp %s is not allowed to receive buffers\n", function, priv->name);
    else
      soc_log_info("In %s: The port is not allowed to receive buffers\n", function);
    return OMX_ErrorIncorrectStateTransition;
  }
  // nBufferSize is a lower bound; a larger buffer is accepted and its real size goes into
  // nAllocLen.
  if (size < port->portDef.nBufferSize) {
    if (use)
      soc_log_info("In %s: Port %d Given Buffer Size %lu is less than Minimum Buffer Size %lu\n", function,
             static_cast<int>(portIndex), static_cast<unsigned long>(size),
             static_cast<unsigned long>(port->portDef.nBufferSize));
    else
      soc_log_info("In %s: Requested Buffer Size %lu is less than Minimum Buffer Size %lu\n", function,
             static_cast<unsigned long>(size), static_cast<unsigned long>(port->portDef.nBufferSize));
    return OMX_ErrorIncorrectStateTransition;
  }
  for (uint32_t i = 0; i < port->nTableSize; i++) {
    // The lowest free entry wins, so gaps left by FreeBuffer are filled again: with entries 0, 1
    // and 3 taken, the next buffer goes to 2.
    if (port->bufferStates[i] == 0) {
      *entry = static_cast<int>(i);
      return OMX_ErrorNone;
    }
  }
  if (use)
    soc_log_error("In %s Error: no available buffers CompName=%s\n", function, priv->name);
  else
    soc_log_error("In %s Error: no available buffers\n", function);
  return OMX_ErrorInsufficientResources;
}

// Builds a zeroed header that points at data without taking ownership of it; the state bits in the
// table decide later who frees what. Just the index for the port's own direction is filled in, and
// base_port_send_buffer checks that one on arrival.
static OMX_BUFFERHEADERTYPE* new_header(base_port_Record* port, OMX_U8* data, OMX_U32 size, OMX_PTR appPrivate) {
  auto* header = static_cast<OMX_BUFFERHEADERTYPE*>(SOC_calloc(1, sizeof(OMX_BUFFERHEADERTYPE)));
  if (header == nullptr) return nullptr;
  setHeader(header, sizeof(OMX_BUFFERHEADERTYPE));
  header->pBuffer = data;
  header->nAllocLen = size;
  header->pPlatformPrivate = port;
  header->pAppPrivate = appPrivate;
  if (base_port_is_input(port))
    header->nInputPortIndex = port->portDef.nPortIndex;
  else
    header->nOutputPortIndex = port->portDef.nPortIndex;
  return header;
}

// The port makes both the data and the header, and the client gets the same header the table
// holds. Table, count and *header are touched after both allocations succeed, so a failure leaves
// the port as it was.
OMX_ERRORTYPE base_port_AllocateBuffer(base_port_Record* port, OMX_BUFFERHEADERTYPE** header, OMX_U32 portIndex,
                                       OMX_PTR appPrivate, OMX_U32 size) {
  int i = -1;
  OMX_ERRORTYPE err = check_receive(port, portIndex, size, false, __func__, &i);
  if (err != OMX_ErrorNone) return err;
  auto* data = static_cast<OMX_U8*>(SOC_calloc(1, size));
  if (data == nullptr) return OMX_ErrorInsufficientResources;
  OMX_BUFFERHEADERTYPE* h = new_header(port, data, size, appPrivate);
  if (h == nullptr) {
    SOC_free(data);
    return OMX_ErrorInsufficientResources;
  }
  port->headers[i] = h;
  port->bufferStates[i] = BUFSTATE_ALLOCATED | BUFSTATE_HEADER;
  *header = h;
  entry_taken(port);
  return OMX_ErrorNone;
}

// The data area belongs to the caller and must outlive the entry. The port makes two headers, one
// for the table and one for the caller, and FreeBuffer has to free both.
OMX_ERRORTYPE base_port_UseBuffer(base_port_Record* port, OMX_BUFFERHEADERTYPE** header, OMX_U32 portIndex,
                                  OMX_PTR appPrivate, OMX_U32 size, OMX_U8* data) {
  int i = -1;
  OMX_ERRORTYPE err = check_receive(port, portIndex, size, true, __func__, &i);
  if (err != OMX_ErrorNone) return err;
  OMX_BUFFERHEADERTYPE* own = new_header(port, data, size, appPrivate);
  if (own == nullptr) return OMX_ErrorInsufficientResources;
  // The caller circulates a copy; the table keeps the first.
  auto* copy = static_cast<OMX_BUFFERHEADERTYPE*>(SOC_malloc(sizeof(OMX_BUFFERHEADERTYPE)));
  if (copy == nullptr) {
    SOC_free(own);
    return OMX_ErrorInsufficientResources;
  }
  *copy = *own;
  // BUFSTATE_ASSIGNED tells FreeBuffer to match this entry by its data address too, since the
  // header the client returns is the copy and not the one stored here.
  port->headers[i] = own;
  port->bufferStates[i] = BUFSTATE_ASSIGNED | BUFSTATE_HEADER;
  *header = copy;
  entry_taken(port);
  return OMX_ErrorNone;
}

// Finds the entry, frees what the port made for it and lowers the count; the last buffer to go
// marks the port unpopulated and wakes a thread waiting for it to empty. Called outside a move to
// Loaded or a port disable, it reports OMX_ErrorPortUnpopulated to the client but still frees the
// buffer.
OMX_ERRORTYPE base_port_FreeBuffer(base_port_Record* port, OMX_U32 portIndex, OMX_BUFFERHEADERTYPE* header) {
  omx_base_component_Private* priv = port_owner(port);
  if (portIndex != port->portDef.nPortIndex || base_port_is_supplier(port)) return OMX_ErrorBadPortIndex;
  if (priv->transientState != TRANSIENT_IDLE_TO_LOADED && !port->bTransientToDisabled)
    omx_base_component_report(priv, OMX_EventError, OMX_ErrorPortUnpopulated, portIndex, nullptr);

  // The entry of the header passed (for a used buffer: of its data area); table order only
  // when none matches, and then the unknown header is left alone.
  int entry = -1;
  bool matched = false;
  for (uint32_t i = 0; i < port->nTableSize && header != nullptr; i++) {
    OMX_BUFFERHEADERTYPE* own = port->headers[i];
    if (port->bufferStates[i] == 0 || own == nullptr) continue;
    bool assigned = (port->bufferStates[i] & BUFSTATE_ASSIGNED) != 0;
    // An allocated buffer matches by header address. A used one normally matches by pBuffer, as
    // the client holds the copy.
    if (own == header || (assigned && own->pBuffer == header->pBuffer)) {
      entry = static_cast<int>(i);
      matched = true;
      break;
    }
  }
  for (uint32_t i = 0; entry < 0 && i < port->nTableSize; i++)
    if (port->bufferStates[i] & (BUFSTATE_ALLOCATED | BUFSTATE_ASSIGNED)) entry = static_cast<int>(i);
  if (entry < 0) return OMX_ErrorInsufficientResources;

  port->bFull = 0;
  OMX_BUFFERHEADERTYPE* own = port->headers[entry];
  // Has to run before release_entry, which clears the state bits tested here and frees own.
  // Without the matched test, a header the port did not make would be freed.
  if ((port->bufferStates[entry] & BUFSTATE_ASSIGNED) && matched && header != own) SOC_free(header);
  release_entry(port, static_cast<uint32_t>(entry));
  // Posts allocSem at zero and not for each buffer; a waiting disable needs to know just that the
  // last one is gone.
  if (--port->nAssignedBuffers == 0) {
    base_port_set_populated(port, false);
    port->bEmpty = 1;
    tsem_up(port->allocSem);
  }
  return OMX_ErrorNone;
}

// Entry point for a header coming from the client or the tunnel peer. Index and component state
// are checked first, then the port flags are tested and the header queued in one locked step. On
// an error return the header has not been queued and stays with the sender.
OMX_ERRORTYPE base_port_send_buffer(base_port_Record* port, OMX_BUFFERHEADERTYPE* header, bool clockPort) {
  const char* function = clockPort ? "base_clock_port_SendBufferFunction" : "base_port_SendBufferFunction";
  omx_base_component_Private* priv = port_owner(port);
  OMX_U32 index = base_port_is_input(port) ? header->nInputPortIndex : header->nOutputPortIndex;
  if (index != port->portDef.nPortIndex) {
    soc_log_info("In %s: wrong port for this operation portIndex=%d port->portIndex=%d\n", function,
           static_cast<int>(index), static_cast<int>(port->portDef.nPortIndex));
    return OMX_ErrorBadPortIndex;
  }
  OMX_STATETYPE state = priv->state;
  if (state == OMX_StateInvalid) {
    soc_log_info("In %s: we are in OMX_StateInvalid\n", function);
    return OMX_ErrorInvalidState;
  }
  if (state != OMX_StateIdle && state != OMX_StateExecuting && state != OMX_StatePause) {
    soc_log_info("In %s: we are not in executing/paused/idle state, but in %d\n", function, static_cast<int>(state));
    return OMX_ErrorIncorrectStateOperation;
  }
  bool supplier = base_port_is_supplier(port);
  OMX_ERRORTYPE err = checkHeader(header, sizeof(OMX_BUFFERHEADERTYPE));
  // An untunnelled clock port hands the buffer straight back unless paused.
  bool handBack = clockPort && !base_port_is_tunnelled(port) && state != OMX_StatePause;
  // The tests of the port's flags and the queueing happen under flushMutex, where a flush sets
  // bFlushing and a stop marks the component: a header is either refused or already queued when
  // the flush empties the queue, never queued behind it (a supplier would wait for it forever).
  pthread_mutex_lock(&priv->flushMutex);
  uint32_t transient = priv->transientState;
  bool refused = !base_port_enabled(port) || (port->bTransientToDisabled && !supplier) ||
                 (transient == TRANSIENT_EXECUTING_TO_IDLE && !supplier);
  // For a sound header on an enabled port that is flushing, a supplier queues it, since it is
  // coming home, while a non-supplier refuses it. In the first case wake is false, so the loop
  // stays undisturbed.
  bool queued = !refused && err == OMX_ErrorNone && !handBack && !(port->bFlushing && !supplier);
  // A flushing supplier, or one whose port is being disabled, keeps its headers without waking
  // the loop.
  bool wake = queued && !port->bFlushing && !(supplier && port->bTransientToDisabled);
  if (queued) {
    queue(port->bufferQueue, header);
    // Posted even without a wake: a supplier's flush sleeps on this semaphore until its headers
    // are back.
    tsem_up(port->queueSem);
  }
  pthread_mutex_unlock(&priv->flushMutex);
  if (refused) {
    if (clockPort)
      soc_log_info("In %s: Port %d is disabled comp = %s \n", function, static_cast<int>(port->portDef.nPortIndex),
             priv->name);
    else
      soc_log_info("In %s: Port %d is disabled comp = %s, transientState : %d \n", function,
             static_cast<int>(port->portDef.nPortIndex), priv->name, static_cast<int>(transient));
    return OMX_ErrorIncorrectStateOperation;
  }
  if (err != OMX_ErrorNone) {
    soc_log_info("In %s: received wrong buffer header on input port\n", function);
    return err;
  }
  // Done after flushMutex is released, so the client's callback does not run with the lock held.
  if (handBack) {
    port->ReturnBufferFunction(port, header);
    return OMX_ErrorNone;
  }
  if (!queued) return OMX_ErrorIncorrectStateOperation;  // a non-supplier that is flushing
  if (wake) omx_wake_posted(priv, port, header);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE base_port_SendBufferFunction(base_port_Record* port, OMX_BUFFERHEADERTYPE* header) {
  return base_port_send_buffer(port, header, false);
}

// A non-supplier gives a header back to the supplier across the tunnel; a refusal is reported,
// never dropped in silence.
static void return_to_supplier(base_port_Record* port, OMX_BUFFERHEADERTYPE* header) {
  omx_base_component_Private* priv = port_owner(port);
  OMX_COMPONENTTYPE* peer = port->hPeer;
  OMX_ERRORTYPE err;
  if (base_port_is_input(port)) {
    // The header still carries the numbers from its way here. The receiving side looks up its own
    // port index in it, and base_port_send_buffer refuses a header whose index differs from the
    // port's.
    header->nOutputPortIndex = port->nPeerPort;
    header->nInputPortIndex = port->portDef.nPortIndex;
    err = peer->FillThisBuffer(peer, header);
    if (err != OMX_ErrorNone)
      soc_log_error("In %s eError %08x in FillThis Buffer from Component %s Non-Supplier\n", "base_port_ReturnBufferFunction",
             static_cast<unsigned>(err), priv->name);
  } else {
    header->nInputPortIndex = port->nPeerPort;
    header->nOutputPortIndex = port->portDef.nPortIndex;
    err = peer->EmptyThisBuffer(peer, header);
    if (err != OMX_ErrorNone)
      soc_log_error("In %s eError %08x in EmptyThis Buffer from Component %s Non-Supplier\n",
             "base_port_ReturnBufferFunction", static_cast<unsigned>(err), priv->name);
  }
  if (err != OMX_ErrorNone) omx_base_component_report(priv, OMX_EventError, err, port->portDef.nPortIndex, nullptr);
}

static void give_to_client(base_port_Record* port, OMX_BUFFERHEADERTYPE* header) {
  omx_base_component_Private* priv = port_owner(port);
  if (port->BufferProcessedCallback != nullptr)
    port->BufferProcessedCallback(port->hComponent, priv->callbackData, header);
}

// Chooses where a finished header goes: without a tunnel to the client's callback, from a
// non-supplier back to the supplier, and from a supplier on to its peer, or into its own queue
// during a flush. The result is OMX_ErrorNone in each case; a failed hand-over is dealt with here
// or in return_to_supplier.
OMX_ERRORTYPE base_port_ReturnBufferFunction(base_port_Record* port, OMX_BUFFERHEADERTYPE* header) {
  if (!base_port_is_tunnelled(port)) {
    give_to_client(port, header);
  } else if (!base_port_is_supplier(port)) {
    return_to_supplier(port, header);
  } else if (port->bFlushing) {
    // No post on queueSem: the loop returns its headers before it posts flushAllSem, and the flush
    // then finds them by the length of the queue.
    queue(port->bufferQueue, header);
    port->nFlushedBuffers++;
  } else {
    OMX_COMPONENTTYPE* peer = port->hPeer;
    OMX_ERRORTYPE err = base_port_is_input(port) ? peer->FillThisBuffer(peer, header)
                                                 : peer->EmptyThisBuffer(peer, header);
    // The peer refused, for instance because it is flushing or disabled. The supplier still owns
    // the header, so it goes back into the queue with a post and can be taken again.
    if (err != OMX_ErrorNone) {
      queue(port->bufferQueue, header);
      tsem_up(port->queueSem);
    }
  }
  return OMX_ErrorNone;
}

// Runs on the thread asking for the flush. It parks the buffer loop, empties the queue, waits for
// a supplier's outstanding headers and then lets the loop go on. Where no loop takes part, the
// hand-shake is skipped, since nobody would answer it.
OMX_ERRORTYPE base_port_FlushProcessingBuffers(base_port_Record* port) {
  omx_base_component_Private* priv = port_owner(port);
  // Hand-shake with the buffer thread, when one runs and serves this port's domain.
  bool handshake = port->portDef.eDomain != OMX_PortDomainOther && priv->bufferThreadResult == 0 &&
                   priv->bBufferThreadAlive;
  pthread_mutex_lock(&priv->flushMutex);
  port->bFlushing = 1;
  if (handshake) {
    // The loop may be asleep for want of buffers or parked in the pause gate; the post wakes it
    // from the first and the signal from the second. bFlushing is already set, so it goes to the
    // hand-shake instead of sleeping again.
    if (omx_tsem_count(priv->bufferSem) == 0) tsem_up(priv->bufferSem);
    tsem_signal(priv->stateSem);
  }
  pthread_mutex_unlock(&priv->flushMutex);
  // After this the loop has given back what it held for the port and is blocked on flushDoneSem,
  // so the queue can be drained without it.
  if (handshake) tsem_down(priv->flushAllSem);
  tsem_reset(priv->bufferSem);

  bool supplier = base_port_is_supplier(port);
  // For a supplier each header moves from the front to the back of the same queue: with 3 posted
  // headers, three turns bring queueSem to 0 and leave all 3 queued. On other ports the headers
  // leave for the client or the supplier.
  while (omx_tsem_count(port->queueSem) > 0) {
    tsem_down(port->queueSem);
    auto* header = static_cast<OMX_BUFFERHEADERTYPE*>(dequeue(port->bufferQueue));
    if (header == nullptr) break;
    if (!base_port_is_tunnelled(port))
      give_to_client(port, header);
    else if (supplier)
      queue(port->bufferQueue, header);
    else
      return_to_supplier(port, header);
  }
  if (supplier) {
    // Every header comes home before the flush ends; teardown breaks the wait.
    while (static_cast<uint32_t>(getquenelem(port->bufferQueue)) < port->nAssignedBuffers && !priv->bCancelled)
      tsem_down(port->queueSem);
    // The supplier's headers now sit in the queue with no posts, so the loop will not take them
    // until base_port_post_queued makes up the difference.
    tsem_reset(port->queueSem);
  }
  // The flag has to fall before flushDoneSem is posted: the loop tests it again on waking and
  // would otherwise start another hand-shake that no flush answers.
  pthread_mutex_lock(&priv->flushMutex);
  port->bFlushing = 0;
  pthread_mutex_unlock(&priv->flushMutex);
  if (handshake) tsem_up(priv->flushDoneSem);
  return OMX_ErrorNone;
}

// Blocks until the port has its full number of buffers (all) or none. False means the component is
// being torn down and the condition was not reached.
bool base_port_wait_buffers(base_port_Record* port, bool all) {
  omx_base_component_Private* priv = port_owner(port);
  auto done = [&] { return all ? port->nAssignedBuffers >= port->portDef.nBufferCountActual : port->nAssignedBuffers == 0; };
  while (!done()) {
    if (priv->bCancelled) return false;
    // The condition is tested again after each wake-up, because a post may be left over from an
    // earlier fill or emptying of the table.
    tsem_down(port->allocSem);
  }
  return true;
}

// Raises the enabled flag, then gets the port its buffers: a supplier allocates them itself, any
// other port waits for the client or the peer to supply them. That wait blocks the calling thread,
// so the buffers have to arrive from another one.
OMX_ERRORTYPE base_port_EnablePort(base_port_Record* port) {
  omx_base_component_Private* priv = port_owner(port);
  OMX_STATETYPE state = priv->state;
  if (base_port_enabled(port) || state == OMX_StateLoaded || state == OMX_StateWaitForResources) {
    // Without buffers to set up, enabling is the flag alone.
    base_port_set_enabled(port, true);
    port->bTransientToEnabled = 0;
    return OMX_ErrorNone;
  }
  base_port_set_enabled(port, true);
  OMX_ERRORTYPE err = OMX_ErrorNone;
  if (base_port_is_supplier(port)) {
    err = port->AllocateTunnelBuffer(port, port->portDef.nPortIndex, port->portDef.nBufferSize);
    if (err != OMX_ErrorNone) {
      soc_log_error("In %s Allocating Tunnel Buffer Error=%x\n", __func__, static_cast<unsigned>(err));
    } else {
      base_port_set_populated(port, true);
      // The new headers are posted to the loop just when the component is Executing; in other
      // states they stay queued without posts.
      if (priv->state == OMX_StateExecuting) base_port_post_queued(port);
    }
  } else {
    if (!base_port_wait_buffers(port, true))
      err = OMX_ErrorPortUnpopulated;
    else
      base_port_set_populated(port, true);
  }
  // Cleared last, because check_receive accepts buffers outside the move from Loaded to Idle just
  // while this flag is set.
  port->bTransientToEnabled = 0;
  return err;
}

// Gets rid of the port's buffers, then lowers the enabled flag. A supplier frees its own; any
// other port waits until FreeBuffer has been called for each one. In Loaded or WaitForResources,
// or when already disabled, only the flags are set.
OMX_ERRORTYPE base_port_DisablePort(base_port_Record* port) {
  omx_base_component_Private* priv = port_owner(port);
  OMX_STATETYPE state = priv->state;
  OMX_ERRORTYPE err = OMX_ErrorNone;
  if (base_port_enabled(port) && state != OMX_StateLoaded && state != OMX_StateWaitForResources) {
    if (base_port_is_supplier(port)) {
      // The queue is emptied before the buffers are freed, so no pointer to a freed header stays
      // behind in it; resetting queueSem keeps its count at the queue's length of zero.
      while (dequeue(port->bufferQueue) != nullptr) {
      }
      tsem_reset(port->queueSem);
      err = port->FreeTunnelBuffer(port, port->portDef.nPortIndex);
      if (err != OMX_ErrorNone) soc_log_error("In %s Freeing Tunnel Buffer Error=%x\n", __func__, static_cast<unsigned>(err));
    } else {
      // Gives a loop sleeping on bufferSem a chance to run while the port empties; the reset after
      // the wait removes a post that was not used up.
      if (omx_tsem_count(priv->bufferSem) == 0) tsem_up(priv->bufferSem);
      if (!base_port_wait_buffers(port, false)) err = OMX_ErrorPortUnpopulated;
      tsem_reset(priv->bufferSem);
    }
  }
  // Held until the buffers are gone: while it is set, FreeBuffer takes the calls as expected and
  // reports no error, and a non-supplier port refuses new headers. Afterwards the lowered enabled
  // flag does the refusing.
  port->bTransientToDisabled = 0;
  base_port_set_enabled(port, false);
  return err;
}
