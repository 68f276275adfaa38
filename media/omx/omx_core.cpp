// OMX_SetupTunnel and the component table lookup.
#include "omx/omx_core.h"
#include "soc_log.h"

#include <cstdio>
#include <cstring>

// Finds a component's table entry by name and joins two component ports into a tunnel. The lookup
// returns a pointer into the caller's own table. The tunnel request goes to the output side first
// and then to the input side with the same setup record, so what the output writes there reaches
// the input.
const ComponentListEntry* omx_component_list_find(const ComponentListEntry* list, const char* name) {
  if (list == nullptr || name == nullptr) return nullptr;
  // Only index -1 together with a null init ends the table; an entry with just one of them does
  // not stop the search.
  for (const ComponentListEntry* e = list; e->index != -1 || e->init != nullptr; e++)
    if (e->init != nullptr && strncmp(e->name, name, sizeof(e->name)) == 0) return e;
  return nullptr;
}

OMX_ERRORTYPE OMX_SetupTunnel(OMX_HANDLETYPE hOutput, OMX_U32 nPortOutput, OMX_HANDLETYPE hInput,
                              OMX_U32 nPortInput) {
  auto* out = static_cast<OMX_COMPONENTTYPE*>(hOutput);
  auto* in = static_cast<OMX_COMPONENTTYPE*>(hInput);
  if (out == nullptr && in == nullptr) return OMX_ErrorBadParameter;
  OMX_TUNNELSETUPTYPE setup = {0, OMX_BufferSupplyUnspecified};
  if (out != nullptr) {
    OMX_ERRORTYPE err = out->ComponentTunnelRequest(out, nPortOutput, in, nPortInput, &setup);
    if (err != OMX_ErrorNone) {
      soc_log_error("Tunneling failed: output port rejects it - err = %i\n", static_cast<int>(err));
      return err;
    }
  }
  if (in == nullptr) return OMX_ErrorNone;
  OMX_ERRORTYPE err = in->ComponentTunnelRequest(in, nPortInput, out, nPortOutput, &setup);
  if (err == OMX_ErrorNone) return OMX_ErrorNone;
  soc_log_error("Tunneling failed: input port rejects it - err = %08x\n", static_cast<unsigned>(err));
  if (out == nullptr) return OMX_ErrorPortsNotCompatible;
  // The output port had already accepted, so a request with a null peer takes its half of the
  // tunnel down again.
  err = out->ComponentTunnelRequest(out, nPortOutput, nullptr, 0, nullptr);
  return err != OMX_ErrorNone ? OMX_ErrorUndefined : OMX_ErrorPortsNotCompatible;
}
