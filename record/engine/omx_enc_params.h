// What the three components of the recording graph answer alike: the audio port layout and
// the port formats of their ports; any other index goes to the base component.
#pragma once

#include "omx/omx_component_util.h"

OMX_ERRORTYPE omx_enc_audio_get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param,
                                          omx_component_ports ports);
OMX_ERRORTYPE omx_enc_audio_set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param,
                                          omx_component_ports ports);
