// Filter base: port 0 input, port 1 output; the loop pairs an input with an output header.
#pragma once

#include "omx/omx_base_component.h"
#include "omx/omx_base_component_ports.h"

struct omx_base_filter_Private : omx_base_component_Private {
  // Consumes input by lowering its nFilledLen and produces output by raising the output's.
  void (*BufferMgmtCallback)(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input,
                             OMX_BUFFERHEADERTYPE* output);
};

OMX_ERRORTYPE omx_base_filter_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_base_filter_Destructor(OMX_COMPONENTTYPE* component);
void* omx_base_filter_BufferMgmtFunction(void* component);

// The common start of a two-port filter of one domain: the private record, the base filter,
// the component's destructor, and ports 0 (input) and 1 (output) built by `port`.
// NULL with *err set when any step fails (the destructor is already in place then).
template <typename Private>
Private* omx_base_filter_two_port_create(OMX_COMPONENTTYPE* c, const char* name, OMX_U32 domain,
                                         base_port_Constructor_fn port,
                                         OMX_ERRORTYPE (*destructor)(OMX_COMPONENTTYPE*), OMX_ERRORTYPE* err) {
  auto* p = omx_base_component_private_alloc<Private>(c);
  if (p == nullptr) {
    *err = OMX_ErrorInsufficientResources;
    return nullptr;
  }
  *err = omx_base_filter_Constructor(c, name);
  p->Destructor = destructor;
  if (*err != OMX_ErrorNone) return nullptr;
  OMX_PORT_PARAM_TYPE& ports = p->portTypes[domain];
  ports.nStartPortNumber = 0;
  ports.nPorts = 2;
  const base_port_Kind kinds[] = {{port, OMX_TRUE}, {port, OMX_FALSE}};
  if (omx_base_component_ports_create(c, kinds, 2) != OMX_ErrorNone) {
    *err = OMX_ErrorInsufficientResources;
    return nullptr;
  }
  return p;
}
