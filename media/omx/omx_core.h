// The core's only function in use, OMX_SetupTunnel (declared with the standard core), and the
// component table through which a program finds a component's init function.
#pragma once

#include <cstdint>

#include "omx/omx_il.h"

// One entry of a program's component table; {-1, "", NULL} ends the table.
struct ComponentListEntry {
  int32_t index;
  char name[256];
  OMX_ERRORTYPE (*init)(OMX_COMPONENTTYPE* component);
};

// The entry of that name, or NULL.
const ComponentListEntry* omx_component_list_find(const ComponentListEntry* list, const char* name);
