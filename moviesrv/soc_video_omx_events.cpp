// The engine's event handlers, on the components' message threads: command completions and
// failures post the waiting command thread; format changes go on to the next component; the
// renderer's end of stream reaches the server once per open.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "omx/omx_base_component.h"
#include "omx/omx_vendor.h"
#include "player_cs.h"
#include "soc_log.h"
#include "soc_video_omx.h"

namespace {

// Turns component events into work for the player. Each handler recovers the player context from
// its app pointer, drops the event if there is none, and passes it with its own slot number to
// soc_video_omx_event_common. Some handlers then act on events that concern a neighbour, for
// instance by writing a config record to another component's handle held in the context. They run
// on message threads, so eof_reported and play_speed are reached through atomic_ref.
OMX_Video_Dec_AppPriv* context_of(OMX_PTR app_data) {
  // The app pointer is the address of the variable holding the context, as
  // soc_video_omx_socdec_loadcomponent registers it, so each event sees that variable's value at
  // the moment it arrives.
  return app_data ? *static_cast<OMX_Video_Dec_AppPriv**>(app_data) : nullptr;
}

}  // namespace

void soc_video_omx_event_common(OMX_Video_Dec_AppPriv* ctx, int slot, OMX_EVENTTYPE event, OMX_U32 data1,
                                OMX_U32) {
  omx_client_event(ctx, slot, event, data1);
}

OMX_ERRORTYPE soc_video_omx_parserEventHandler(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1,
                                               OMX_U32 d2, OMX_PTR) {
  OMX_Video_Dec_AppPriv* ctx = context_of(app);
  if (!ctx) return OMX_ErrorNone;
  soc_video_omx_event_common(ctx, SOC_SLOT_DEMUXER, event, d1, d2);
  // In reverse play the end of stream flag means the beginning of the file was reached; here it is
  // logged and not reported to the server.
  if (event == OMX_EventBufferFlag && d2 == 1 && std::atomic_ref<float>(ctx->play_speed).load(std::memory_order_relaxed) < 0) soc_log_info("%s %d start of stream reached\n", __func__, __LINE__);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE soc_video_omx_videodecEventHandler(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1,
                                                 OMX_U32 d2, OMX_PTR) {
  OMX_Video_Dec_AppPriv* ctx = context_of(app);
  if (!ctx) return OMX_ErrorNone;
  soc_video_omx_event_common(ctx, SOC_SLOT_VDEC, event, d1, d2);
  switch ((uint32_t)event) {
    case OMX_EventPortSettingsChanged: {
      uint32_t record[8] = {};
      setHeader(record, sizeof record);
      omx_client_get_config(ctx->vdec, OMX_IndexVendorConfigResolutionChanged, record);
      // The record read from the decoder goes to the renderer unchanged, except in thumbnail mode
      // or when there is no renderer.
      if (!ctx->thumbnail_mode && ctx->renderer) {
        OMX_COMPONENTTYPE* r = static_cast<OMX_COMPONENTTYPE*>(ctx->renderer);
        r->SetConfig(r, OMX_IndexVendorConfigResolutionChanged, record);
      }
      break;
    }
    case OMX_EventBufferFlag:
      if (d2 == 0x200) soc_log_info("Last Key Frame Detect!!!");
      break;
    case OMX_EventVendorFirstFrameOutput:
      soc_video_omx_socdec_set_playspeed(0.0f);
      break;
    case OMX_EventVendorScanFrameDone:
      omx_client_set_word(ctx->demuxer, OMX_IndexVendorConfigScanFrameDone, 1);
      break;
    default:
      break;
  }
  return OMX_ErrorNone;
}

OMX_ERRORTYPE soc_video_omx_audiodecEventHandler(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1,
                                                 OMX_U32 d2, OMX_PTR) {
  OMX_Video_Dec_AppPriv* ctx = context_of(app);
  if (!ctx) return OMX_ErrorNone;
  soc_video_omx_event_common(ctx, SOC_SLOT_ADEC, event, d1, d2);
  // Command completions were dealt with by the common call; the rest concerns a format change and
  // needs the decoder's handle.
  if (event != OMX_EventPortSettingsChanged || !ctx->adec) return OMX_ErrorNone;
  OMX_COMPONENTTYPE* adec = static_cast<OMX_COMPONENTTYPE*>(ctx->adec);
  OMX_PARAM_PORTDEFINITIONTYPE def{};
  setHeader(&def, sizeof def);
  def.nPortIndex = d2 == 1 ? 1 : 0;
  adec->GetParameter(adec, OMX_IndexParamPortDefinition, &def);
  if (d2 != 1) return OMX_ErrorNone;
  OMX_AUDIO_PARAM_PCMMODETYPE pcm{};
  setHeader(&pcm, sizeof pcm);
  pcm.nPortIndex = 1;
  adec->GetParameter(adec, OMX_IndexParamAudioPcm, &pcm);
  // The record was read for the decoder's output port 1, but that port is tunnelled to port 0 of
  // the sink, so the index is rewritten before the record goes on.
  pcm.nPortIndex = 0;
  if (OMX_COMPONENTTYPE* sink = static_cast<OMX_COMPONENTTYPE*>(ctx->sink))
    sink->SetConfig(sink, OMX_IndexVendorConfigPcmFormat, &pcm);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE soc_video_omx_clocksrcEventHandler(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1,
                                                 OMX_U32 d2, OMX_PTR) {
  OMX_Video_Dec_AppPriv* ctx = context_of(app);
  if (!ctx) return OMX_ErrorNone;
  soc_video_omx_event_common(ctx, SOC_SLOT_CLOCK, event, d1, d2);
  // Beyond the common call, a settings change raises the clock slot's semaphore directly.
  if (event == OMX_EventPortSettingsChanged) tsem_up(ctx->sem[SOC_SLOT_CLOCK]);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE soc_video_omx_fb_sinkEventHandler(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1,
                                                OMX_U32 d2, OMX_PTR data) {
  OMX_Video_Dec_AppPriv* ctx = context_of(app);
  if (!ctx) return OMX_ErrorNone;
  soc_video_omx_event_common(ctx, SOC_SLOT_RENDERER, event, d1, d2);
  switch ((uint32_t)event) {
    case OMX_EventVendorReleaseDisplayIndex:
      // The index arrives by pointer and is read during the callback; an event without data is
      // ignored.
      if (data) omx_client_set_word(ctx->vdec, OMX_IndexVendorConfigReleaseDisplayIndex, *static_cast<uint32_t*>(data));
      break;
    case OMX_EventVendorScanFrameDone:
      omx_client_set_word(ctx->demuxer, OMX_IndexVendorConfigScanFrameDone, 1);
      break;
    // The exchange tests and sets in one step: the first flag finds 0 and reports, a second finds
    // 1 and stays silent.
    case OMX_EventBufferFlag:
      // Reset by the client's thread at each open and seek.
      if (d2 == 1 && std::atomic_ref<int32_t>(ctx->eof_reported).exchange(1) == 0) SOC_Video_Dec_EOF_CMD();
      break;
    default:
      break;
  }
  return OMX_ErrorNone;
}

OMX_ERRORTYPE soc_video_omx_audiosinkEventHandler(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1,
                                                  OMX_U32 d2, OMX_PTR) {
  if (OMX_Video_Dec_AppPriv* ctx = context_of(app)) soc_video_omx_event_common(ctx, SOC_SLOT_SINK, event, d1, d2);
  return OMX_ErrorNone;
}
