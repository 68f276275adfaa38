// Sink base and its buffer loops.
#include "omx/omx_base_sink.h"

#include <cstdio>

#include "omx/omx_base_loop.h"
#include "soc_log.h"

// Runs the buffer thread of a component that consumes input. The constructor hands the one-port
// loop to the component base; a round gets headers through slots, offers their data to
// BufferMgmtCallback and releases what is used up. The callback answers through nFilledLen: 0 lets
// the header go, while a remainder normally keeps it in its slot for the next round. The loops end
// once omx_loop_running or omx_loop_begin_round answers false.
OMX_ERRORTYPE omx_base_sink_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  return omx_base_component_ConstructDerived(component, name, sizeof(omx_base_sink_Private),
                                             omx_base_sink_BufferMgmtFunction);
}

OMX_ERRORTYPE omx_base_sink_Destructor(OMX_COMPONENTTYPE* component) {
  return omx_base_component_Destructor(component);
}

void* omx_base_sink_BufferMgmtFunction(void* component) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  auto* priv = static_cast<omx_base_sink_Private*>(c->pComponentPrivate);
  omx_loop_slot slot = {priv->ports[0], nullptr};
  while (omx_loop_running(priv)) {
    if (!omx_loop_begin_round(priv, &slot, 1, __func__, "Had NULL input buffer!!\n", "In %s, crashed input buffer!!\n"))
      break;
    OMX_BUFFERHEADERTYPE* header = slot.header;
    if (header == nullptr) continue;
    // Only an end of stream alone is reported here.
    if (header->nFlags == OMX_BUFFERFLAG_EOS) {
      omx_base_component_report(priv, OMX_EventBufferFlag, header->nEOSErrorCode, 1, nullptr);
      // Cleared so that a header staying in the slot does not report the same end of stream again
      // next round.
      header->nFlags = 0;
    }
    if (header->hMarkTargetComponent == c) {
      omx_base_component_report(priv, OMX_EventMark, 1, 0, header->pMarkData);
      header->hMarkTargetComponent = nullptr;
      header->pMarkData = nullptr;
    }
    // Outside Executing a filled header is left untouched here, so its data is not lost; an empty
    // one, or a missing callback, ends at length 0 and is released below.
    if (priv->BufferMgmtCallback != nullptr && header->nFilledLen > 0) {
      if (priv->state == OMX_StateExecuting) priv->BufferMgmtCallback(c, header);
    } else {
      header->nFilledLen = 0;
    }
    omx_loop_pause_gate(priv, &slot, 1);
    if (header->nFilledLen == 0) omx_loop_release(&slot);
  }
  return nullptr;
}

void* omx_base_sink_twoport_BufferMgmtFunction(void* component) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  auto* priv = static_cast<omx_base_sink_Private*>(c->pComponentPrivate);
  omx_loop_slot slots[2] = {{priv->ports[0], nullptr}, {priv->ports[1], nullptr}};
  while (omx_loop_running(priv)) {
    if (!omx_loop_begin_round(priv, slots, 2, __func__, "Had NULL input buffer!!\n", "In %s, crashed input buffer!!\n"))
      break;
    for (omx_loop_slot& slot : slots) {
      OMX_BUFFERHEADERTYPE* header = slot.header;
      if (header == nullptr) continue;
      // Read once, so that the test and the logged value agree even if another thread changes the
      // state.
      OMX_STATETYPE state = priv->state;
      if (state == OMX_StateExecuting) {
        if (priv->BufferMgmtCallback != nullptr)
          priv->BufferMgmtCallback(c, header);
        else
          header->nFilledLen = 0;
      } else {
        soc_log_info("In %s Received Buffer in non-Executing State(%x)\n", __func__, static_cast<unsigned>(state));
        // On the way to Idle the data is dropped, which makes the length test below release the
        // header.
        uint32_t transient = priv->transientState;
        if (transient == TRANSIENT_PAUSE_TO_IDLE || transient == TRANSIENT_EXECUTING_TO_IDLE) header->nFilledLen = 0;
      }
      OMX_U32 portIndex = slot.port->portDef.nPortIndex;
      if (header->nFilledLen == 0 && (header->nFlags & OMX_BUFFERFLAG_EOS))
        omx_base_component_report(priv, OMX_EventBufferFlag, portIndex, header->nFlags, nullptr);
      omx_loop_pause_gate(priv, slots, 2);
      // An end of stream releases the header even with bytes left: 512 bytes with the flag go back
      // after this pass, 512 without it stay.
      if (header->nFilledLen == 0 || (header->nFlags & OMX_BUFFERFLAG_EOS)) omx_loop_release(&slot);
    }
  }
  return nullptr;
}
