/*
 * Captures sound from an ALSA device into one PCM output port. Init claims the single instance,
 * builds the port and default format, installs the handlers, then opens and configures the device.
 * Buffers are filled one at a time until the end parameter raises an atomic flag; after that one
 * end-of-stream header goes out, followed by empty ones. Another atomic carries the level of the
 * last buffer to whoever asks for it.
 */
#include "omx_alsasrc_component.h"

#include <cstring>
#include <ctime>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx_enc_params.h"
#include "omx/omx_vendor.h"
#include "components/omx_component_instance.h"
#include "soc_log.h"

namespace {

std::atomic<int> g_alsasrc_instances{0};

constexpr const char* conName = "OMX.st.alsa.alsasrc";
// 262144 bytes, far more than one fill uses: a single read is capped at 8192 bytes.
constexpr OMX_U32 conBufferSize = 0x40000;
constexpr omx_component_ports conPorts = {0, 0};
constexpr OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.SOC.index.param.enc.end", OMX_IndexVendorParamEncEnd},
};

constexpr auto src_of = omx_component_private<omx_alsasrc_component_Private>;

void buffer_callback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* output) {
  omx_alsasrc_component_Private* p = src_of(c);
  // Looked at before each read, so a read already under way finishes and its sound goes out before
  // the end of stream.
  if (p->rec_end.load()) {
    output->nFilledLen = 0;
    // One end of stream; the loop then hands every header back empty, at most one per 10 ms,
    // until the graph leaves Executing.
    if (p->eos_out) {
      // Headers come round again, so the flag is cleared to keep one that carried the end of
      // stream from announcing it twice.
      output->nFlags = 0;
      timespec pause{0, 10 * 1000 * 1000};
      // No device read blocks on this path, so without the pause the loop would spin at full
      // speed.
      nanosleep(&pause, nullptr);
      return;
    }
    output->nFlags = OMX_BUFFERFLAG_EOS;
    p->eos_out = true;
    return;
  }
  if (p->first_buffer) {
    // Cleared before the report, so the event goes out once, ahead of the first capture.
    p->first_buffer = false;
    omx_base_component_report(p, OMX_EventPortSettingsChanged, 0, 1, nullptr);
  }
  omx_alsasrc_fill(p, output);
}

OMX_ERRORTYPE do_state_set(OMX_COMPONENTTYPE* c, OMX_U32 state) {
  omx_alsasrc_component_Private* p = src_of(c);
  // Kept from before the base call, which carries out the change; the old state is needed
  // afterwards to tell a pause from a resume.
  const OMX_STATETYPE before = p->state;
  OMX_ERRORTYPE err = omx_base_component_DoStateSet(c, state);
  // A refused change leaves the device alone, and so does a component whose device did not open.
  if (err != OMX_ErrorNone || !p->capture_handle) return err;
  if (before == OMX_StateExecuting && state == OMX_StatePause) {
    if (snd_pcm_pause(p->capture_handle, 1) < 0) soc_log_info("snd_pcm_pause error\n");
  } else if (before == OMX_StatePause && (state == OMX_StateExecuting || state == OMX_StateIdle)) {
    // Only logged: the component has already changed state, and the base call's result stands.
    if (snd_pcm_pause(p->capture_handle, 0) < 0) soc_log_info("snd_pcm_resume error\n");
  }
  return err;
}

OMX_ERRORTYPE get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  switch (OMX_U32(index)) {
    case OMX_IndexParamAudioPcm: {
      auto* pcm = static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(param);
      if (OMX_ERRORTYPE err = checkHeader(pcm, sizeof *pcm)) return err;
      if (pcm->nPortIndex != 0) return OMX_ErrorBadPortIndex;
      *pcm = src_of(c)->pcm;
      return OMX_ErrorNone;
    }
    default:
      return omx_enc_audio_get_parameter(c, index, param, conPorts);
  }
}

OMX_ERRORTYPE set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  omx_alsasrc_component_Private* p = src_of(c);
  switch (OMX_U32(index)) {
    case OMX_IndexParamAudioPcm: {
      auto* pcm = static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(param);
      if (pcm->nPortIndex != 0) {
        soc_log_info("Error setting input pPort index\n");
        return OMX_ErrorBadParameter;
      }
      if (OMX_ERRORTYPE err = omx_component_param_check(c, 0, pcm, sizeof *pcm, __func__)) return err;
      OMX_AUDIO_PARAM_PCMMODETYPE before = p->pcm;
      // The new record has to be in place first, since the apply step reads it from p. On failure
      // the old one returns, so later queries and the frame size follow the last accepted format.
      p->pcm = *pcm;
      OMX_ERRORTYPE err = omx_alsasrc_apply_params(p);
      if (err != OMX_ErrorNone) p->pcm = before;
      return err;
    }
    case OMX_IndexVendorParamEncEnd:
      // Raises the flag and no more; the buffer callback acts on it at its next call. The value
      // behind param is not read, yet the pointer must not be null.
      p->rec_end.store(true);
      return OMX_ErrorNone;
    default:
      return omx_enc_audio_set_parameter(c, index, param, conPorts);
  }
}

OMX_ERRORTYPE get_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR config) {
  if (OMX_U32(index) != OMX_IndexVendorConfigPcmLevel) return omx_base_component_GetConfig(c, index, config);
  if (config == nullptr) return OMX_ErrorBadParameter;
  *static_cast<OMX_S32*>(config) = src_of(c)->level.load();
  return OMX_ErrorNone;
}

OMX_ERRORTYPE get_extension_index(OMX_HANDLETYPE, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(conExtensions, name, index);
}

OMX_ERRORTYPE destructor(OMX_COMPONENTTYPE* c) {
  omx_alsasrc_component_Private* p = src_of(c);
  // Both pointers are tested because Init can stop before either exists.
  if (p->hw_params) snd_pcm_hw_params_free(p->hw_params);
  if (p->capture_handle) snd_pcm_close(p->capture_handle);
  p->hw_params = nullptr;
  p->capture_handle = nullptr;
  omx_base_component_ports_destroy(p);
  // Given back after the device is closed, so a new source cannot claim the slot while this one
  // still holds the device.
  omx_component_instance_release(g_alsasrc_instances, p->counted);
  return omx_base_source_Destructor(c);
}

}  // namespace

OMX_ERRORTYPE omx_alsasrc_component_Init(OMX_COMPONENTTYPE* c) {
  // A second source while one exists: refused before anything is built.
  if (!omx_component_instance_claim(g_alsasrc_instances)) return OMX_ErrorInsufficientResources;
  auto* p = omx_base_component_private_alloc<omx_alsasrc_component_Private>(c);
  if (p == nullptr) {
    // Without a private record there is no counted flag for the destructor to go by, so the claim
    // is undone by hand.
    g_alsasrc_instances.fetch_sub(1);
    return OMX_ErrorInsufficientResources;
  }
  // From here on the destructor gives the claim back, and the later error returns leave the count
  // alone.
  p->counted = true;
  OMX_ERRORTYPE err = omx_base_source_Constructor(c, conName);
  // Set before the error check, so a teardown after a failed base constructor still runs this
  // cleanup.
  p->Destructor = destructor;
  if (err != OMX_ErrorNone) return err;
  p->portTypes[OMX_PORTDOMAIN_AUDIO].nStartPortNumber = 0;
  p->portTypes[OMX_PORTDOMAIN_AUDIO].nPorts = 1;
  constexpr base_port_Kind kinds[] = {{base_audio_port_Constructor, OMX_FALSE}};
  if (omx_base_component_ports_create(c, kinds, 1) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  auto* port = static_cast<base_audio_port_Record*>(p->ports[0]);
  port->portDef.nBufferSize = conBufferSize;
  port->portDef.format.audio.eEncoding = OMX_AUDIO_CodingPCM;
  port->portFormat.eEncoding = OMX_AUDIO_CodingPCM;

  setHeader(&p->pcm, sizeof p->pcm);
  p->pcm.nPortIndex = 0;
  // The defaults are 16-bit stereo at 44100 Hz, so one frame is 4 bytes.
  p->pcm.nChannels = 2;
  p->pcm.eNumData = OMX_NumericalDataSigned;
  p->pcm.eEndian = OMX_EndianLittle;
  p->pcm.bInterleaved = OMX_TRUE;
  p->pcm.nBitPerSample = 16;
  p->pcm.nSamplingRate = 44100;
  p->pcm.ePCMMode = OMX_AUDIO_PCMModeLinear;
  p->first_buffer = true;

  p->BufferMgmtCallback = buffer_callback;
  p->DoStateSet = do_state_set;
  c->GetParameter = get_parameter;
  c->SetParameter = set_parameter;
  c->GetConfig = get_config;
  c->GetExtensionIndex = get_extension_index;

  // Mode 0 opens the device blocking: a read waits for sound, which paces the buffer loop.
  int r = snd_pcm_open(&p->capture_handle, "plug:soc", SND_PCM_STREAM_CAPTURE, 0);
  if (r < 0) {
    soc_log_error("cannot open audio device plug:soc (%s)\n", snd_strerror(r));
    // Keeps the destructor from closing a handle that was not opened.
    p->capture_handle = nullptr;
    return OMX_ErrorHardware;
  }
  if ((r = snd_pcm_hw_params_malloc(&p->hw_params)) < 0) {
    soc_log_error("cannot allocate hardware parameter structure (%s)\n", snd_strerror(r));
    return OMX_ErrorInsufficientResources;
  }
  return omx_alsasrc_apply_params(p);
}
