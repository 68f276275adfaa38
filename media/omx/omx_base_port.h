// A component's port: its buffer headers and queue, tunnels with a peer's port, flush, enable
// and disable. Audio, video and clock ports extend this record.
#pragma once

#include <atomic>
#include <cstdint>

#include "omx/omx_base_component.h"

// tunnelFlags
constexpr uint32_t PORT_TUNNELLED = 1;
constexpr uint32_t PORT_SUPPLIER = 2;
constexpr uint32_t PORT_PROPRIETARY = 4;

// bufferStates
constexpr uint32_t BUFSTATE_ALLOCATED = 1;  // the data area was allocated by this port
constexpr uint32_t BUFSTATE_ASSIGNED = 2;   // the data area was given by the caller
constexpr uint32_t BUFSTATE_HEADER = 4;     // the header was allocated by this port

struct base_port_Record {
  OMX_COMPONENTTYPE* hPeer;
  uint32_t tunnelFlags;
  uint32_t nPeerPort;
  OMX_BUFFERSUPPLIERTYPE eBufferSupplier;
  uint32_t nTunnelBuffers;
  tsem_t* allocSem;
  std::atomic<uint32_t> nFlushedBuffers;
  std::atomic<uint32_t> bFlushing;  // written under the component's flushMutex
  queue_t* bufferQueue;
  tsem_t* queueSem;
  std::atomic<uint32_t> nAssignedBuffers;
  OMX_PARAM_PORTDEFINITIONTYPE portDef;  // bEnabled and bPopulated through base_port_enabled & co
  OMX_BUFFERHEADERTYPE** headers;
  uint32_t* bufferStates;
  OMX_COMPONENTTYPE* hComponent;
  std::atomic<uint32_t> bTransientToEnabled;
  std::atomic<uint32_t> bTransientToDisabled;
  uint32_t bFull;
  uint32_t bEmpty;

  OMX_ERRORTYPE (*Destructor)(base_port_Record* port);
  OMX_ERRORTYPE (*DisablePort)(base_port_Record* port);
  OMX_ERRORTYPE (*EnablePort)(base_port_Record* port);
  OMX_ERRORTYPE (*SendBufferFunction)(base_port_Record* port, OMX_BUFFERHEADERTYPE* header);
  OMX_ERRORTYPE (*AllocateBuffer)(base_port_Record* port, OMX_BUFFERHEADERTYPE** header, OMX_U32 portIndex,
                                  OMX_PTR appPrivate, OMX_U32 size);
  OMX_ERRORTYPE (*UseBuffer)(base_port_Record* port, OMX_BUFFERHEADERTYPE** header, OMX_U32 portIndex,
                             OMX_PTR appPrivate, OMX_U32 size, OMX_U8* data);
  OMX_ERRORTYPE (*FreeBuffer)(base_port_Record* port, OMX_U32 portIndex, OMX_BUFFERHEADERTYPE* header);
  OMX_ERRORTYPE (*AllocateTunnelBuffer)(base_port_Record* port, OMX_U32 portIndex, OMX_U32 size);
  OMX_ERRORTYPE (*FreeTunnelBuffer)(base_port_Record* port, OMX_U32 portIndex);
  OMX_ERRORTYPE (*BufferProcessedCallback)(OMX_HANDLETYPE component, OMX_PTR appData,
                                           OMX_BUFFERHEADERTYPE* header);
  OMX_ERRORTYPE (*FlushProcessingBuffers)(base_port_Record* port);
  OMX_ERRORTYPE (*ReturnBufferFunction)(base_port_Record* port, OMX_BUFFERHEADERTYPE* header);
  OMX_ERRORTYPE (*ComponentTunnelRequest)(base_port_Record* port, OMX_HANDLETYPE peer, OMX_U32 peerPort,
                                          OMX_TUNNELSETUPTYPE* setup);

  // Entries in headers and bufferStates (nBufferCountActual when the tables were made).
  uint32_t nTableSize;
  // Set by a component whose loop is faster than this port's peer: the headers that may gather
  // before the loop is woken (omx_base_wake.h); 0 wakes it for every header.
  uint32_t nGatherWake;
};

OMX_ERRORTYPE base_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                    OMX_BOOL isInput);
// Sets up an already allocated record (the port kinds' constructors share it).
OMX_ERRORTYPE base_port_Init(OMX_COMPONENTTYPE* component, base_port_Record* port, OMX_U32 index,
                             OMX_BOOL isInput);
OMX_ERRORTYPE base_port_Destructor(base_port_Record* port);
OMX_ERRORTYPE base_port_DisablePort(base_port_Record* port);
OMX_ERRORTYPE base_port_EnablePort(base_port_Record* port);
OMX_ERRORTYPE base_port_SendBufferFunction(base_port_Record* port, OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE base_port_AllocateBuffer(base_port_Record* port, OMX_BUFFERHEADERTYPE** header, OMX_U32 portIndex,
                                       OMX_PTR appPrivate, OMX_U32 size);
OMX_ERRORTYPE base_port_UseBuffer(base_port_Record* port, OMX_BUFFERHEADERTYPE** header, OMX_U32 portIndex,
                                  OMX_PTR appPrivate, OMX_U32 size, OMX_U8* data);
OMX_ERRORTYPE base_port_FreeBuffer(base_port_Record* port, OMX_U32 portIndex, OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE base_port_AllocateTunnelBuffer(base_port_Record* port, OMX_U32 portIndex, OMX_U32 size);
OMX_ERRORTYPE base_port_FreeTunnelBuffer(base_port_Record* port, OMX_U32 portIndex);
OMX_ERRORTYPE base_port_FlushProcessingBuffers(base_port_Record* port);
OMX_ERRORTYPE base_port_ReturnBufferFunction(base_port_Record* port, OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE base_port_ComponentTunnelRequest(base_port_Record* port, OMX_HANDLETYPE peer, OMX_U32 peerPort,
                                               OMX_TUNNELSETUPTYPE* setup);

// Arrival of a buffer; a clock port hands a buffer straight back when it is not tunnelled and
// the component is not paused.
OMX_ERRORTYPE base_port_send_buffer(base_port_Record* port, OMX_BUFFERHEADERTYPE* header, bool clockPort);

// Flags of portDef shared between threads.
bool base_port_enabled(base_port_Record* port);
void base_port_set_enabled(base_port_Record* port, bool enabled);
bool base_port_populated(base_port_Record* port);
void base_port_set_populated(base_port_Record* port, bool populated);

inline bool base_port_is_supplier(const base_port_Record* port) {
  return (port->tunnelFlags & (PORT_TUNNELLED | PORT_SUPPLIER)) == (PORT_TUNNELLED | PORT_SUPPLIER);
}
inline bool base_port_is_tunnelled(const base_port_Record* port) { return (port->tunnelFlags & PORT_TUNNELLED) != 0; }
inline bool base_port_is_input(const base_port_Record* port) { return port->portDef.eDir == OMX_DirInput; }

// Makes the header and buffer-state tables hold at least count entries (all free when new).
OMX_ERRORTYPE base_port_ensure_tables(base_port_Record* port, uint32_t count);
void base_port_free_tables(base_port_Record* port);
// Posts queueSem and the component's bufferSem once per header in the queue (a supplier's
// headers start to flow).
void base_port_post_queued(base_port_Record* port);
// Waits on allocSem until every buffer is present (all) or none is; false when teardown
// cancelled the wait.
bool base_port_wait_buffers(base_port_Record* port, bool all);
// Count of a semaphore, read under its mutex.
uint32_t omx_tsem_count(tsem_t* sem);
