// "OMX.soc.alsa.alsasink": the end of every audio path. It writes the PCM buffers of port 0 to
// "plug:soc" and, through its clock port (1), is the audio reference of the media clock.
#pragma once

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "omx/omx_base_sink.h"
#include "omx/omx_il_audio.h"

inline constexpr OMX_U32 ALSASINK_AUDIO_PORT = 0;
inline constexpr OMX_U32 ALSASINK_CLOCK_PORT = 1;
// Buffers between two media-time requests to the clock.
inline constexpr uint32_t ALSASINK_REQUEST_EVERY = 15;
// Decoded headers that gather before the loop wakes (of the port's four; the decoder keeps one
// to fill).
inline constexpr OMX_U32 ALSASINK_AUDIO_GATHER = 3;

struct omx_alsasink_component_Private : omx_base_sink_Private {
  OMX_AUDIO_PARAM_PCMMODETYPE sPCMModeParam;  // the format to configure
  pthread_mutex_t pcmMutex;                   // the format, written by the engine's thread
  snd_pcm_t* playback_handle;
  snd_pcm_hw_params_t* hw_params;
  std::atomic<uint32_t> reconfigurePending;
  std::atomic<uint32_t> reopenPending;
  std::atomic<uint32_t> configured;  // answered by OMX_IndexVendorConfigAlsaStatus
  std::atomic<int32_t> timestampFactor;
  bool counted;  // this instance holds the one-instance count
};

OMX_ERRORTYPE omx_alsasink_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_alsasink_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_alsasink_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_alsasink_component_MessageHandler(OMX_COMPONENTTYPE* component, omx_command_message* message);

OMX_ERRORTYPE omx_alsasink_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_alsasink_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_alsasink_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_alsasink_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);

void omx_alsasink_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* header);
// Performs a pending reopen and reconfiguration of the device.
void omx_alsasink_dynamix_setting(OMX_COMPONENTTYPE* component);
// SetParameter(OMX_IndexParamAudioPcm): applies the record to the open device at once, or keeps
// it for the next open.
OMX_ERRORTYPE omx_alsasink_apply_pcm(omx_alsasink_component_Private* p, OMX_AUDIO_PARAM_PCMMODETYPE* pcm);
void omx_alsasink_close_device(omx_alsasink_component_Private* p);
// 1 to play the buffer, 0 to drop it (the clock says it is already due).
int omx_alsasink_component_ClockPortHandleFunction(omx_alsasink_component_Private* p, OMX_BUFFERHEADERTYPE* header);
