// Source base: the loop has the callback fill every empty output header of port 0 (or of
// ports 0 and 1 with the two-port loop).
#pragma once

#include "omx/omx_base_component.h"

struct omx_base_source_Private : omx_base_component_Private {
  void (*BufferMgmtCallback)(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* output);
};

OMX_ERRORTYPE omx_base_source_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_base_source_Destructor(OMX_COMPONENTTYPE* component);
void* omx_base_source_BufferMgmtFunction(void* component);
// Ports 0 and 1 are outputs; a further port of the other domain is not served.
void* omx_base_source_twoport_BufferMgmtFunction(void* component);
