// Base port, tunnel side: negotiation with the peer's port and the supplier's own buffers.
#include <unistd.h>

#include <cstdio>

#include "omx/omx_base_port.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Refusals a supplier accepts from its peer, shared by all buffers of the port, and the pause
// between two tries.
constexpr int kTunnelRetries = 20;
// 50 ms. With a budget of 20, allocation sleeps at most 19 times in a call (about 0.95 s), because
// the twentieth refusal ends it; freeing can sleep 20 times (about 1 s).
constexpr useconds_t kTunnelRetryUs = 50000;

static const char* const kTunnelRequest = "base_port_ComponentTunnelRequest";

// Drops PORT_PROPRIETARY along with the other flags, so a later request negotiates a plain tunnel
// unless that flag is set again first.
static void tunnel_clear(base_port_Record* port) {
  port->hPeer = nullptr;
  port->tunnelFlags = 0;
  port->nPeerPort = 0;
  port->eBufferSupplier = OMX_BufferSupplyUnspecified;
}

// The peer's port must carry the same domain and a known format.
static bool formats_match(const OMX_PARAM_PORTDEFINITIONTYPE& own, const OMX_PARAM_PORTDEFINITIONTYPE& peer) {
  // Once the domains are equal, only the peer's format is looked at, and only its Max value is
  // refused. The two encodings are not compared, so an audio port with encoding 0 matches a peer
  // that carries PCM.
  if (peer.eDomain != own.eDomain) return false;
  switch (peer.eDomain) {
    case OMX_PortDomainAudio:
      return peer.format.audio.eEncoding != OMX_AUDIO_CodingMax;
    case OMX_PortDomainVideo:
      return peer.format.video.eCompressionFormat != OMX_VIDEO_CodingMax;
    case OMX_PortDomainOther:
      return peer.format.other.eFormat != OMX_OTHER_FormatMax;
    default:
      return true;
  }
}

// Runs once on each side of a tunnel, the output port first, with setup carrying the proposal from
// one to the other. Both sides check the peer's port definition. The output side then offers
// itself as supplier, while the input side makes the final choice and tells the peer.
OMX_ERRORTYPE base_port_ComponentTunnelRequest(base_port_Record* port, OMX_HANDLETYPE peerHandle, OMX_U32 peerPort,
                                               OMX_TUNNELSETUPTYPE* setup) {
  // A request without a peer or setup undoes the tunnel and counts as success.
  if (peerHandle == nullptr || setup == nullptr) {
    tunnel_clear(port);
    return OMX_ErrorNone;
  }
  auto* peer = static_cast<OMX_COMPONENTTYPE*>(peerHandle);
  bool input = base_port_is_input(port);

  OMX_PARAM_PORTDEFINITIONTYPE def{};
  setHeader(&def, sizeof(def));
  def.nPortIndex = peerPort;
  OMX_ERRORTYPE err = peer->GetParameter(peer, OMX_IndexParamPortDefinition, &def);
  if (err != OMX_ErrorNone) {
    soc_log_error("In %s Tunneled Port Definition error=0x%08x Line=%d\n", kTunnelRequest, static_cast<unsigned>(err),
           input ? 961 : 1055);
    return OMX_ErrorPortsNotCompatible;
  }
  if (!formats_match(port->portDef, def)) return OMX_ErrorPortsNotCompatible;
  port->nTunnelBuffers = def.nBufferCountMin;

  // The flag must have been set before the request. Only the success of the query matters, not the
  // flags it returns; on failure the negotiation goes on as for a plain tunnel. Either way the
  // supplier and tunnelled bits of an earlier negotiation are gone before new ones are added.
  if (port->tunnelFlags & PORT_PROPRIETARY) {
    OMX_VENDOR_TUNNELFLAGSTYPE flags{peerPort, 0, OMX_BufferSupplyUnspecified};
    err = peer->GetParameter(peer, OMX_IndexVendorCompPropTunnelFlags, &flags);
    if (err == OMX_ErrorNone) {
      port->tunnelFlags = PORT_PROPRIETARY;
    } else {
      soc_log_error("In %s Proprietary Tunneled Buffer Supplier nTunneledPort=%d error=0x%08x Line=%d \n", kTunnelRequest,
             static_cast<int>(peerPort), static_cast<unsigned>(err), input ? 1009 : 1086);
      port->tunnelFlags = 0;
    }
  } else {
    port->tunnelFlags = 0;
  }

  // The output side proposes itself and asks nothing more. The input side reads this eSupplier
  // next and may still take the role over.
  if (!input) {
    port->hPeer = peer;
    port->nPeerPort = peerPort;
    setup->eSupplier = OMX_BufferSupplyOutput;
    port->tunnelFlags |= PORT_TUNNELLED | PORT_SUPPLIER;
    port->eBufferSupplier = OMX_BufferSupplyOutput;
    return OMX_ErrorNone;
  }

  OMX_PARAM_BUFFERSUPPLIERTYPE supplier{};
  setHeader(&supplier, sizeof(supplier));
  supplier.nPortIndex = peerPort;
  // The returned supplier is not used; the query has to succeed before the peer is recorded in the
  // port.
  err = peer->GetParameter(peer, OMX_IndexParamCompBufferSupplier, &supplier);
  if (err != OMX_ErrorNone) {
    soc_log_error("In %s Tunneled Buffer Supplier error=0x%08x Line=%d\n", kTunnelRequest, static_cast<unsigned>(err), 989);
    return OMX_ErrorPortsNotCompatible;
  }
  port->hPeer = peer;
  port->nPeerPort = peerPort;
  // The input side takes the role if the tunnel is read-only or the proposal is input or
  // unspecified. A proposal of OMX_BufferSupplyOutput without the read-only flag leaves it with
  // the output port.
  if ((setup->nTunnelFlags & OMX_PORTTUNNELFLAG_READONLY) || setup->eSupplier == OMX_BufferSupplyInput ||
      setup->eSupplier == OMX_BufferSupplyUnspecified) {
    setup->eSupplier = OMX_BufferSupplyInput;
    port->tunnelFlags |= PORT_SUPPLIER;
    port->eBufferSupplier = OMX_BufferSupplyInput;
  } else {
    port->eBufferSupplier = OMX_BufferSupplyOutput;  // the output side stays the supplier
  }
  port->tunnelFlags |= PORT_TUNNELLED;

  // The peer has to learn the outcome, or both ports could go on believing they are the supplier.
  OMX_PARAM_BUFFERSUPPLIERTYPE tell{};
  setHeader(&tell, sizeof(tell));
  tell.nPortIndex = peerPort;
  tell.eBufferSupplier = port->eBufferSupplier;
  err = peer->SetParameter(peer, OMX_IndexParamCompBufferSupplier, &tell);
  if (err != OMX_ErrorNone) {
    soc_log_error("In %s Tunneled Buffer Supplier error=0x%08x Line=%d\n", kTunnelRequest, static_cast<unsigned>(err), 1042);
    // With the flags cleared, base_port_is_tunnelled answers false after a peer refused the
    // choice.
    port->tunnelFlags = 0;
    return OMX_ErrorPortsNotCompatible;
  }
  return OMX_ErrorNone;
}

// Gate shared by allocating and freeing: the index must be this port's own, and the port must be
// both tunnelled and supplier. Both failures give OMX_ErrorBadPortIndex; allocating only picks the
// log text.
static OMX_ERRORTYPE check_supplier(base_port_Record* port, OMX_U32 portIndex, const char* function, bool allocating) {
  if (portIndex != port->portDef.nPortIndex) {
    soc_log_info("In %s: Bad Port Index\n", function);
    return OMX_ErrorBadPortIndex;
  }
  if (!base_port_is_supplier(port)) {
    if (allocating)
      soc_log_info("In %s: Port is not tunneled Flag=%x\n", function, port->tunnelFlags);
    else
      soc_log_info("In %s: Port is not tunneled\n", function);
    return OMX_ErrorBadPortIndex;
  }
  return OMX_ErrorNone;
}

// Fills each free table entry with a data area made here and a header made by the peer's
// UseBuffer. A failure ends the call but keeps the entries already filled; since those are
// skipped, a later call carries on with the rest. The tables must exist beforehand, as an
// nTableSize of 0 allocates nothing.
OMX_ERRORTYPE base_port_AllocateTunnelBuffer(base_port_Record* port, OMX_U32 portIndex, OMX_U32 size) {
  omx_base_component_Private* priv = omx_base_private(port->hComponent);
  OMX_ERRORTYPE err = check_supplier(port, portIndex, __func__, true);
  if (err != OMX_ErrorNone) return err;
  if (priv->transientState != TRANSIENT_LOADED_TO_IDLE && !port->bTransientToEnabled) {
    soc_log_info("In %s: The port is not allowed to receive buffers\n", __func__);
    return OMX_ErrorIncorrectStateTransition;
  }
  OMX_COMPONENTTYPE* peer = port->hPeer;
  int refusals = 0;
  for (uint32_t i = 0; i < port->nTableSize; i++) {
    if (port->bufferStates[i] != 0) continue;
    auto* data = static_cast<OMX_U8*>(SOC_calloc(1, size));
    if (data == nullptr) return OMX_ErrorInsufficientResources;
    for (;;) {
      err = peer->UseBuffer(peer, &port->headers[i], port->nPeerPort, nullptr, size, data);
      if (err == OMX_ErrorNone) break;
      // The peer has not entered its own Loaded-to-Idle yet: try again a little later.
      if (err == OMX_ErrorIncorrectStateTransition && ++refusals < kTunnelRetries && !priv->bCancelled) {
        usleep(kTunnelRetryUs);
        continue;
      }
      // The peer did not take the data area, so it is released here, and the slot is cleared in
      // case the call wrote to it.
      SOC_free(data);
      port->headers[i] = nullptr;
      if (err == OMX_ErrorIncorrectStateTransition)
        soc_log_info("In %s Tunneled Component Couldn't Use Buffer %x \n", __func__, 0x80001017u);
      return err;
    }
    // BUFSTATE_HEADER stays unset because the header belongs to the peer; FreeTunnelBuffer relies
    // on this to release the data area only.
    port->bufferStates[i] = BUFSTATE_ALLOCATED;
    // With a count of 4, the fourth buffer marks the port populated and full.
    if (++port->nAssignedBuffers == port->portDef.nBufferCountActual) {
      base_port_set_populated(port, true);
      port->bFull = 1;
    }
    // Only places the header in the queue; no semaphore is posted here, that is left to
    // base_port_post_queued.
    queue(port->bufferQueue, port->headers[i]);
  }
  return OMX_ErrorNone;
}

OMX_ERRORTYPE base_port_FreeTunnelBuffer(base_port_Record* port, OMX_U32 portIndex) {
  omx_base_component_Private* priv = omx_base_private(port->hComponent);
  OMX_ERRORTYPE err = check_supplier(port, portIndex, __func__, false);
  if (err != OMX_ErrorNone) return err;
  // Unlike allocation, a call outside the expected transition is reported as an error event and
  // the buffers are still released.
  if (priv->transientState != TRANSIENT_IDLE_TO_LOADED && !port->bTransientToDisabled)
    omx_base_component_report(priv, OMX_EventError, OMX_ErrorPortUnpopulated, portIndex, nullptr);
  OMX_COMPONENTTYPE* peer = port->hPeer;
  // Counted over the whole call, not per buffer: 12 refusals on one entry leave 8 for all that
  // follow.
  int retries = 0;
  for (uint32_t i = 0; i < port->nTableSize; i++) {
    if (port->bufferStates[i] == 0) continue;
    port->bFull = 0;
    OMX_BUFFERHEADERTYPE* header = port->headers[i];
    // Read before the peer is called, because the header may no longer exist afterwards.
    OMX_U8* data = header != nullptr ? header->pBuffer : nullptr;
    // The peer frees its header and our copy; past the budget the entry goes without it.
    while (retries < kTunnelRetries) {
      err = peer->FreeBuffer(peer, port->nPeerPort, header);
      if (err == OMX_ErrorNone) break;
      soc_log_info("Tunneled Component Couldn't free buffer %i \n", static_cast<int>(i));
      // Only a state refusal can pass with time. Any other error ends the call with this entry and
      // the later ones still marked as in use.
      if (err != OMX_ErrorIncorrectStateTransition) return err;
      soc_log_info("Waiting for next try %i \n", retries);
      retries++;
      usleep(kTunnelRetryUs);
    }
    if (port->bufferStates[i] & BUFSTATE_ALLOCATED) SOC_free(data);
    if ((port->bufferStates[i] & BUFSTATE_HEADER) && header != nullptr) SOC_free(header);
    port->bufferStates[i] = 0;
    port->headers[i] = nullptr;
    // The last buffer to go marks the port unpopulated and empty.
    if (--port->nAssignedBuffers == 0) {
      base_port_set_populated(port, false);
      port->bEmpty = 1;
    }
  }
  return OMX_ErrorNone;
}
