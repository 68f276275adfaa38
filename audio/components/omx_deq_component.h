// "OMX.soc.deq.component": the equaliser filter between the decoder and the ALSA sink. 16-bit
// interleaved stereo through the five-band equaliser, or copied unchanged when it is off, in
// mode 0, or told (OMX_IndexVendorConfigPcmFormat) that the PCM is of another format.
#pragma once

#include "omx/omx_base_filter.h"
#include "omx/omx_il_audio.h"

struct omx_deq_settings;

struct omx_deq_component_Private : omx_base_filter_Private {
  int16_t* left;    // channel buffers of `capacity` samples each
  int16_t* right;
  OMX_U32 capacity;
  omx_deq_settings* settings;  // mode, rate, user values, on and pending flags, under a lock
  bool counted;                // this instance holds the one-instance count
};

OMX_ERRORTYPE omx_deq_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_deq_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_deq_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_deq_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_deq_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_deq_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_deq_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_deq_component_GetExtensionIndex(OMX_HANDLETYPE component, OMX_STRING name, OMX_INDEXTYPE* index);
void omx_deq_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input,
                                          OMX_BUFFERHEADERTYPE* output);
