// A component's own records: its private record, and its port table built from a list of port
// kinds and destroyed in one call.
#pragma once

#include <cstddef>

#include "omx/omx_base_component.h"
#include "omx/omx_base_port.h"
#include "sys/soc_mem.h"

// The component's private record: the one the caller passed in, else a zeroed one of the
// component's type (NULL when out of memory).
template <typename Private>
Private* omx_base_component_private_alloc(OMX_COMPONENTTYPE* component) {
  if (component->pComponentPrivate == nullptr) component->pComponentPrivate = SOC_calloc(1, sizeof(Private));
  return static_cast<Private*>(component->pComponentPrivate);
}

using base_port_Constructor_fn = OMX_ERRORTYPE (*)(OMX_COMPONENTTYPE* component, base_port_Record** port,
                                                   OMX_U32 index, OMX_BOOL isInput);

// One port of the table: port i is built by construct(component, &ports[i], i, isInput), into a
// zeroed record of recordSize bytes when a component extends the kind's record (0: the kind's own).
struct base_port_Kind {
  base_port_Constructor_fn construct;
  OMX_BOOL isInput;
  size_t recordSize = 0;
};

// Allocates priv->ports with `count` entries and builds each. A failure leaves what was built in
// place for omx_base_component_ports_destroy and returns OMX_ErrorInsufficientResources.
OMX_ERRORTYPE omx_base_component_ports_create(OMX_COMPONENTTYPE* component, const base_port_Kind* kinds,
                                              OMX_U32 count);
// Destroys every built port of the table (its size is the sum of portTypes) and frees it.
void omx_base_component_ports_destroy(omx_base_component_Private* priv);
