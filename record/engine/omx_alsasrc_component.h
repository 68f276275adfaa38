// "OMX.st.alsa.alsasrc": captures "plug:soc" into its one PCM output port. One instance at a time.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>

#include "omx/omx_base_source.h"
#include "omx/omx_il_audio.h"

struct omx_alsasrc_component_Private : omx_base_source_Private {
  OMX_AUDIO_PARAM_PCMMODETYPE pcm;
  snd_pcm_t* capture_handle;
  snd_pcm_hw_params_t* hw_params;
  bool first_buffer;          // no buffer filled since construction
  std::atomic<bool> rec_end;  // the engine asked for the end of the recording
  bool eos_out;               // the end of stream has gone out
  std::atomic<int32_t> level; // of the last buffer
  bool counted;               // holds the one-instance count
};

OMX_ERRORTYPE omx_alsasrc_component_Init(OMX_COMPONENTTYPE* component);
// The ALSA side: hardware parameters from the PCM record (0x80001009 / 0x80001005 on failure),
// one buffer read with the retry, the level of a filled buffer.
OMX_ERRORTYPE omx_alsasrc_apply_params(omx_alsasrc_component_Private* p);
void omx_alsasrc_fill(omx_alsasrc_component_Private* p, OMX_BUFFERHEADERTYPE* output);
int32_t omx_alsasrc_level(const OMX_U8* data, OMX_U32 length);
