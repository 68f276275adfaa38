// Filter base: port 0 input, port 1 output; the loop pairs an input with an output header.
#pragma once

#include "omx_base_component.h"

struct omx_base_filter_Private : omx_base_component_Private {
  // Consumes input by lowering its nFilledLen and produces output by raising the output's.
  void (*BufferMgmtCallback)(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input,
                             OMX_BUFFERHEADERTYPE* output);
};

OMX_ERRORTYPE omx_base_filter_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_base_filter_Destructor(OMX_COMPONENTTYPE* component);
void* omx_base_filter_BufferMgmtFunction(void* component);
