// Base of every OpenMAX IL component: the private record that each component extends, the
// entry points installed in the component record, the message thread and the state machine.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "omx/omx_il.h"
#include "omx/omx_queue.h"
#include "omx/omx_tsem.h"

struct base_port_Record;

// Transition in progress (transientState).
constexpr uint32_t TRANSIENT_INVALID = 0;
constexpr uint32_t TRANSIENT_LOADED_TO_IDLE = 1;
constexpr uint32_t TRANSIENT_PAUSE_TO_EXECUTING = 3;
constexpr uint32_t TRANSIENT_EXECUTING_TO_IDLE = 5;
constexpr uint32_t TRANSIENT_PAUSE_TO_IDLE = 7;
constexpr uint32_t TRANSIENT_IDLE_TO_LOADED = 8;
constexpr uint32_t TRANSIENT_NONE = 0x7FFFFFFF;

// Index of each domain's record in portTypes.
constexpr int OMX_PORTDOMAIN_AUDIO = 0;
constexpr int OMX_PORTDOMAIN_VIDEO = 1;
constexpr int OMX_PORTDOMAIN_IMAGE = 2;
constexpr int OMX_PORTDOMAIN_OTHER = 3;

// A command queued by SendCommand for the message thread.
struct omx_command_message {
  OMX_COMMANDTYPE type;
  OMX_U32 param;
  OMX_PTR data;
};

// pComponentPrivate of every component; each component's own record derives from it (through
// the filter, sink or source record) and is allocated zeroed by the component.
// Fields read by other threads without a lock are atomics.
struct omx_base_component_Private {
  OMX_COMPONENTTYPE* hComponent;
  base_port_Record** ports;
  OMX_PORT_PARAM_TYPE portTypes[4];
  char* name;
  std::atomic<OMX_STATETYPE> state;
  std::atomic<uint32_t> transientState;
  OMX_CALLBACKTYPE* callbacks;
  OMX_PTR callbackData;
  queue_t* messageQueue;
  tsem_t* messageSem;
  OMX_U32 nGroupPriority;
  OMX_U32 nGroupID;
  std::atomic<uint32_t> eosSent;
  // Two-port source loop: bit n set by the callback hands port n's header back though it stays
  // empty (a supplying peer leaving Executing waits for every header it lent).
  uint32_t handBackEmpty;
  OMX_MARKTYPE pendingMark;  // guarded by flushMutex (written by commands, read by the loop)
  pthread_mutex_t flushMutex;
  tsem_t* flushAllSem;
  tsem_t* flushDoneSem;
  tsem_t* bufferSem;
  tsem_t* stateSem;
  int32_t messageThreadResult;
  pthread_t messageThread;
  std::atomic<int32_t> bufferThreadResult;
  pthread_t bufferThread;
  void* (*BufferMgmtFunction)(void* component);
  OMX_ERRORTYPE (*MessageHandler)(OMX_COMPONENTTYPE* component, omx_command_message* message);
  OMX_ERRORTYPE (*DoStateSet)(OMX_COMPONENTTYPE* component, OMX_U32 newState);
  OMX_ERRORTYPE (*Destructor)(OMX_COMPONENTTYPE* component);
  // Filter loop, optional: called with an output for an empty input that ends the stream,
  // before the end passes on; true when it put a frame out and wants another output for the
  // same input (a decoder handing out the pictures it still holds).
  bool (*DrainCallback)(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* output);
  // Teardown in progress: waits for buffers (population, flush) give up.
  std::atomic<uint32_t> bCancelled;
  // Teardown: the message thread stops at its next wake-up.
  std::atomic<uint32_t> bStopMessages;
  // The buffer thread's body has not returned yet.
  std::atomic<uint32_t> bBufferThreadAlive;
  // Gathered wake-up (omx_base_wake.h), guarded by bufferSem's mutex: the port the buffer
  // thread sleeps for, the headers it waits to see queued there, and the posts held back.
  base_port_Record* gatherPort;
  uint32_t gatherWant;
  uint32_t gatherDeferred;
};

// Helpers of every component.
void setHeader(OMX_PTR structure, OMX_U32 size);
OMX_ERRORTYPE checkHeader(OMX_PTR structure, OMX_U32 size);
OMX_ERRORTYPE omx_base_component_ParameterSanityCheck(OMX_HANDLETYPE component, OMX_U32 port,
                                                      OMX_PTR structure, OMX_U32 size);
OMX_U32 omx_base_component_port_count(const omx_base_component_Private* priv);
// Calls the client's EventHandler when one is installed.
void omx_base_component_report(omx_base_component_Private* priv, OMX_EVENTTYPE event, OMX_U32 data1,
                               OMX_U32 data2, OMX_PTR eventData);

OMX_ERRORTYPE omx_base_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_base_component_Destructor(OMX_COMPONENTTYPE* component);
// Constructor of the filter, sink and source bases: a zeroed record of the given size unless the
// component brought its own, the base constructor, and the buffer loop.
OMX_ERRORTYPE omx_base_component_ConstructDerived(OMX_COMPONENTTYPE* component, const char* name, size_t size,
                                                  void* (*loop)(void*));

// Entry points installed by the constructor.
OMX_ERRORTYPE omx_base_component_GetComponentVersion(OMX_HANDLETYPE component, OMX_STRING name,
                                                     OMX_VERSIONTYPE* componentVersion,
                                                     OMX_VERSIONTYPE* specVersion, OMX_UUIDTYPE* uuid);
OMX_ERRORTYPE omx_base_component_SendCommand(OMX_HANDLETYPE component, OMX_COMMANDTYPE command,
                                             OMX_U32 param, OMX_PTR data);
OMX_ERRORTYPE omx_base_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index,
                                              OMX_PTR structure);
OMX_ERRORTYPE omx_base_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index,
                                              OMX_PTR structure);
OMX_ERRORTYPE omx_base_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR structure);
OMX_ERRORTYPE omx_base_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR structure);
OMX_ERRORTYPE omx_base_component_GetExtensionIndex(OMX_HANDLETYPE component, OMX_STRING name,
                                                   OMX_INDEXTYPE* index);
OMX_ERRORTYPE omx_base_component_GetState(OMX_HANDLETYPE component, OMX_STATETYPE* state);
OMX_ERRORTYPE omx_base_component_ComponentTunnelRequest(OMX_HANDLETYPE component, OMX_U32 port,
                                                        OMX_HANDLETYPE peer, OMX_U32 peerPort,
                                                        OMX_TUNNELSETUPTYPE* setup);
OMX_ERRORTYPE omx_base_component_UseBuffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE** header,
                                           OMX_U32 port, OMX_PTR appPrivate, OMX_U32 size, OMX_U8* data);
OMX_ERRORTYPE omx_base_component_AllocateBuffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE** header,
                                                OMX_U32 port, OMX_PTR appPrivate, OMX_U32 size);
OMX_ERRORTYPE omx_base_component_FreeBuffer(OMX_HANDLETYPE component, OMX_U32 port,
                                            OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE omx_base_component_EmptyThisBuffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE omx_base_component_FillThisBuffer(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE omx_base_component_SetCallbacks(OMX_HANDLETYPE component, OMX_CALLBACKTYPE* callbacks,
                                              OMX_PTR appData);
OMX_ERRORTYPE omx_base_component_ComponentDeInit(OMX_HANDLETYPE component);
OMX_ERRORTYPE omx_base_component_UseEGLImage(OMX_HANDLETYPE component, OMX_BUFFERHEADERTYPE** header,
                                             OMX_U32 port, OMX_PTR appPrivate, void* eglImage);
OMX_ERRORTYPE omx_base_component_ComponentRoleEnum(OMX_HANDLETYPE component, OMX_U8* role, OMX_U32 index);

// The message thread and the state machine.
void* compMessageHandlerFunction(void* component);
OMX_ERRORTYPE omx_base_component_MessageHandler(OMX_COMPONENTTYPE* component, omx_command_message* message);
OMX_ERRORTYPE omx_base_component_DoStateSet(OMX_COMPONENTTYPE* component, OMX_U32 newState);

// Stops the message thread and any buffer thread, breaking waits for buffers that will not
// come; ComponentDeInit calls it before the component's Destructor frees the ports.
void omx_base_component_StopThreads(OMX_COMPONENTTYPE* component);
// Sets bCancelled and wakes every wait of the message thread for buffers.
void omx_base_component_CancelWaits(omx_base_component_Private* priv);

inline omx_base_component_Private* omx_base_private(OMX_HANDLETYPE component) {
  return static_cast<omx_base_component_Private*>(static_cast<OMX_COMPONENTTYPE*>(component)->pComponentPrivate);
}
