// Sink base: the loop hands every input header of port 0 to the callback.
#pragma once

#include "omx/omx_base_component.h"

struct omx_base_sink_Private : omx_base_component_Private {
  void (*BufferMgmtCallback)(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input);
};

OMX_ERRORTYPE omx_base_sink_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_base_sink_Destructor(OMX_COMPONENTTYPE* component);
void* omx_base_sink_BufferMgmtFunction(void* component);
// Two input ports (0 and 1).
void* omx_base_sink_twoport_BufferMgmtFunction(void* component);
