// Source base and its buffer loops.
#include "omx/omx_base_source.h"

#include <cstdio>

#include "omx/omx_base_loop.h"

OMX_ERRORTYPE omx_base_source_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  return omx_base_component_ConstructDerived(component, name, sizeof(omx_base_source_Private),
                                             omx_base_source_BufferMgmtFunction);
}

OMX_ERRORTYPE omx_base_source_Destructor(OMX_COMPONENTTYPE* component) {
  return omx_base_component_Destructor(component);
}

// Reports a mark meant for this component.
static void report_own_mark(omx_base_component_Private* priv, OMX_BUFFERHEADERTYPE* header, OMX_U32 data2) {
  if (header->hMarkTargetComponent == priv->hComponent)
    omx_base_component_report(priv, OMX_EventMark, 1, data2, header->pMarkData);
}

// The callback fills an empty header, only in Executing; a header already holding data is emptied.
static void fill(omx_base_source_Private* priv, OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* header) {
  if (priv->BufferMgmtCallback != nullptr && header->nFilledLen == 0) {
    if (priv->state == OMX_StateExecuting) priv->BufferMgmtCallback(c, header);
  } else {
    header->nFilledLen = 0;
  }
}

void* omx_base_source_BufferMgmtFunction(void* component) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  auto* priv = static_cast<omx_base_source_Private*>(c->pComponentPrivate);
  omx_loop_slot slot = {priv->ports[0], nullptr};
  while (omx_loop_running(priv)) {
    if (!omx_loop_begin_round(priv, &slot, 1, __func__, "In %s Had NULL output buffer!!\n", nullptr)) break;
    OMX_BUFFERHEADERTYPE* header = slot.header;
    if (header == nullptr) continue;
    if (header->nFlags == OMX_BUFFERFLAG_EOS) header->nFlags = 0;  // left from a previous use
    omx_loop_apply_pending_mark(priv, header, true);
    report_own_mark(priv, header, 0);
    fill(priv, c, header);
    omx_loop_pause_gate(priv, &slot, 1);
    if (header->nFlags == OMX_BUFFERFLAG_EOS) {
      omx_base_component_report(priv, OMX_EventBufferFlag, 0, 1, nullptr);
      priv->eosSent = 1;
    }
    // After the end of stream an ended source hands its headers on empty. A supplier in Idle
    // keeps them instead (its peer only refuses them or sends them straight back), and a loop
    // holding a header in Idle parks: the move to Loaded then frees no header in flight.
    const bool idle = priv->state == OMX_StateIdle;
    const bool cycle = priv->eosSent && !(idle && base_port_is_supplier(slot.port));
    if (header->nFilledLen > 0 || header->nFlags == OMX_BUFFERFLAG_EOS || cycle) omx_loop_release(&slot);
    if (idle && slot.header != nullptr) omx_loop_idle_hold(priv, &slot, 1);
  }
  return nullptr;
}

void* omx_base_source_twoport_BufferMgmtFunction(void* component) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  auto* priv = static_cast<omx_base_source_Private*>(c->pComponentPrivate);
  omx_loop_slot slots[2] = {{priv->ports[0], nullptr}, {priv->ports[1], nullptr}};
  while (omx_loop_running(priv)) {
    if (!omx_loop_begin_round(priv, slots, 2, __func__, "Had NULL output buffer!!\n", nullptr)) break;
    for (omx_loop_slot& slot : slots) {
      OMX_BUFFERHEADERTYPE* header = slot.header;
      if (header == nullptr || slot.port->portDef.eDomain == OMX_PortDomainOther) continue;
      OMX_U32 portIndex = slot.port->portDef.nPortIndex;
      // The callback tells the ports apart by this; a header made by a supplying input peer
      // carries the peer's numbers until its first trip back.
      header->nOutputPortIndex = portIndex;
      omx_loop_apply_pending_mark(priv, header, false);
      report_own_mark(priv, header, portIndex);
      const OMX_U32 bit = 1u << portIndex;
      priv->handBackEmpty &= ~bit;
      fill(priv, c, header);
      if (header->nFlags == OMX_BUFFERFLAG_EOS && header->nFilledLen == 0)
        omx_base_component_report(priv, OMX_EventBufferFlag, portIndex, 1, nullptr);
      omx_loop_pause_gate(priv, slots, 2);
      // A supplier in Idle keeps its header home (see the one-port loop).
      const bool holdHome = priv->state == OMX_StateIdle && base_port_is_supplier(slot.port);
      if (!holdHome && (header->nFilledLen > 0 || header->nFlags == OMX_BUFFERFLAG_EOS ||
                        header->nFlags == OMX_BUFFERFLAG_LASTKEYFRAME || (priv->handBackEmpty & bit)))
        omx_loop_release(&slot);
    }
    if (priv->state == OMX_StateIdle && (slots[0].header != nullptr || slots[1].header != nullptr))
      omx_loop_idle_hold(priv, slots, 2);
    pthread_mutex_lock(&priv->flushMutex);
    priv->pendingMark = OMX_MARKTYPE{nullptr, nullptr};
    pthread_mutex_unlock(&priv->flushMutex);
  }
  return nullptr;
}
