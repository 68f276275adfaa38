/*
 * Answers the two audio parameters the recording components share, port layout and port format,
 * and passes other indices to the base component.
 */
#include "omx_enc_params.h"

OMX_ERRORTYPE omx_enc_audio_get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param,
                                          omx_component_ports ports) {
  // Null is refused before the index is looked at, so the base component is not called with it
  // from here.
  if (param == nullptr) return OMX_ErrorBadParameter;
  switch (OMX_U32(index)) {
    case OMX_IndexParamAudioInit:
      return omx_component_layout_get(c, param, OMX_PORTDOMAIN_AUDIO, omx_component_header::check);
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_get(c, param, ports, omx_component_header::check);
    default:
      return omx_base_component_GetParameter(c, index, param);
  }
}

OMX_ERRORTYPE omx_enc_audio_set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param,
                                          omx_component_ports ports) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  // Only the port format has a setter here; the layout goes to the base component.
  if (OMX_U32(index) == OMX_IndexParamAudioPortFormat)
    return omx_component_audio_format_set(c, param, ports, "omx_enc_audio_set_parameter");
  return omx_base_component_SetParameter(c, index, param);
}
