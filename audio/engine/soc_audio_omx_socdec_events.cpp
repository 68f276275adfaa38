// The engine's event handlers, on the components' threads: completions and errors go to the
// component's completion record; the stream's format fills the stream fields; a new output
// format reaches the equaliser and the sink; S/PDIF frames go to the S/PDIF output; the sink's
// first end of stream of an open reaches the player.
#include <cstring>

#include "cdk/cdmx_types.h"
#include "soc_audio_omx_graph.h"
#include "soc_log.h"

namespace {

constexpr OMX_U32 conSpdifFrameEvent = 7;
constexpr int conPortSettingsWaitMs = 3000;

// The application pointer handed to each callback is the engine record itself.
OMX_Audio_Dec_AppPriv* engine_of(OMX_PTR app) { return static_cast<OMX_Audio_Dec_AppPriv*>(app); }

// The stream fields from a component's stream information; the decoder gets the same.
void take_stream_info(OMX_Audio_Dec_AppPriv* e, OMX_HANDLETYPE from, bool container) {
  cdmx_info_t info{};
  // On a refusal the stream fields keep their former values and the decoder is told nothing.
  if (omx_client_get_config(from, OMX_IndexVendorParamCDKDMXInfo, &info, true) != OMX_ErrorNone) return;
  e->bits_per_sample = info.bits_per_sample;
  e->sample_rate = info.sample_rate;
  // A negative duration is stored as 0, since the field is unsigned and -1 would read as a total
  // of about 49 days. With 0, seeks find no valid target.
  e->total_time = uint32_t(info.duration_ms > 0 ? info.duration_ms : 0);
  e->channels = info.channels;
  e->bit_rate = info.audio_bitrate;
  e->current_time = 0;
  soc_log_info("m_iChannels %d\n", info.channels);
  soc_log_info("m_iBitsPerSample %d\n", info.bits_per_sample);
  soc_log_info("m_iBitRate %d\n", info.audio_bitrate / 1000);
  soc_log_info("m_iSamplePerSec %d\n", info.sample_rate);
  soc_log_info("total audio time %d\n", info.duration_ms);
  // A decoder that reads the file itself is the source of this information, so it is not sent back
  // to it.
  if (from == e->decoder) return;
  omx_client_set_config(e->decoder, OMX_IndexVendorParamCDKDMXInfo, &info, true);
  if (!container) return;
  OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
  if (omx_client_get_config(from, OMX_IndexVendorParamContainerType, &a, true) == OMX_ErrorNone)
    omx_client_set_config(e->decoder, OMX_IndexVendorParamContainerType, &a, true);
}

// Sends a port command without waiting; its mark for the later wait.
bool send_port(OMX_Audio_Dec_AppPriv* e, int slot, OMX_COMMANDTYPE cmd, OMX_U32 port, soc_audio_done_mark* m) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(e->handle[slot]);
  // False means that no completion is to be expected: the component is missing or refused the
  // command. The mark must not be waited for then.
  if (!c) return false;
  *m = soc_audio_done_mark_of(&e->done[slot], cmd, port);
  return c->SendCommand(c, cmd, port, nullptr) == OMX_ErrorNone;
}

bool wait_port(OMX_Audio_Dec_AppPriv* e, int slot, const soc_audio_done_mark& m) {
  // An error reported by the component ends the wait as well as a time-out; either way the caller
  // gives up the rest of the change.
  if (soc_audio_done_wait(&e->done[slot], m, conPortSettingsWaitMs) == OMX_ErrorNone) return true;
  soc_log_error("%s component %d did not complete its port command; the format change ends\n", __func__, slot);
  return false;
}

// The decoder's new output format: the path behind it is closed, told the format and opened.
void output_format_changed(OMX_Audio_Dec_AppPriv* e) {
  // Runs inside the decoder's callback, so it waits for the equaliser and the sink only. Waiting
  // here for a completion of the decoder could block the very thread that has to report it.
  OMX_PARAM_PORTDEFINITIONTYPE def{};
  setHeader(&def, sizeof def);
  // The reader-decoder has port 0 only; its PCM record is the one the sink needs.
  def.nPortIndex = soc_audio_omx_has_parser(e->codec) ? 1 : 0;
  omx_client_get_config(e->decoder, OMX_IndexParamPortDefinition, &def, true);
  OMX_AUDIO_PARAM_PCMMODETYPE pcm{};
  setHeader(&pcm, sizeof pcm);
  pcm.nPortIndex = 1;
  // Asked before a port is touched, so a refusal leaves the path running as it was.
  if (omx_client_get_config(e->decoder, OMX_IndexParamAudioPcm, &pcm, true) != OMX_ErrorNone) return;
  soc_audio_done_mark eq{}, sink{};
  // Equaliser port 1 and sink port 0 are the two ends of one tunnel. Both commands go out before
  // either wait, because one end may need the other to give its buffers back before it can
  // complete.
  if (!send_port(e, SOC_AUDIO_SLOT_EQ, OMX_CommandPortDisable, 1, &eq)) return;
  if (!send_port(e, SOC_AUDIO_SLOT_SINK, OMX_CommandPortDisable, 0, &sink)) return;
  if (!wait_port(e, SOC_AUDIO_SLOT_SINK, sink) || !wait_port(e, SOC_AUDIO_SLOT_EQ, eq)) return;
  // The record was read from the decoder's port 1 but is applied to port 0, the input of both the
  // sink and the equaliser. It is set while the tunnel between them is closed.
  pcm.nPortIndex = 0;
  omx_client_set_config(e->sink, OMX_IndexVendorConfigPcmFormat, &pcm);
  omx_client_set_config(e->equalizer, OMX_IndexVendorConfigPcmFormat, &pcm);
  // The equaliser's input is up before the tunnel to the sink is opened again, which once more
  // needs both ends commanded before the waits.
  if (!send_port(e, SOC_AUDIO_SLOT_EQ, OMX_CommandPortEnable, 0, &eq) || !wait_port(e, SOC_AUDIO_SLOT_EQ, eq)) return;
  if (!send_port(e, SOC_AUDIO_SLOT_EQ, OMX_CommandPortEnable, 1, &eq)) return;
  if (!send_port(e, SOC_AUDIO_SLOT_SINK, OMX_CommandPortEnable, 0, &sink)) return;
  if (wait_port(e, SOC_AUDIO_SLOT_EQ, eq)) wait_port(e, SOC_AUDIO_SLOT_SINK, sink);
}

OMX_ERRORTYPE parser_event(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32 d2, OMX_PTR) {
  OMX_Audio_Dec_AppPriv* e = engine_of(app);
  soc_audio_done_event(&e->done[SOC_AUDIO_SLOT_PARSER], event, d1, d2);
  // This is where the stream fields are filled for codecs with a parser; without one the decoder's
  // handler does it.
  if (event == OMX_EventPortFormatDetected) take_stream_info(e, e->parser, true);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE decoder_event(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32 d2, OMX_PTR data) {
  OMX_Audio_Dec_AppPriv* e = engine_of(app);
  soc_audio_done_event(&e->done[SOC_AUDIO_SLOT_DECODER], event, d1, d2);
  // Switched on as a plain number, so that the frame event's own constant can stand beside the
  // enum's labels.
  switch (OMX_U32(event)) {
    case OMX_EventPortFormatDetected:
      take_stream_info(e, e->decoder, false);
      break;
    case OMX_EventError:
      // Three codes are kept, and another error stores 0 over an earlier one: 0x90000017 stays,
      // 0x80001000 becomes 0. The full code is still in the completion record.
      e->decoder_error = d1 == 0x90000002 || d1 == SOC_AUDIO_ERROR_IDLE || d1 == 0x90000018 ? d1 : 0;
      break;
    case OMX_EventPortSettingsChanged:
      // Only a second word of 1 rebuilds the path behind the decoder; for other values the port
      // definition is read and the ports stay open.
      if (d2 == 1) {
        output_format_changed(e);
      } else {
        OMX_PARAM_PORTDEFINITIONTYPE def{};
        setHeader(&def, sizeof def);
        omx_client_get_config(e->decoder, OMX_IndexParamPortDefinition, &def, true);
      }
      break;
    case conSpdifFrameEvent:
      if (data && g_soc_audio_spdif_ops.frame) g_soc_audio_spdif_ops.frame(data);
      break;
    default:
      break;
  }
  return OMX_ErrorNone;
}

OMX_ERRORTYPE eq_event(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32 d2, OMX_PTR) {
  soc_audio_done_event(&engine_of(app)->done[SOC_AUDIO_SLOT_EQ], event, d1, d2);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE sink_event(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32 d2, OMX_PTR) {
  OMX_Audio_Dec_AppPriv* e = engine_of(app);
  soc_audio_done_event(&e->done[SOC_AUDIO_SLOT_SINK], event, d1, d2);
  // The whole flag word is compared, so end of stream counts only when it is the sole flag. The
  // first word carries the end code, 0 for a plain end.
  if (event != OMX_EventBufferFlag || d2 != OMX_BUFFERFLAG_EOS) return OMX_ErrorNone;
  if (d1 == SOC_AUDIO_ERROR_CODEC_OPEN)
    soc_log_error("OMX_ErrorVendorAudioCodecOpenFailed");
  else if (d1 == SOC_AUDIO_ERROR_DECODING)
    soc_log_error("OMX_ErrorVendorDecodingFailed");
  else if (d1 != 0)
    soc_log_error("Error Type 0x%x\n", unsigned(d1));
  // Only the first end of an open steps the play list.
  if (e->end_reported.exchange(true)) {
    soc_log_info("%s end of stream again (0x%x): not reported\n", __func__, unsigned(d1));
    return OMX_ErrorNone;
  }
  // Still inside the sink's callback: a stop made directly from here would wait for completions
  // that this same thread may have to deliver.
  consel_audio_onplayend(e->player, d1, e);
  return OMX_ErrorNone;
}

// Audio passes between the components through their tunnels, so the engine has no buffers to
// refill or free here.
OMX_ERRORTYPE buffer_done(OMX_HANDLETYPE, OMX_PTR, OMX_BUFFERHEADERTYPE*) { return OMX_ErrorNone; }

}  // namespace

OMX_CALLBACKTYPE soc_audio_omx_parsercallbacks = {parser_event, buffer_done, buffer_done};
OMX_CALLBACKTYPE soc_audio_omx_deccallbacks = {decoder_event, buffer_done, buffer_done};
OMX_CALLBACKTYPE soc_audio_omx_eqcallbacks = {eq_event, buffer_done, buffer_done};
OMX_CALLBACKTYPE soc_audio_omx_sinkcallbacks = {sink_event, buffer_done, buffer_done};
