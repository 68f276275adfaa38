// Filter base and its buffer loop.
#include "omx/omx_base_filter.h"

#include <cstdio>

#include "omx/omx_base_loop.h"
#include "soc_log.h"

OMX_ERRORTYPE omx_base_filter_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  return omx_base_component_ConstructDerived(component, name, sizeof(omx_base_filter_Private),
                                             omx_base_filter_BufferMgmtFunction);
}

OMX_ERRORTYPE omx_base_filter_Destructor(OMX_COMPONENTTYPE* component) {
  return omx_base_component_Destructor(component);
}

// A new input's mark: reported when it is meant for this component, else kept for the next output.
static void take_input_mark(omx_base_component_Private* priv, OMX_BUFFERHEADERTYPE* in) {
  if (in->hMarkTargetComponent == nullptr) return;
  if (in->hMarkTargetComponent == priv->hComponent) {
    omx_base_component_report(priv, OMX_EventMark, 1, 0, in->pMarkData);
  } else {
    pthread_mutex_lock(&priv->flushMutex);
    priv->pendingMark = OMX_MARKTYPE{in->hMarkTargetComponent, in->pMarkData};
    pthread_mutex_unlock(&priv->flushMutex);
  }
  in->hMarkTargetComponent = nullptr;
  in->pMarkData = nullptr;
}

// Carries the input's flags to the output.
static void pass_flags(omx_base_component_Private* priv, OMX_BUFFERHEADERTYPE* in, OMX_BUFFERHEADERTYPE* out) {
  if (in->nFlags == OMX_BUFFERFLAG_SYNCFRAME || in->nFlags == OMX_BUFFERFLAG_STARTTIME) {
    out->nFlags = in->nFlags;
    in->nFlags = 0;
    return;
  }
  if ((in->nFlags & OMX_BUFFERFLAG_EOS) && in->nFilledLen == 0 && !priv->eosSent) {
    // The output keeps what the callback has just put into it from the input's last data.
    out->nFlags |= in->nFlags;
    out->nEOSErrorCode = in->nEOSErrorCode;
    in->nEOSErrorCode = 0;
    in->nFlags = 0;
    omx_base_component_report(priv, OMX_EventBufferFlag, 1, out->nFlags, nullptr);
    priv->eosSent = 1;
  }
}

void* omx_base_filter_BufferMgmtFunction(void* component) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  auto* priv = static_cast<omx_base_filter_Private*>(c->pComponentPrivate);
  omx_loop_slot slots[2] = {{priv->ports[0], nullptr}, {priv->ports[1], nullptr}};
  omx_loop_slot& in = slots[0];
  omx_loop_slot& out = slots[1];
  while (omx_loop_running(priv)) {
    omx_loop_flush_handshake(priv, slots, 2);
    if (!omx_loop_wait(priv, &in, &out)) break;

    omx_loop_take_result took = omx_loop_take(priv, &in);
    if (took == OMX_LOOP_NULL) {
      soc_log_info("Had NULL input buffer!!\n");
      break;
    }
    if (took == OMX_LOOP_CRASHED) soc_log_info("In %s, crashed input buffer!!\n", __func__);
    if (took == OMX_LOOP_TAKEN) take_input_mark(priv, in.header);

    uint32_t outCount = omx_tsem_count(out.port->queueSem);
    took = omx_loop_take(priv, &out);
    if (took == OMX_LOOP_NULL) {
      soc_log_info("Had NULL output buffer!! op is=%d,iq=%d\n", static_cast<int>(outCount),
             static_cast<int>(getquenelem(out.port->bufferQueue)));
      break;
    }
    if (took == OMX_LOOP_CRASHED) soc_log_info("crashed output buffer!!\n");
    // A new output starts empty: flags left from its previous trip, or data a flush sent back
    // unconsumed, must not go out again.
    if (took == OMX_LOOP_TAKEN) {
      out.header->nFlags = 0;
      out.header->nFilledLen = 0;
      out.header->nOffset = 0;
    }

    bool paired = in.header != nullptr && out.header != nullptr;
    bool draining = false;
    if (paired) {
      OMX_BUFFERHEADERTYPE* input = in.header;
      OMX_BUFFERHEADERTYPE* output = out.header;
      omx_loop_apply_pending_mark(priv, output, true);
      output->nTimeStamp = input->nTimeStamp;
      bool hold = false;
      if (priv->BufferMgmtCallback != nullptr && input->nFilledLen > 0) {
        if (priv->state == OMX_StateExecuting)
          priv->BufferMgmtCallback(c, input, output);
        else
          hold = true;  // both stay in hand until Executing
      } else if (priv->DrainCallback != nullptr && (input->nFlags & OMX_BUFFERFLAG_EOS) && !priv->eosSent) {
        input->nFilledLen = 0;
        if (priv->state == OMX_StateExecuting)
          draining = priv->DrainCallback(c, output);
        else
          hold = true;
      } else {
        input->nFilledLen = 0;
      }
      if (!hold) {
        if (!draining) pass_flags(priv, input, output);
        omx_loop_pause_gate(priv, slots, 2);
        if (output->nFilledLen > 0 || (output->nFlags & OMX_BUFFERFLAG_EOS) || priv->eosSent) omx_loop_release(&out);
      }
    }
    omx_loop_pause_gate(priv, slots, 2);
    // An empty input still carrying flags waits for an output: an end of stream handed back
    // unpaired would never reach the sink.
    if (in.header != nullptr && in.header->nFilledLen == 0 && !draining && (paired || in.header->nFlags == 0))
      omx_loop_release(&in);
  }
  return nullptr;
}
