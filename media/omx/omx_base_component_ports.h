// The port table of a component: built from a list of port kinds, destroyed in one call.
#pragma once

#include "omx_base_component.h"
#include "omx_base_port.h"

using base_port_Constructor_fn = OMX_ERRORTYPE (*)(OMX_COMPONENTTYPE* component, base_port_Record** port,
                                                   OMX_U32 index, OMX_BOOL isInput);

// One port of the table: port i is built by construct(component, &ports[i], i, isInput).
struct base_port_Kind {
  base_port_Constructor_fn construct;
  OMX_BOOL isInput;
};

// Allocates priv->ports with `count` entries and builds each. A failure leaves what was built in
// place for omx_base_component_ports_destroy and returns OMX_ErrorInsufficientResources.
OMX_ERRORTYPE omx_base_component_ports_create(OMX_COMPONENTTYPE* component, const base_port_Kind* kinds,
                                              OMX_U32 count);
// Destroys every built port of the table (its size is the sum of portTypes) and frees it.
void omx_base_component_ports_destroy(omx_base_component_Private* priv);
