// The engine's own pieces shared by its files: callbacks, the bounded command waits over each
// component's completion record, the state fan-outs in the engine's order, the teardown.
#pragma once

#include <span>

#include "omx/omx_base_component.h"
#include "omx/omx_vendor.h"
#include "soc_audio_omx_socdec.h"

extern OMX_CALLBACKTYPE soc_audio_omx_parsercallbacks;
extern OMX_CALLBACKTYPE soc_audio_omx_deccallbacks;
extern OMX_CALLBACKTYPE soc_audio_omx_eqcallbacks;
extern OMX_CALLBACKTYPE soc_audio_omx_sinkcallbacks;

// The component that takes the file name and the positions: the parser when the codec has
// one, else the decoder.
OMX_HANDLETYPE soc_audio_omx_first(const OMX_Audio_Dec_AppPriv* e);
// A zeroed audio record with its header.
OMX_VENDOR_AUDIOINFOTYPE soc_audio_omx_info_record();

// A command to one component and the wait for its own completion (ms, 0: SOC_AUDIO_WAIT_MS):
// the refusal, the error reported meanwhile, or OMX_ErrorTimeout.
OMX_ERRORTYPE soc_audio_omx_port_command(OMX_Audio_Dec_AppPriv* e, int slot, OMX_COMMANDTYPE cmd, OMX_U32 param,
                                         int ms = 0);
// The state to each component in turn (parser when there is one, decoder, equaliser, sink),
// each waited for; every component is commanded, the last failure returned (a time-out as
// SOC_AUDIO_ERROR_STATE_TIMEOUT).
OMX_ERRORTYPE soc_audio_omx_state_each(OMX_Audio_Dec_AppPriv* e, OMX_STATETYPE state);
// The state sent to all in that order (stopping at a refusal, which is returned), then each
// waited for with its bound (ms in the same order; the parser's entry is skipped without one).
OMX_ERRORTYPE soc_audio_omx_state_all(OMX_Audio_Dec_AppPriv* e, OMX_STATETYPE state, std::span<const int> waits_ms);
// The current state of the first component (OMX_StateInvalid without one).
OMX_STATETYPE soc_audio_omx_first_state(const OMX_Audio_Dec_AppPriv* e);
// Every component given back (parser, decoder, equaliser, sink).
void soc_audio_omx_free_components(OMX_Audio_Dec_AppPriv* e);
void soc_audio_omx_socdec_cdk_deinit(OMX_Audio_Dec_AppPriv* e);
// SetConfig of a time record {port 0, ms} on a component.
OMX_ERRORTYPE soc_audio_omx_set_time(OMX_HANDLETYPE h, OMX_INDEXTYPE index, int64_t ms);
// The decoder's current media time (ms), false when it refuses.
bool soc_audio_omx_decoder_time(const OMX_Audio_Dec_AppPriv* e, int64_t* ms);
