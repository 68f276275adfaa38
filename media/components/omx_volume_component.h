// "OMX.soc.volume.component": a filter that scales 16-bit PCM by a volume from 0 to 100.
#pragma once

#include "omx/omx_base_filter.h"
#include "omx/omx_il_audio.h"

// Extends the filter's private data. SetConfig writes the gain and the buffer callback reads it.
struct omx_volume_component_Private : omx_base_filter_Private {
  float gain;    // the volume, 0 to 100
  bool counted;  // this instance holds the one-instance count
};

OMX_ERRORTYPE omx_volume_component_Init(OMX_COMPONENTTYPE* component);
// Returns OMX_ErrorInsufficientResources while another instance holds the count.
OMX_ERRORTYPE omx_volume_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_volume_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_volume_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_volume_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_volume_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
// Takes a volume from 0 to 100; values outside give OMX_ErrorBadParameter and change nothing.
OMX_ERRORTYPE omx_volume_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
// Fills output with as much as it can hold and leaves the rest at the front of input.
void omx_volume_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input,
                                             OMX_BUFFERHEADERTYPE* output);
