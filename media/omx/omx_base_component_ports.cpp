/*
 * Builds a component's port table from a list of kinds and takes it down again. Ports are
 * constructed in index order into a zeroed array, so slots not reached after a failure stay null
 * and are skipped on teardown. Teardown counts ports through portTypes, which must therefore match
 * the count used to build.
 */
#include "omx/omx_base_component_ports.h"

OMX_ERRORTYPE omx_base_component_ports_create(OMX_COMPONENTTYPE* component, const base_port_Kind* kinds,
                                              OMX_U32 count) {
  omx_base_component_Private* priv = omx_base_private(component);
  priv->ports = static_cast<base_port_Record**>(SOC_calloc(count, sizeof(base_port_Record*)));
  if (priv->ports == nullptr) return OMX_ErrorInsufficientResources;
  for (OMX_U32 i = 0; i < count; ++i) {
    if (kinds[i].recordSize != 0) {
      priv->ports[i] = static_cast<base_port_Record*>(SOC_calloc(1, kinds[i].recordSize));
      if (priv->ports[i] == nullptr) return OMX_ErrorInsufficientResources;
    }
    if (kinds[i].construct(component, &priv->ports[i], i, kinds[i].isInput) != OMX_ErrorNone)
      return OMX_ErrorInsufficientResources;
  }
  return OMX_ErrorNone;
}

void omx_base_component_ports_destroy(omx_base_component_Private* priv) {
  if (priv->ports == nullptr) return;
  OMX_U32 count = omx_base_component_port_count(priv);
  for (OMX_U32 i = 0; i < count; ++i)
    if (priv->ports[i]) priv->ports[i]->Destructor(priv->ports[i]);
  SOC_free(priv->ports);
  // Makes a second call return at once.
  priv->ports = nullptr;
}
