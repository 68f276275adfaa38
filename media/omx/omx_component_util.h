// What the parameter entry points of every component repeat: the private record behind a
// handle, the standard role, the port layout, the port-format records of the audio, video and
// clock port kinds, and the parameter check that prints its failure.
#pragma once

#include <cstdio>

#include "omx/omx_base_component.h"
#include "omx/omx_il.h"
#include "omx/omx_il_audio.h"

// The component's own private record behind a handle.
template <typename Private>
Private* omx_component_private(OMX_HANDLETYPE component) {
  return static_cast<Private*>(static_cast<OMX_COMPONENTTYPE*>(component)->pComponentPrivate);
}

// omx_base_component_ParameterSanityCheck (port, state, header) of a record a Set is given; a
// failure is printed as "In <function> Parameter Check Error=<code in hex>" on `out`.
OMX_ERRORTYPE omx_component_param_check(OMX_HANDLETYPE component, OMX_U32 port, OMX_PTR param, OMX_U32 size,
                                        const char* function, FILE* out = stdout);

// What a Get does with the header of the caller's record: refuse a wrong size or version
// (checkHeader), or write the record's own size and version into it (setHeader).
enum class omx_component_header { check, stamp };

// The ports a port-format record may name: first to last.
struct omx_component_ports {
  OMX_U32 first;
  OMX_U32 last;
};

// OMX_IndexParamStandardComponentRole: the get answers `role` ("" for a component that has
// none), the check is OMX_ErrorBadParameter unless the record names `role`.
OMX_ERRORTYPE omx_component_role_get(OMX_PTR param, const char* role);
OMX_ERRORTYPE omx_component_role_check(OMX_PTR param, const char* role);
// ComponentRoleEnum of a component with a single role.
OMX_ERRORTYPE omx_component_role_enum(OMX_U8* out, OMX_U32 index, const char* role);

// OMX_IndexParam{Audio,Video,Other}Init: the port layout of one domain (OMX_PORTDOMAIN_*).
OMX_ERRORTYPE omx_component_layout_get(OMX_HANDLETYPE component, OMX_PTR param, int domain,
                                       omx_component_header header);

// OMX_IndexParam{Audio,Video,Image,Other}PortFormat on the port kinds (image: get only).
// Get: the header as `header` says, nPortIndex within `ports` (else OMX_ErrorBadPortIndex), then
// the port's whole format record is copied out. Set: omx_component_param_check, nPortIndex
// within `ports`, then the record is copied into the port. `param` is not NULL.
OMX_ERRORTYPE omx_component_audio_format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             omx_component_header header);
OMX_ERRORTYPE omx_component_video_format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             omx_component_header header);
OMX_ERRORTYPE omx_component_image_format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             omx_component_header header);
OMX_ERRORTYPE omx_component_clock_format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             omx_component_header header);
OMX_ERRORTYPE omx_component_audio_format_set(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             const char* function, FILE* out = stdout);
OMX_ERRORTYPE omx_component_video_format_set(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             const char* function, FILE* out = stdout);
OMX_ERRORTYPE omx_component_clock_format_set(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             const char* function, FILE* out = stdout);

// OMX_IndexParamAudioPcm of a port that carries 16-bit interleaved stereo at a rate set
// elsewhere: the header checked, nPortIndex below `ports` (else OMX_ErrorBadPortIndex), then
// 2 channels, signed, `endian`, interleaved, 16 bits, rate 0, linear.
OMX_ERRORTYPE omx_component_pcm_stereo16_get(OMX_AUDIO_PARAM_PCMMODETYPE* pcm, OMX_U32 ports, OMX_ENDIANTYPE endian);
