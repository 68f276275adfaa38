// Base component: construction, destruction, header checks, callbacks and the entry points that
// forward to the ports. The message thread and the state machine are in omx_base_component_state.cpp,
// parameters in omx_base_component_param.cpp.
#include "omx/omx_base_component.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "omx/omx_base_port.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Builds and tears down the private state that components share, and routes client calls from the
// handle to the port they name. The constructor prepares the queue, the semaphores and the entry
// points before it starts the message thread, since that thread works on all of them. Teardown
// runs the other way: threads are stopped and joined first, then the component's destructor runs,
// and the private block is freed last. Buffer and tunnel calls check the port index and then go
// through function pointers in the port record.
static_assert(sizeof(void*) != 4 || sizeof(OMX_COMPONENTTYPE) == 88);
// These two records hold only 32-bit fields, so their size does not depend on the pointer width.
// The component record above is mostly pointers, which is why its 88 bytes are checked on 32-bit
// builds only.
static_assert(sizeof(OMX_PORT_PARAM_TYPE) == 16);
static_assert(sizeof(OMX_PRIORITYMGMTTYPE) == 16);

// Size of the stored name and also the write limit in GetComponentVersion, so a caller's name
// buffer must hold 128 bytes.
constexpr size_t kNameSize = 128;

// Works on any OpenMAX structure because they begin with a 32-bit size followed by the version.
// Only those first eight bytes are written; structure must not be null.
void setHeader(OMX_PTR structure, OMX_U32 size) {
  auto* nSize = static_cast<OMX_U32*>(structure);
  *nSize = size;
  auto* version = reinterpret_cast<OMX_VERSIONTYPE*>(nSize + 1);
  version->s.nVersionMajor = OMX_VERSION_MAJOR;
  version->s.nVersionMinor = OMX_VERSION_MINOR;
  version->s.nRevision = OMX_VERSION_REVISION;
  version->s.nStep = OMX_VERSION_STEP;
}

OMX_ERRORTYPE checkHeader(OMX_PTR structure, OMX_U32 size) {
  if (structure == nullptr) {
    soc_log_info("In %s the header is null\n", "checkHeader");
    return OMX_ErrorBadParameter;
  }
  const auto* nSize = static_cast<const OMX_U32*>(structure);
  // The size must match exactly, and it is compared before the version is read.
  if (*nSize != size) {
    soc_log_info("In %s the header has a wrong size %i should be %i\n", "checkHeader", static_cast<int>(*nSize),
           static_cast<int>(size));
    return OMX_ErrorBadParameter;
  }
  const auto* version = reinterpret_cast<const OMX_VERSIONTYPE*>(nSize + 1);
  // Major and minor may each be 0 or 1: 1.0 and 1.1 pass, 1.2 and 2.0 do not. Revision and step
  // are ignored.
  if (version->s.nVersionMajor > 1 || version->s.nVersionMinor > 1) {
    soc_log_info("The version does not match\n");
    return OMX_ErrorVersionMismatch;
  }
  return OMX_ErrorNone;
}

// Port numbers run on across the domains: with 2 ports in one domain and 1 in another the total is
// 3 and the valid indices are 0 to 2. The constructor zeroes the counts, so the total is 0 until a
// component fills them in.
OMX_U32 omx_base_component_port_count(const omx_base_component_Private* priv) {
  OMX_U32 total = 0;
  for (const OMX_PORT_PARAM_TYPE& domain : priv->portTypes) total += domain.nPorts;
  return total;
}

// Checks the index first, because it is used to reach into ports, then the state, then the header.
OMX_ERRORTYPE omx_base_component_ParameterSanityCheck(OMX_HANDLETYPE component, OMX_U32 port,
                                                      OMX_PTR structure, OMX_U32 size) {
  omx_base_component_Private* priv = omx_base_private(component);
  OMX_U32 ports = omx_base_component_port_count(priv);
  if (port >= ports) {
    soc_log_info("Bad Port index %i when the component has %i ports\n", static_cast<int>(port), static_cast<int>(ports));
    return OMX_ErrorBadPortIndex;
  }
  OMX_STATETYPE state = priv->state;
  // An enabled port accepts parameters only in Loaded or WaitForResources; a disabled port accepts
  // them in any state.
  if (state != OMX_StateLoaded && state != OMX_StateWaitForResources && base_port_enabled(priv->ports[port])) {
    soc_log_info("In %s Incorrect State=%x lineno=%d\n", __func__, static_cast<unsigned>(state), 776);
    return OMX_ErrorIncorrectStateOperation;
  }
  return checkHeader(structure, size);
}

void omx_base_component_report(omx_base_component_Private* priv, OMX_EVENTTYPE event, OMX_U32 data1,
                               OMX_U32 data2, OMX_PTR eventData) {
  // Read once into a local, so the null test and the call use the same table even if the field
  // changes in between. Without a handler the event is dropped.
  OMX_CALLBACKTYPE* callbacks = priv->callbacks;
  if (callbacks != nullptr && callbacks->EventHandler != nullptr)
    callbacks->EventHandler(priv->hComponent, priv->callbackData, event, data1, data2, eventData);
}

// Overwrites the whole list of entries, so a component that replaces some of them must do so after
// the base constructor has run.
static void install_entry_points(OMX_COMPONENTTYPE* c) {
  c->GetComponentVersion = omx_base_component_GetComponentVersion;
  c->SendCommand = omx_base_component_SendCommand;
  c->GetParameter = omx_base_component_GetParameter;
  c->SetParameter = omx_base_component_SetParameter;
  c->GetConfig = omx_base_component_GetConfig;
  c->SetConfig = omx_base_component_SetConfig;
  c->GetExtensionIndex = omx_base_component_GetExtensionIndex;
  c->GetState = omx_base_component_GetState;
  c->ComponentTunnelRequest = omx_base_component_ComponentTunnelRequest;
  c->UseBuffer = omx_base_component_UseBuffer;
  c->AllocateBuffer = omx_base_component_AllocateBuffer;
  c->FreeBuffer = omx_base_component_FreeBuffer;
  c->EmptyThisBuffer = omx_base_component_EmptyThisBuffer;
  c->FillThisBuffer = omx_base_component_FillThisBuffer;
  c->SetCallbacks = omx_base_component_SetCallbacks;
  c->ComponentDeInit = omx_base_component_ComponentDeInit;
  c->UseEGLImage = omx_base_component_UseEGLImage;
  c->ComponentRoleEnum = omx_base_component_ComponentRoleEnum;
}

// Keeps a semaphore that already exists. A new one starts at 0, so the first wait on it blocks
// until someone raises it. On failure the pointer is null again, which free_sem skips.
static bool create_sem(tsem_t** sem) {
  if (*sem != nullptr) return true;
  *sem = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  if (*sem == nullptr) return false;
  if (tsem_init(*sem, 0) != 0) {
    SOC_free(*sem);
    *sem = nullptr;
    return false;
  }
  return true;
}

static void free_sem(tsem_t** sem) {
  if (*sem == nullptr) return;
  tsem_deinit(*sem);
  SOC_free(*sem);
  *sem = nullptr;
}

// On failure this returns at once and leaves what it has created in place; releasing that is the
// destructor's work.
OMX_ERRORTYPE omx_base_component_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  // A block that is already there is kept: ConstructDerived allocates a larger one before it calls
  // this.
  if (component->pComponentPrivate == nullptr) {
    component->pComponentPrivate = SOC_calloc(1, sizeof(omx_base_component_Private));
    if (component->pComponentPrivate == nullptr) return OMX_ErrorInsufficientResources;
  }
  omx_base_component_Private* priv = omx_base_private(component);
  // The thread results mark "not started" first, so a half-built component tears down cleanly.
  priv->messageThreadResult = -1;
  priv->bufferThreadResult = -1;
  priv->hComponent = component;
  priv->Destructor = omx_base_component_Destructor;

  if (priv->messageQueue == nullptr) {
    priv->messageQueue = static_cast<queue_t*>(SOC_calloc(1, sizeof(queue_t)));
    if (priv->messageQueue == nullptr) return OMX_ErrorInsufficientResources;
    if (queue_init(priv->messageQueue) != 0) return OMX_ErrorInsufficientResources;
  }
  if (!create_sem(&priv->messageSem) || !create_sem(&priv->bufferSem) || !create_sem(&priv->stateSem))
    return OMX_ErrorInsufficientResources;

  component->nSize = sizeof(OMX_COMPONENTTYPE);
  setHeader(component, sizeof(OMX_COMPONENTTYPE));
  component->pApplicationPrivate = nullptr;
  install_entry_points(component);

  priv->name = static_cast<char*>(SOC_calloc(1, kNameSize));
  if (priv->name == nullptr) return OMX_ErrorInsufficientResources;
  // A name longer than 127 characters is cut, and a null name is stored as an empty string.
  snprintf(priv->name, kNameSize, "%s", name != nullptr ? name : "");

  priv->state = OMX_StateLoaded;
  priv->transientState = TRANSIENT_NONE;
  priv->callbacks = nullptr;
  priv->callbackData = nullptr;
  priv->nGroupPriority = 0;
  priv->nGroupID = 0;
  priv->pendingMark = OMX_MARKTYPE{nullptr, nullptr};
  priv->eosSent = 0;
  priv->DoStateSet = omx_base_component_DoStateSet;
  priv->MessageHandler = omx_base_component_MessageHandler;
  pthread_mutex_init(&priv->flushMutex, nullptr);
  if (!create_sem(&priv->flushAllSem) || !create_sem(&priv->flushDoneSem)) return OMX_ErrorInsufficientResources;

  // Clears the port counts, so a component must set its own after this constructor returns, not
  // before.
  for (OMX_PORT_PARAM_TYPE& domain : priv->portTypes) {
    memset(&domain, 0, sizeof(domain));
    setHeader(&domain, sizeof(OMX_PORT_PARAM_TYPE));
  }

  // Started last, when everything it may touch has been set up. The result is 0 on success, and
  // StopThreads later takes that 0 to mean that there is a thread to join.
  priv->messageThreadResult = pthread_create(&priv->messageThread, nullptr, compMessageHandlerFunction, component);
  // A component without its message thread would never answer a command.
  if (priv->messageThreadResult != 0) return OMX_ErrorInsufficientResources;
  return OMX_ErrorNone;
}

// size is that of the component's own private structure. It must begin with the base structure,
// because the base code casts the same pointer to it.
OMX_ERRORTYPE omx_base_component_ConstructDerived(OMX_COMPONENTTYPE* component, const char* name, size_t size,
                                                  void* (*loop)(void*)) {
  if (component->pComponentPrivate == nullptr) {
    component->pComponentPrivate = SOC_calloc(1, size);
    if (component->pComponentPrivate == nullptr) return OMX_ErrorInsufficientResources;
  }
  OMX_ERRORTYPE err = omx_base_component_Constructor(component, name);
  // The private block exists even when the constructor failed, so this store is valid before the
  // error is returned. The buffer thread is not started here.
  omx_base_private(component)->BufferMgmtFunction = loop;
  return err;
}

// Releases threads that wait for a port's buffers. The flag is set before the semaphores are
// raised, so a woken thread can see why it was woken.
void omx_base_component_CancelWaits(omx_base_component_Private* priv) {
  priv->bCancelled = 1;
  // The ports array, or single entries in it, may still be null if construction stopped halfway.
  if (priv->ports == nullptr) return;
  OMX_U32 ports = omx_base_component_port_count(priv);
  for (OMX_U32 i = 0; i < ports; i++) {
    base_port_Record* port = priv->ports[i];
    if (port == nullptr) continue;
    if (port->allocSem != nullptr) tsem_up(port->allocSem);
    if (base_port_is_supplier(port) && port->queueSem != nullptr) tsem_up(port->queueSem);
  }
}

// May be called repeatedly: each result goes back to -1 after its join, so ComponentDeInit and the
// destructor can both call it. It must not run on either of the two threads, since a thread cannot
// join itself.
void omx_base_component_StopThreads(OMX_COMPONENTTYPE* component) {
  omx_base_component_Private* priv = omx_base_private(component);
  // The message thread goes first: a state change it is running would overwrite Invalid.
  if (priv->messageThreadResult == 0) {
    priv->bStopMessages = 1;
    omx_base_component_CancelWaits(priv);
    // The message thread may be asleep waiting for a command instead of for a port, so its own
    // semaphore is raised as well.
    tsem_up(priv->messageSem);
    pthread_join(priv->messageThread, nullptr);
    priv->messageThreadResult = -1;
  }
  priv->state = OMX_StateInvalid;
  if (priv->bufferThreadResult == 0) {
    // The state is already Invalid when the buffer thread wakes. Both semaphores are used because
    // it may be waiting on either of them.
    tsem_up(priv->bufferSem);
    tsem_signal(priv->stateSem);
    pthread_join(priv->bufferThread, nullptr);
    priv->bufferThreadResult = -1;
  }
}

// Stops the threads itself, so it also works when it is called without ComponentDeInit. It
// releases what the private block points to but not the block, which ComponentDeInit frees
// afterwards.
OMX_ERRORTYPE omx_base_component_Destructor(OMX_COMPONENTTYPE* component) {
  omx_base_component_Private* priv = omx_base_private(component);
  omx_base_component_StopThreads(component);
  priv->callbacks = nullptr;
  priv->callbackData = nullptr;
  if (priv->messageQueue != nullptr) {
    // Commands nobody will run any more.
    while (void* message = dequeue(priv->messageQueue)) SOC_free(message);
    // Comes after the drain, because the queued messages are separate allocations whose pointers
    // would be lost with the queue.
    queue_deinit(priv->messageQueue);
    SOC_free(priv->messageQueue);
    priv->messageQueue = nullptr;
  }
  free_sem(&priv->bufferSem);
  free_sem(&priv->messageSem);
  free_sem(&priv->stateSem);
  free_sem(&priv->flushAllSem);
  free_sem(&priv->flushDoneSem);
  SOC_free(priv->name);
  priv->name = nullptr;
  pthread_mutex_destroy(&priv->flushMutex);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_base_component_ComponentDeInit(OMX_HANDLETYPE component) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  omx_base_component_Private* priv = omx_base_private(component);
  // A second call finds the pointer cleared below and succeeds without doing anything.
  if (priv == nullptr) return OMX_ErrorNone;
  // Threads stop before the component frees its ports: they may be waiting on them.
  omx_base_component_StopThreads(c);
  if (priv->Destructor != nullptr)
    priv->Destructor(c);
  else
    omx_base_component_Destructor(c);
  // The block is freed here for derived components too, so a component's own destructor must not
  // free it.
  SOC_free(priv);
  c->pComponentPrivate = nullptr;
  return OMX_ErrorNone;
}

// Each output is optional and is skipped when its pointer is null.
OMX_ERRORTYPE omx_base_component_GetComponentVersion(OMX_HANDLETYPE component, OMX_STRING name,
                                                     OMX_VERSIONTYPE* componentVersion,
                                                     OMX_VERSIONTYPE* specVersion, OMX_UUIDTYPE* uuid) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  omx_base_component_Private* priv = omx_base_private(component);
  if (name != nullptr) snprintf(name, kNameSize, "%s", priv->name);
  if (componentVersion != nullptr) {
    componentVersion->s.nVersionMajor = 1;
    componentVersion->s.nVersionMinor = 1;
    componentVersion->s.nRevision = 0;
    componentVersion->s.nStep = 0;
  }
  // Returns the version that setHeader stored in the handle during construction.
  if (specVersion != nullptr) *specVersion = c->nVersion;
  if (uuid != nullptr) {
    // The identifier combines the low 32 bits of the handle's address with the process and user
    // ids, which tells apart instances living at the same time. Only these 12 bytes are written;
    // the rest of the caller's array keeps its contents.
    uint32_t words[3] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c)), static_cast<uint32_t>(getpid()),
                         static_cast<uint32_t>(getuid())};
    memcpy(*uuid, words, sizeof(words));
  }
  return OMX_ErrorNone;
}

// The defaults for configs accept any index and leave the structure untouched. A component with
// real settings has to install its own pair, as the volume filter must to refuse 101.
OMX_ERRORTYPE omx_base_component_GetConfig(OMX_HANDLETYPE, OMX_INDEXTYPE, OMX_PTR) { return OMX_ErrorNone; }
OMX_ERRORTYPE omx_base_component_SetConfig(OMX_HANDLETYPE, OMX_INDEXTYPE, OMX_PTR) { return OMX_ErrorNone; }
OMX_ERRORTYPE omx_base_component_GetExtensionIndex(OMX_HANDLETYPE, OMX_STRING, OMX_INDEXTYPE*) {
  return OMX_ErrorBadParameter;
}

// Reads the state directly without passing through the message queue, so a state command that is
// still queued does not show yet.
OMX_ERRORTYPE omx_base_component_GetState(OMX_HANDLETYPE component, OMX_STATETYPE* state) {
  *state = omx_base_private(component)->state;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_base_component_UseEGLImage(OMX_HANDLETYPE, OMX_BUFFERHEADERTYPE**, OMX_U32, OMX_PTR, void*) {
  return OMX_ErrorNotImplemented;
}
// Ends the enumeration at the first index, which means the component offers no roles.
OMX_ERRORTYPE omx_base_component_ComponentRoleEnum(OMX_HANDLETYPE, OMX_U8*, OMX_U32) { return OMX_ErrorNoMore; }

// The table is kept by pointer, not copied, so it must stay valid while the component uses it.
OMX_ERRORTYPE omx_base_component_SetCallbacks(OMX_HANDLETYPE component, OMX_CALLBACKTYPE* callbacks,
                                              OMX_PTR appData) {
  omx_base_component_Private* priv = omx_base_private(component);
  priv->callbacks = callbacks;
  priv->callbackData = appData;
  OMX_U32 ports = omx_base_component_port_count(priv);
  for (OMX_U32 i = 0; i < ports && priv->ports != nullptr; i++) {
    base_port_Record* port = priv->ports[i];
    if (port == nullptr) continue;
    // Each port keeps the one function that returns its buffers: EmptyBufferDone for inputs,
    // FillBufferDone for outputs. A null table clears it. Ports created after this call are not
    // reached by the loop.
    port->BufferProcessedCallback = callbacks == nullptr ? nullptr
                                    : base_port_is_input(port) ? callbacks->EmptyBufferDone
                                                               : callbacks->FillBufferDone;
  }
  return OMX_ErrorNone;
}

// Port of an entry point's port number, or NULL after "wrong port index".
static base_port_Record* entry_port(OMX_HANDLETYPE component, OMX_U32 port, const char* entry) {
  omx_base_component_Private* priv = omx_base_private(component);
  // The index is unsigned, so a -1 passed by a caller becomes a very large number and is refused
  // here too.
  if (port >= omx_base_component_port_count(priv)) {
    soc_log_info("In %s: wrong port index\n", entry);
    return nullptr;
  }
  return priv->ports[port];
}

OMX_ERRORTYPE omx_base_component_ComponentTunnelRequest(OMX_HANDLETYPE component, OMX_U32 port,
                                                        OMX_HANDLETYPE peer, OMX_U32 peerPort,
                                                        OMX_TUNNELSETUPTYPE* setup) {
  omx_base_component_Private* priv = omx_base_private(component);
  if (port >= omx_base_component_port_count(priv)) return OMX_ErrorBadPortIndex;
  base_port_Record* p = priv->ports[port];
  // The port decides about the tunnel; this function checks only its own index and passes the peer
  // on unchecked.
  return p->ComponentTunnelRequest(p, peer, peerPort, setup);
}

OMX_ERRORTYPE omx_base_component_AllocateBuffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE** header,
                                                OMX_U32 port, OMX_PTR appPrivate, OMX_U32 size) {
  base_port_Record* p = entry_port(component, port, __func__);
  if (p == nullptr) return OMX_ErrorBadPortIndex;
  // Called through the port record, so different kinds of port can allocate in their own way
  // behind the same entry point.
  return p->AllocateBuffer(p, header, port, appPrivate, size);
}

// Differs from AllocateBuffer in that the caller brings the memory; data and its size go to the
// port unchanged.
OMX_ERRORTYPE omx_base_component_UseBuffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE** header,
                                           OMX_U32 port, OMX_PTR appPrivate, OMX_U32 size, OMX_U8* data) {
  base_port_Record* p = entry_port(component, port, __func__);
  if (p == nullptr) return OMX_ErrorBadPortIndex;
  return p->UseBuffer(p, header, port, appPrivate, size, data);
}

OMX_ERRORTYPE omx_base_component_FreeBuffer(OMX_HANDLETYPE component, OMX_U32 port,
                                            OMX_BUFFERHEADERTYPE* header) {
  base_port_Record* p = entry_port(component, port, __func__);
  if (p == nullptr) return OMX_ErrorBadPortIndex;
  return p->FreeBuffer(p, port, header);
}

// EmptyThisBuffer and FillThisBuffer: the header names the port; it is checked before use.
static OMX_ERRORTYPE send_buffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE* header, bool input,
                                 const char* entry) {
  if (header == nullptr) return OMX_ErrorBadParameter;
  // A header carries both an input and an output index, and the direction of the call decides
  // which one counts.
  OMX_U32 index = input ? header->nInputPortIndex : header->nOutputPortIndex;
  base_port_Record* p = entry_port(component, index, entry);
  if (p == nullptr) return OMX_ErrorBadPortIndex;
  // The index may be valid and still name a port of the other direction. FillThisBuffer with
  // nOutputPortIndex 0 is refused if port 0 is an input.
  if (base_port_is_input(p) != input) {
    soc_log_info("In %s: wrong port direction in Component %s\n", entry, omx_base_private(component)->name);
    return OMX_ErrorBadPortIndex;
  }
  return p->SendBufferFunction(p, header);
}

OMX_ERRORTYPE omx_base_component_EmptyThisBuffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE* header) {
  return send_buffer(component, header, true, __func__);
}

OMX_ERRORTYPE omx_base_component_FillThisBuffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE* header) {
  return send_buffer(component, header, false, __func__);
}
