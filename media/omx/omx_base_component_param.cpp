// Base component: the standard parameters (priority, port layout, port definitions, buffer
// supplier) and the tunnel-flags query.
#include <cstdio>
#include <cstring>

#include "omx/omx_base_component.h"
#include "omx/omx_base_port.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Four 4-byte fields make up the 16 bytes: size, version, port index and supplier. The vendor
// structure's 12 bytes have room for just its port index, flags and supplier, so it carries no
// size and version header, and its case in GetParameter has none to check.
static_assert(sizeof(OMX_PARAM_BUFFERSUPPLIERTYPE) == 16);
static_assert(sizeof(OMX_VENDOR_TUNNELFLAGSTYPE) == 12);

// Passed to snprintf as the size of the port's MIME string, so that string must have at least this
// many bytes: 127 characters and the terminating zero.
constexpr size_t kMimeSize = 128;

// States in which the priority and port layout parameters may be set. SetParameter tests this
// before the header, so a bad structure sent in Executing gets the state error.
static bool loaded_or_waiting(OMX_STATETYPE state) {
  return state == OMX_StateLoaded || state == OMX_StateWaitForResources;
}

// Copies the writable part of a port definition into the port, by domain.
static OMX_ERRORTYPE set_port_format(base_port_Record* port, const OMX_PARAM_PORTDEFINITIONTYPE* def,
                                     const char* function) {
  // The copy goes field by field, so whatever is not named below keeps the port's own value:
  // buffer size, minimum count, direction and the like. A client that changed those in its
  // structure sees the port's values again on the next GetParameter.
  OMX_PARAM_PORTDEFINITIONTYPE& own = port->portDef;
  switch (def->eDomain) {
    case OMX_PortDomainAudio: {
      // The MIME text goes into the port's own string, never the caller's pointer.
      char* mime = own.format.audio.cMIMEType;
      // A null on either side leaves the stored text as it was. Longer text is cut: of a
      // 200-character MIME type the first 127 characters are kept.
      if (def->format.audio.cMIMEType != nullptr && mime != nullptr)
        snprintf(mime, kMimeSize, "%s", def->format.audio.cMIMEType);
      own.format.audio.pNativeRender = def->format.audio.pNativeRender;
      own.format.audio.bFlagErrorConcealment = def->format.audio.bFlagErrorConcealment;
      own.format.audio.eEncoding = def->format.audio.eEncoding;
      return OMX_ErrorNone;
    }
    case OMX_PortDomainVideo: {
      // Slice height and bitrate are not taken from the caller; the port keeps its own values for
      // them.
      const OMX_VIDEO_PORTDEFINITIONTYPE& v = def->format.video;
      own.format.video.pNativeRender = v.pNativeRender;
      own.format.video.nFrameWidth = v.nFrameWidth;
      own.format.video.nFrameHeight = v.nFrameHeight;
      own.format.video.nStride = v.nStride;
      own.format.video.xFramerate = v.xFramerate;
      own.format.video.bFlagErrorConcealment = v.bFlagErrorConcealment;
      own.format.video.eCompressionFormat = v.eCompressionFormat;
      own.format.video.eColorFormat = v.eColorFormat;
      own.format.video.pNativeWindow = v.pNativeWindow;
      return OMX_ErrorNone;
    }
    case OMX_PortDomainImage: {
      // As with video, the slice height stays the port's own.
      const OMX_IMAGE_PORTDEFINITIONTYPE& i = def->format.image;
      own.format.image.nFrameWidth = i.nFrameWidth;
      own.format.image.nFrameHeight = i.nFrameHeight;
      own.format.image.nStride = i.nStride;
      own.format.image.bFlagErrorConcealment = i.bFlagErrorConcealment;
      own.format.image.eCompressionFormat = i.eCompressionFormat;
      own.format.image.eColorFormat = i.eColorFormat;
      own.format.image.pNativeWindow = i.pNativeWindow;
      return OMX_ErrorNone;
    }
    case OMX_PortDomainOther:
      own.format.other.eFormat = def->format.other.eFormat;
      return OMX_ErrorNone;
    // A domain outside the four has no format member to copy.
    default:
      soc_log_info("In %s wrong port domain. Out of OpenMAX scope\n", function);
      return OMX_ErrorBadParameter;
  }
}

// Handles the port definition for SetParameter: check, store the buffer count, copy the format,
// then grow the port's tables if buffers may already be in use. The check comes before
// ports[nPortIndex] is read, so an error from it leaves the port untouched.
static OMX_ERRORTYPE set_port_definition(OMX_HANDLETYPE component, OMX_PARAM_PORTDEFINITIONTYPE* def,
                                         const char* function) {
  omx_base_component_Private* priv = omx_base_private(component);
  OMX_ERRORTYPE err =
      omx_component_param_check(component, def->nPortIndex, def, sizeof(OMX_PARAM_PORTDEFINITIONTYPE), function);
  if (err != OMX_ErrorNone) return err;
  base_port_Record* port = priv->ports[def->nPortIndex];
  // The minimum itself is accepted: with nBufferCountMin 4, a request for 4 passes and one for 3
  // is refused before anything is stored.
  if (def->nBufferCountActual < port->portDef.nBufferCountMin) {
    soc_log_info("In %s nBufferCountActual of param (%i) is < of nBufferCountMin of port(%i)\n", function,
           static_cast<int>(def->nBufferCountActual), static_cast<int>(port->portDef.nBufferCountMin));
    return OMX_ErrorBadParameter;
  }
  // Kept before the overwrite, because the growth test below compares the new count with the
  // previous one.
  OMX_U32 oldCount = port->portDef.nBufferCountActual;
  port->portDef.nBufferCountActual = def->nBufferCountActual;
  err = set_port_format(port, def, function);
  if (err != OMX_ErrorNone) return err;
  OMX_STATETYPE state = priv->state;
  bool running = state == OMX_StateIdle || state == OMX_StateExecuting || state == OMX_StatePause;
  // In Loaded the tables can wait, since SendCommand sizes them from nBufferCountActual when Idle
  // is requested. Past that point a larger count needs them grown here: going from 4 to 6 in Idle
  // asks for 6 entries, while going from 6 to 4 leaves the tables alone.
  if (running && def->nBufferCountActual > oldCount) {
    if (base_port_ensure_tables(port, def->nBufferCountActual) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
    memset(port->bufferStates, 0, port->nTableSize * sizeof(uint32_t));
  }
  return OMX_ErrorNone;
}

// Settles which end of a tunnel supplies the buffers, recorded in both PORT_SUPPLIER and
// eBufferSupplier. The input end passes the choice on to its peer and the output end just records
// it, so two components built on this base cannot keep calling each other.
static OMX_ERRORTYPE set_buffer_supplier(OMX_HANDLETYPE component, OMX_PARAM_BUFFERSUPPLIERTYPE* req,
                                         const char* function) {
  omx_base_component_Private* priv = omx_base_private(component);
  if (req->nPortIndex > omx_base_component_port_count(priv)) return OMX_ErrorBadPortIndex;
  OMX_ERRORTYPE err = omx_base_component_ParameterSanityCheck(component, req->nPortIndex, req,
                                                              sizeof(OMX_PARAM_BUFFERSUPPLIERTYPE));
  if (err == OMX_ErrorIncorrectStateOperation) {
    soc_log_info("In %s Incorrect State=%x\n", function, static_cast<unsigned>(priv->state.load()));
    return err;
  }
  if (err != OMX_ErrorNone) return err;
  base_port_Record* port = priv->ports[req->nPortIndex];
  // Without a tunnel, or with no preference given, there is nothing to settle: the call succeeds
  // and changes nothing.
  if (!base_port_is_tunnelled(port) || req->eBufferSupplier == OMX_BufferSupplyUnspecified) return OMX_ErrorNone;

  bool input = base_port_is_input(port);
  // The input end takes over supply. The peer is told as well, so that it drops the role, and its
  // answer becomes the result of this call.
  if (input && req->eBufferSupplier == OMX_BufferSupplyInput) {
    port->tunnelFlags |= PORT_SUPPLIER;
    port->eBufferSupplier = OMX_BufferSupplyInput;
    // The request is copied because the port number differs at the other end: if input port 0 is
    // tunnelled to the peer's port 1, the peer must receive nPortIndex 1, while the caller's
    // structure stays as it was passed.
    OMX_PARAM_BUFFERSUPPLIERTYPE peerReq = *req;
    peerReq.nPortIndex = port->nPeerPort;
    return port->hPeer->SetParameter(port->hPeer, OMX_IndexParamCompBufferSupplier, &peerReq);
  }
  if (input && req->eBufferSupplier == OMX_BufferSupplyOutput) {
    port->eBufferSupplier = OMX_BufferSupplyOutput;
    // The peer needs telling just when this end held the role until now. Otherwise the flag is
    // already clear and recording the choice is enough.
    if (port->tunnelFlags & PORT_SUPPLIER) {
      port->tunnelFlags &= ~PORT_SUPPLIER;
      OMX_PARAM_BUFFERSUPPLIERTYPE peerReq = *req;
      peerReq.nPortIndex = port->nPeerPort;
      port->hPeer->SetParameter(port->hPeer, OMX_IndexParamCompBufferSupplier, &peerReq);
    }
    return OMX_ErrorNone;
  }
  // Reached directly by a client or through the forwarding above, when the input end gives the
  // role up. Nothing is sent back to the input.
  if (!input && req->eBufferSupplier == OMX_BufferSupplyOutput) {
    port->tunnelFlags |= PORT_SUPPLIER;
    port->eBufferSupplier = OMX_BufferSupplyOutput;
    return OMX_ErrorNone;
  }
  // An output told that the input end supplies arrives here and gives up the role.
  port->tunnelFlags &= ~PORT_SUPPLIER;
  port->eBufferSupplier = req->eBufferSupplier;
  return OMX_ErrorNone;
}

// Routes each index to its handler and refuses unknown ones with OMX_ErrorUnsupportedIndex. The
// null test has to come first, since the handlers read the port index from the structure straight
// away.
OMX_ERRORTYPE omx_base_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index,
                                              OMX_PTR structure) {
  static const char* const function = "omx_base_component_SetParameter";
  omx_base_component_Private* priv = omx_base_private(component);
  if (structure == nullptr) {
    soc_log_info("In %s parameter provided is null! err = %x\n", function, 0u);
    return OMX_ErrorBadParameter;
  }
  switch (index) {
    case OMX_IndexParamPriorityMgmt: {
      if (!loaded_or_waiting(priv->state)) return OMX_ErrorIncorrectStateOperation;
      // The header check must pass before the cast structure's fields are read.
      OMX_ERRORTYPE err = checkHeader(structure, sizeof(OMX_PRIORITYMGMTTYPE));
      if (err != OMX_ErrorNone) return err;
      auto* prio = static_cast<OMX_PRIORITYMGMTTYPE*>(structure);
      priv->nGroupPriority = prio->nGroupPriority;
      priv->nGroupID = prio->nGroupID;
      return OMX_ErrorNone;
    }
    case OMX_IndexParamAudioInit:
    case OMX_IndexParamImageInit:
    case OMX_IndexParamVideoInit:
    case OMX_IndexParamOtherInit: {
      // No path through this case succeeds: the wrong state or a bad header gives its own error,
      // and a correct request still ends in OMX_ErrorUndefined.
      if (!loaded_or_waiting(priv->state)) return OMX_ErrorIncorrectStateOperation;
      OMX_ERRORTYPE err = checkHeader(structure, sizeof(OMX_PORT_PARAM_TYPE));
      return err != OMX_ErrorNone ? err : OMX_ErrorUndefined;  // the port layout is the component's
    }
    case OMX_IndexParamPortDefinition:
      return set_port_definition(component, static_cast<OMX_PARAM_PORTDEFINITIONTYPE*>(structure), function);
    case OMX_IndexParamCompBufferSupplier:
      return set_buffer_supplier(component, static_cast<OMX_PARAM_BUFFERSUPPLIERTYPE*>(structure), function);
    default:
      return OMX_ErrorUnsupportedIndex;
  }
}

// Works the answer out from the port's direction and tunnel role instead of returning
// eBufferSupplier. An input that supplies gives Input; a tunnelled input that does not gives
// Output, as its peer must be the supplier; a port without a tunnel gives Unspecified.
static OMX_BUFFERSUPPLIERTYPE supplier_answer(const base_port_Record* port) {
  bool input = base_port_is_input(port);
  if (base_port_is_supplier(port)) return input ? OMX_BufferSupplyInput : OMX_BufferSupplyOutput;
  if (base_port_is_tunnelled(port)) return input ? OMX_BufferSupplyOutput : OMX_BufferSupplyInput;
  return OMX_BufferSupplyUnspecified;
}

// Fills the caller's structure in place and, unlike SetParameter, does not look at the component's
// state. Port numbers are checked against the port count before the table is indexed.
OMX_ERRORTYPE omx_base_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index,
                                              OMX_PTR structure) {
  omx_base_component_Private* priv = omx_base_private(component);
  if (structure == nullptr) return OMX_ErrorBadParameter;
  OMX_U32 ports = omx_base_component_port_count(priv);
  switch (index) {
    case OMX_IndexParamPriorityMgmt: {
      OMX_ERRORTYPE err = checkHeader(structure, sizeof(OMX_PRIORITYMGMTTYPE));
      if (err != OMX_ErrorNone) return err;
      auto* prio = static_cast<OMX_PRIORITYMGMTTYPE*>(structure);
      prio->nGroupPriority = priv->nGroupPriority;
      prio->nGroupID = priv->nGroupID;
      return OMX_ErrorNone;
    }
    case OMX_IndexParamAudioInit:
    case OMX_IndexParamImageInit:
    case OMX_IndexParamVideoInit:
    case OMX_IndexParamOtherInit: {
      OMX_ERRORTYPE err = checkHeader(structure, sizeof(OMX_PORT_PARAM_TYPE));
      if (err != OMX_ErrorNone) return err;
      auto* layout = static_cast<OMX_PORT_PARAM_TYPE*>(structure);
      // The base answers with no ports for each of the four domains, without consulting portTypes.
      layout->nPorts = 0;
      layout->nStartPortNumber = 0;
      return OMX_ErrorNone;
    }
    case OMX_IndexParamPortDefinition: {
      OMX_ERRORTYPE err = checkHeader(structure, sizeof(OMX_PARAM_PORTDEFINITIONTYPE));
      if (err != OMX_ErrorNone) return err;
      auto* def = static_cast<OMX_PARAM_PORTDEFINITIONTYPE*>(structure);
      if (def->nPortIndex >= ports) return OMX_ErrorBadPortIndex;
      base_port_Record* port = priv->ports[def->nPortIndex];
      // Overwrites the whole structure, header and port index included, so both had to be checked
      // before. For an audio port the caller receives the port's own MIME pointer, not a copy of
      // the text.
      memcpy(def, &port->portDef, sizeof(*def));
      // These two must follow the copy, which would otherwise replace them with the values held in
      // portDef.
      def->bEnabled = base_port_enabled(port) ? OMX_TRUE : OMX_FALSE;
      def->bPopulated = base_port_populated(port) ? OMX_TRUE : OMX_FALSE;
      return OMX_ErrorNone;
    }
    case OMX_IndexParamCompBufferSupplier: {
      OMX_ERRORTYPE err = checkHeader(structure, sizeof(OMX_PARAM_BUFFERSUPPLIERTYPE));
      if (err != OMX_ErrorNone) return err;
      auto* req = static_cast<OMX_PARAM_BUFFERSUPPLIERTYPE*>(structure);
      if (req->nPortIndex >= ports) return OMX_ErrorBadPortIndex;
      req->eBufferSupplier = supplier_answer(priv->ports[req->nPortIndex]);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorCompPropTunnelFlags: {
      auto* flags = static_cast<OMX_VENDOR_TUNNELFLAGSTYPE*>(structure);
      if (flags->nPortIndex >= ports) {
        soc_log_info("In %s OMX_IndexVendorCompPropTunnelFlags nPortIndex=%d Line=%d \n", __func__,
               static_cast<int>(flags->nPortIndex), 977);
        return OMX_ErrorBadPortIndex;
      }
      base_port_Record* port = priv->ports[flags->nPortIndex];
      // Returns the stored flags and supplier as they are, where the buffer supplier query above
      // derives its answer.
      flags->nTunnelFlags = port->tunnelFlags;
      flags->eBufferSupplier = port->eBufferSupplier;
      return OMX_ErrorNone;
    }
    default:
      soc_log_error("OMX_ErrorUnsupportedIndex\n");
      return OMX_ErrorUnsupportedIndex;
  }
}
