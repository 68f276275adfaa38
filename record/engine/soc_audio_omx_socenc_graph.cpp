// One recording's graph: the kit instance, the three components, the capture format, the
// file, the tunnels and the state changes; the end of a recording and the teardown. Every step
// of Start is checked and every wait is bounded, so a failing step leaves nothing behind.
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdk_service.h"
#include "omx_cdkaenc_component.h"
#include "soc_audio_omx_socenc.h"
#include "soc_log.h"
#include "sys/sys_physical.h"

namespace {

OMX_Audio_Enc_AppPriv* ctx() { return g_pOMX_Audio_Enc_AppPriv; }

// The slot is fixed in each callback, which is how a completion is matched to the component whose
// command is being waited for.
OMX_ERRORTYPE source_event(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32, OMX_PTR) {
  omx_client_event(static_cast<OMX_Audio_Enc_AppPriv*>(app), SOC_ENC_SLOT_SOURCE, event, d1);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE encoder_event(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32, OMX_PTR data) {
  auto* e = static_cast<OMX_Audio_Enc_AppPriv*>(app);
  // The header is handed to the writer inside this callback, while the file is still open: stop
  // starts the teardown only after the end of the stream has arrived or its wait has run out. Null
  // data is passed on as well and means no header. The event answers no command, so it is kept
  // from the client's event handling.
  if (event == OMX_CDKAENC_EVENT_HEADER) {
    OMX_HANDLETYPE writer = omx_client_handle(e, SOC_ENC_SLOT_WRITER);
    OMX_INDEXTYPE index;
    auto* w = static_cast<OMX_COMPONENTTYPE*>(writer);
    if (w && w->GetExtensionIndex(w, const_cast<char*>("OMX.SOC.index.param.enc.writeheader"), &index) == OMX_ErrorNone)
      w->SetParameter(w, index, data);
    return OMX_ErrorNone;
  }
  omx_client_event(e, SOC_ENC_SLOT_ENCODER, event, d1);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE writer_event(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32 d2, OMX_PTR) {
  auto* e = static_cast<OMX_Audio_Enc_AppPriv*>(app);
  // For this event d2 carries the buffer flags. The end of the stream wakes stop and is not
  // counted as a command's completion.
  if (event == OMX_EventBufferFlag && (d2 & OMX_BUFFERFLAG_EOS)) {
    tsem_up(e->eofSem);
    return OMX_ErrorNone;
  }
  omx_client_event(e, SOC_ENC_SLOT_WRITER, event, d1);
  return OMX_ErrorNone;
}

// Buffers travel through the tunnels between the components, so the client has none to fill or
// empty.
OMX_ERRORTYPE buffer_done(OMX_HANDLETYPE, OMX_PTR, OMX_BUFFERHEADERTYPE*) { return OMX_ErrorNone; }

OMX_CALLBACKTYPE audiosourcecallbacks = {source_event, buffer_done, buffer_done};
OMX_CALLBACKTYPE audioenccallbacks = {encoder_event, buffer_done, buffer_done};
OMX_CALLBACKTYPE filewritercallbacks = {writer_event, buffer_done, buffer_done};

struct load_entry {
  int slot;
  int role;
  OMX_CALLBACKTYPE* callbacks;
};
// The slot indexes the handle array, while the role selects the init function: slot 1 with role 2
// loads the encoder.
constexpr load_entry conLoad[] = {{SOC_ENC_SLOT_SOURCE, 1, &audiosourcecallbacks},
                                  {SOC_ENC_SLOT_ENCODER, 2, &audioenccallbacks},
                                  {SOC_ENC_SLOT_WRITER, 3, &filewritercallbacks}};
constexpr int conOrder[] = {SOC_ENC_SLOT_SOURCE, SOC_ENC_SLOT_ENCODER, SOC_ENC_SLOT_WRITER};
// Each entry reads from slot, from port, to slot, to port: PCM leaves source port 0 for encoder
// port 0, and encoded frames leave encoder port 1 for writer port 0.
constexpr omx_client_tunnel conTunnels[] = {{SOC_ENC_SLOT_SOURCE, 0, SOC_ENC_SLOT_ENCODER, 0},
                                            {SOC_ENC_SLOT_ENCODER, 1, SOC_ENC_SLOT_WRITER, 0}};

// The kit instance with the device's service table and the hardware memory of the encoder.
bool cdk_init(OMX_Audio_Enc_AppPriv* e) {
  int r = SOC_CDK_PROC(CDK_COMMAND_CREATE, &e->cdk_handle, nullptr);
  if (r < 0) {
    soc_log_error("CDK Init Error :%d\n", r);
    return false;
  }
  // Kept in the record and not on the stack, so the pointer handed to the kit stays valid after
  // this function returns.
  e->service = cdk_device_service_table();
  cdk_set_service_arg_t arg = {3, &e->service, 1, 1, 768, 0, 0, 0};
  if ((r = SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &e->cdk_handle, &arg)) < 0) {
    soc_log_error("CDK_COMMAND_SET_ENC_OPEN_FILE Error :%d\n", r);
    return false;
  }
  sys_init_physical_size();
  SOC_CDK_SetRegBaseSize(0);
  SOC_CDK_SetRegBaseAddr();
  SOC_CDK_SetBitstreamBufSize(0);
  SOC_CDK_SetBitstreamBufAddr();
  // The calls above give no result that is checked here, so the mapped addresses show whether they
  // worked. On failure the kit instance stays open until Start runs the teardown.
  if (!SOC_CDK_GetRegBaseAddr() || !SOC_CDK_GetBitstreamBufAddr(1)) {
    soc_log_error("%s the encoder's hardware memory could not be mapped\n", __func__);
    return false;
  }
  return true;
}

void cdk_close(OMX_Audio_Enc_AppPriv* e) { cdk_engine_kit_teardown(&e->cdk_handle); }

OMX_ERRORTYPE load_components(OMX_Audio_Enc_AppPriv* e) {
  for (const load_entry& l : conLoad) {
    const soc_enc_component_entry* entry = soc_audio_omx_socenc_get_components(SOC_ENC_Contents, l.role);
    if (!entry) return OMX_ErrorComponentNotFound;
    // Each handle is stored in the record as it is created, so after a failure the teardown can
    // free the components already made. The state is then still NONE, which makes it skip the
    // state changes.
    OMX_ERRORTYPE r = omx_client_create(entry->init, &e->handle[l.slot], e, l.callbacks);
    if (r != OMX_ErrorNone) {
      soc_log_error("%s component of role %d: %x\n", __func__, l.role, unsigned(r));
      return r;
    }
  }
  e->state = SOC_ENC_STATE_LOADED;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE setup_pcm(OMX_Audio_Enc_AppPriv* e) {
  OMX_HANDLETYPE src = e->handle[SOC_ENC_SLOT_SOURCE];
  OMX_HANDLETYPE enc = e->handle[SOC_ENC_SLOT_ENCODER];
  OMX_AUDIO_PARAM_PCMMODETYPE pcm{};
  setHeader(&pcm, sizeof pcm);
  pcm.nPortIndex = 0;
  // Read first, so that fields not set below keep the source's own values.
  OMX_ERRORTYPE r = omx_client_get_config(src, OMX_IndexParamAudioPcm, &pcm, true);
  if (r != OMX_ErrorNone) return r;
  soc_enc_capture_format f = soc_audio_omx_socenc_capture_format(e->codec, e->bitrateindex);
  pcm.nChannels = f.channels;
  pcm.nSamplingRate = f.rate;
  pcm.eNumData = OMX_NumericalDataSigned;
  pcm.eEndian = OMX_EndianLittle;
  pcm.bInterleaved = OMX_TRUE;
  pcm.nBitPerSample = 16;
  pcm.ePCMMode = OMX_AUDIO_PCMModeLinear;
  if (e->codec == SOC_ENC_AAC && (r = omx_client_set_word(enc, OMX_IndexVendorConfigEncAacOption, 2)) != OMX_ErrorNone)
    return r;
  if ((r = omx_client_set_config(src, OMX_IndexParamAudioPcm, &pcm, true)) != OMX_ErrorNone) return r;
  // The kit numbers codecs differently from the engine: WMA is 4 here, while the encode step
  // compares with 9.
  return omx_client_set_word(enc, OMX_IndexVendorConfigEncCodec, uint32_t(soc_audio_omx_socenc_kit_encoder(e->codec)));
}

// Vendor parameters are found by name at run time; a component that does not know the name ends
// the call before anything is set.
OMX_ERRORTYPE set_named(OMX_HANDLETYPE h, const char* name, void* value) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(h);
  OMX_INDEXTYPE index;
  OMX_ERRORTYPE r = c->GetExtensionIndex(c, const_cast<char*>(name), &index);
  return r != OMX_ErrorNone ? r : c->SetParameter(c, index, value);
}

// Setting the path already creates or empties the file, so an unusable path fails Start before any
// capture begins.
OMX_ERRORTYPE setparam_filepath(OMX_Audio_Enc_AppPriv* e) {
  OMX_ERRORTYPE r = set_named(e->handle[SOC_ENC_SLOT_WRITER], "OMX.SOC.index.param.enc.setfilepath", e->filepath);
  if (r != OMX_ErrorNone) return r;
  // The writer reads only the first word, the engine's codec number and not the kit's; 4 gives it
  // a 512-byte header.
  int32_t format[8] = {e->codec};
  return set_named(e->handle[SOC_ENC_SLOT_WRITER], "OMX.SOC.index.param.enc.setfileformat", format);
}

// Executing or Pause to Idle: from Executing the writer completes twice (its state, then its
// closed file).
OMX_ERRORTYPE to_idle(OMX_Audio_Enc_AppPriv* e) {
  // Read before the change. From Pause the writer sends no second completion, and waiting for one
  // would only run into the time limit.
  const bool executing = e->state == SOC_ENC_STATE_EXECUTING;
  OMX_ERRORTYPE r = omx_client_state_all(e, conOrder, OMX_StateIdle);
  if (executing) {
    OMX_ERRORTYPE closed = omx_client_wait(e, SOC_ENC_SLOT_WRITER);
    if (r == OMX_ErrorNone) r = closed;
  }
  // Set even when a component refused, so that the teardown can go on to Loaded.
  e->state = SOC_ENC_STATE_IDLE;
  return r;
}

// Back to nothing from whatever state was reached; the kit closed.
void teardown(OMX_Audio_Enc_AppPriv* e) {
  // A copy, because to_idle changes the state. From Executing (4) the way is Idle, Loaded, free;
  // from Loaded (1) or Tunnelled (2) the components are freed directly.
  int32_t s = e->state;
  if (s == SOC_ENC_STATE_EXECUTING || s == SOC_ENC_STATE_PAUSED) to_idle(e);
  if (s >= SOC_ENC_STATE_IDLE) omx_client_state_all(e, conOrder, OMX_StateLoaded);
  omx_client_free(e, conOrder);
  e->state = SOC_ENC_STATE_NONE;
  // Last, because the encoder component uses the kit until it has been freed.
  cdk_close(e);
}

// Every wait of a new recording starts from nothing left by the one before.
void reset_waits(OMX_Audio_Enc_AppPriv* e) {
  for (int i = 0; i < SOC_ENC_SLOTS; ++i) {
    // A command whose wait ran out may still complete later, and its leftover count would release
    // the next recording's first wait at once.
    tsem_reset(e->sem[i]);
    e->in_flight[i] = 0;
    e->cmd_error[i] = 0;
  }
  tsem_reset(e->eofSem);
}

bool start_steps(OMX_Audio_Enc_AppPriv* e) {
  // Checked before the kit or the file is touched, so PCM and ADPCM are refused without emptying
  // an existing recording at that path.
  if (soc_audio_omx_socenc_kit_encoder(e->codec) < 0) {
    soc_log_error("%s codec %d has no encoder\n", __func__, e->codec);
    return false;
  }
  if (!cdk_init(e)) return false;
  if (load_components(e) != OMX_ErrorNone) return false;
  if (OMX_ERRORTYPE r = setup_pcm(e)) {
    soc_log_error("%s capture format: %x\n", __func__, unsigned(r));
    return false;
  }
  if (omx_client_set_word(e->handle[SOC_ENC_SLOT_ENCODER], OMX_IndexVendorConfigEncBitrate, uint32_t(e->bitrateindex)))
    return false;
  if (OMX_ERRORTYPE r = setparam_filepath(e)) {
    soc_log_error("%s file %s: %x\n", __func__, e->filepath, unsigned(r));
    return false;
  }
  // Tunnels have to stand before the move to Idle, since that is when OpenMAX IL components
  // allocate the buffers of tunnelled ports.
  if (omx_client_tunnels(e, conTunnels) != OMX_ErrorNone) return false;
  e->state = SOC_ENC_STATE_TUNNELLED;
  OMX_ERRORTYPE r = omx_client_state_all(e, conOrder, OMX_StateIdle);
  e->state = SOC_ENC_STATE_IDLE;  // also when one refused: the teardown then goes through Loaded
  if (r != OMX_ErrorNone) return false;
  r = omx_client_state_all(e, conOrder, OMX_StateExecuting);
  // Set before the result is judged, so that after a refusal the teardown brings back the
  // components that did start.
  e->state = SOC_ENC_STATE_EXECUTING;
  return r == OMX_ErrorNone;
}

}  // namespace

int soc_audio_omx_socenc_Start() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  if (!e || e->state != SOC_ENC_STATE_NONE) return 0;
  reset_waits(e);
  e->recordedms = 0;
  if (start_steps(e)) return 1;
  teardown(e);
  // The teardown issues commands of its own, so whatever they leave behind is cleared as well.
  reset_waits(e);
  return 0;
}

int soc_audio_omx_socenc_pause() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  if (e->state != SOC_ENC_STATE_EXECUTING) return 0;
  OMX_ERRORTYPE r = omx_client_state_all(e, conOrder, OMX_StatePause);
  // Set even when a component refused and 0 is returned, so resume and stop treat the graph as
  // paused.
  e->state = SOC_ENC_STATE_PAUSED;
  return r == OMX_ErrorNone;
}

int soc_audio_omx_socenc_resume() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  if (e->state != SOC_ENC_STATE_PAUSED) return 0;
  OMX_ERRORTYPE r = omx_client_state_all(e, conOrder, OMX_StateExecuting);
  e->state = SOC_ENC_STATE_EXECUTING;
  return r == OMX_ErrorNone;
}

int soc_audio_omx_socenc_stop() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  if (!e || e->state == SOC_ENC_STATE_NONE) return 0;
  bool ended = false;
  // A paused graph passes no buffers on, so the end of the stream could not reach the writer.
  if (e->state == SOC_ENC_STATE_PAUSED) soc_audio_omx_socenc_resume();
  if (e->state == SOC_ENC_STATE_EXECUTING) {
    char value[] = "rec end";
    // The source is asked before the encoder; if either refuses, the wait is skipped and the
    // recording counts as not ended.
    bool asked = set_named(e->handle[SOC_ENC_SLOT_SOURCE], "OMX.SOC.index.param.enc.end", value) == OMX_ErrorNone &&
                 set_named(e->handle[SOC_ENC_SLOT_ENCODER], "OMX.SOC.index.param.enc.end", value) == OMX_ErrorNone;
    ended = asked && tsem_down_timewait(e->eofSem, SOC_ENC_WAIT_SECONDS) == 1;
    if (!ended) soc_log_error("%s the end of the recording did not reach the file\n", __func__);
    // Read now, because the teardown frees the encoder that supplies the time.
    soc_audio_omx_socenc_update_current_time();
  }
  teardown(e);
  return ended ? 1 : 0;
}

// Unlike stop, this neither asks the components for the end of the stream nor waits for it to
// reach the file. The record must exist.
void soc_audio_omx_socenc_close() { teardown(ctx()); }

OMX_ERRORTYPE soc_audio_omx_socenc_port_enable(int slot, OMX_U32 port) {
  return omx_client_send(ctx(), slot, OMX_CommandPortEnable, port);
}

OMX_ERRORTYPE soc_audio_omx_socenc_port_disable(int slot, OMX_U32 port) {
  return omx_client_send(ctx(), slot, OMX_CommandPortDisable, port);
}
