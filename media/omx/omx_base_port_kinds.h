// The audio, video, image and clock ports: a base port with the domain's defaults and format record.
#pragma once

#include "omx/omx_base_port.h"

struct base_audio_port_Record : base_port_Record {
  OMX_AUDIO_PARAM_PORTFORMATTYPE portFormat;
};

struct base_video_port_Record : base_port_Record {
  OMX_VIDEO_PARAM_PORTFORMATTYPE portFormat;
};

inline constexpr OMX_U32 BASE_IMAGE_PORT_MAX_SIDE = 8264;
inline constexpr OMX_U32 BASE_IMAGE_PORT_BUFFER_SIZE = 6144000;

struct base_image_port_Record : base_port_Record {
  OMX_IMAGE_PARAM_PORTFORMATTYPE portFormat;
};

struct base_clock_port_Record : base_port_Record {
  OMX_TIME_CONFIG_TIMESTAMPTYPE startTime;  // the client's start time
  OMX_TIME_MEDIATIMETYPE mediaTime;         // the update waiting to be sent
  OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE request;  // the client's last request
  OMX_OTHER_PARAM_PORTFORMATTYPE portFormat;
};

// Each allocates a zeroed record of its kind when *port is NULL.
OMX_ERRORTYPE base_audio_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                          OMX_BOOL isInput);
OMX_ERRORTYPE base_video_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                          OMX_BOOL isInput);
// Image: MIME "raw/image", frames up to 8264 x 8264, one buffer of 6144000 bytes.
OMX_ERRORTYPE base_image_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                          OMX_BOOL isInput);
OMX_ERRORTYPE base_clock_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                          OMX_BOOL isInput);
// The PCM record of an audio port before any client sets it: linear 16-bit signed little-endian
// interleaved stereo at 44100 Hz, no channel mapping.
void base_audio_pcm_defaults(OMX_AUDIO_PARAM_PCMMODETYPE* pcm, OMX_U32 port);
// Frees the MIME string, then the base destructor.
OMX_ERRORTYPE base_audio_port_Destructor(base_port_Record* port);
OMX_ERRORTYPE base_video_port_Destructor(base_port_Record* port);
OMX_ERRORTYPE base_image_port_Destructor(base_port_Record* port);
OMX_ERRORTYPE base_clock_port_SendBufferFunction(base_port_Record* port, OMX_BUFFERHEADERTYPE* header);
