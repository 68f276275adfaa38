// Components created from a program's table and given back, and the one-record configuration
// helpers of the client side.
#include "omx/omx_client.h"

#include "sys/soc_mem.h"

// Creates a component by passing a zeroed handle to an init function, gives it back through
// ComponentDeInit and a free, and forwards configuration records to the component's own entry
// points. Creation by name takes the same path, an unknown name becoming a null init. A handle
// that was handed out belongs to the caller, even when init lacked resources.
OMX_ERRORTYPE omx_client_create(omx_client_init_fn init, OMX_HANDLETYPE* handle, OMX_PTR app_data,
                                OMX_CALLBACKTYPE* callbacks) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(SOC_calloc(1, sizeof(OMX_COMPONENTTYPE)));
  // Here *handle stays unwritten, while the same error from init does write it; a caller that
  // presets null can tell the two apart.
  if (!c) return OMX_ErrorInsufficientResources;
  if (!init) {
    SOC_free(c);
    return OMX_ErrorComponentNotFound;
  }
  OMX_ERRORTYPE r = init(c);
  if (r == OMX_ErrorNone) {
    *handle = c;
    c->SetCallbacks(c, callbacks, app_data);
    return OMX_ErrorNone;
  }
  // A component short of resources may get them later: the caller keeps it.
  if (r == OMX_ErrorInsufficientResources) {
    *handle = c;
    return r;
  }
  // Init may have failed before setting ComponentDeInit; the zeroed record makes this test valid.
  if (c->ComponentDeInit) c->ComponentDeInit(c);
  SOC_free(c);
  return OMX_ErrorComponentNotFound;
}

OMX_ERRORTYPE omx_client_gethandle(const ComponentListEntry* table, const char* name, OMX_HANDLETYPE* handle,
                                   OMX_PTR app_data, OMX_CALLBACKTYPE* callbacks) {
  const ComponentListEntry* e = omx_component_list_find(table, name);
  return omx_client_create(e ? e->init : nullptr, handle, app_data, callbacks);
}

void omx_client_freehandle(OMX_HANDLETYPE handle) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(handle);
  if (c->ComponentDeInit) c->ComponentDeInit(c);
  SOC_free(c);
}

OMX_ERRORTYPE omx_client_set_config(OMX_HANDLETYPE h, uint32_t index, void* record, bool param) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(h);
  if (!c) return OMX_ErrorInvalidComponent;
  return param ? c->SetParameter(c, OMX_INDEXTYPE(index), record) : c->SetConfig(c, OMX_INDEXTYPE(index), record);
}

OMX_ERRORTYPE omx_client_set_word(OMX_HANDLETYPE h, uint32_t index, uint32_t value, bool param) {
  // The other seven words are zero: value 5 goes out as 5 followed by seven zeros. The index's
  // record must fit in these 32 bytes.
  uint32_t record[8] = {value};
  return omx_client_set_config(h, index, record, param);
}

OMX_ERRORTYPE omx_client_get_config(OMX_HANDLETYPE h, uint32_t index, void* record, bool param) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(h);
  if (!c) return OMX_ErrorInvalidComponent;
  return param ? c->GetParameter(c, OMX_INDEXTYPE(index), record) : c->GetConfig(c, OMX_INDEXTYPE(index), record);
}
