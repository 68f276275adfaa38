// The ALSA side of the sink's PCM format: sample format and frame size of an
// OMX_AUDIO_PARAM_PCMMODETYPE record.
#pragma once

#include <alsa/asoundlib.h>

#include "omx/omx_il_audio.h"

// 8 bits as U8 or S8 by eNumData, 16 as S16, 24 as packed S24_3, 32 as S32, each in the
// record's byte order; SND_PCM_FORMAT_UNKNOWN for any other width.
snd_pcm_format_t omx_alsasink_pcm_format(const OMX_AUDIO_PARAM_PCMMODETYPE& pcm);

// Bytes of one frame (bits x channels / 8); 0 for a record that describes no whole frame,
// which the sink treats as not configured.
OMX_U32 omx_alsasink_frame_size(const OMX_AUDIO_PARAM_PCMMODETYPE& pcm);
