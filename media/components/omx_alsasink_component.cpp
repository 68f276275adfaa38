// The ALSA sink component: construction, parameters and configurations. The device work is in
// omx_alsasink_device.cpp, the clock handling in omx_alsasink_clock.cpp.
#include "components/omx_alsasink_component.h"

#include <cstdio>
#include <cstring>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "components/omx_component_instance.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

namespace {

// This count is shared by every sink in the process; the Constructor claims it and the Destructor
// gives it back, so it is atomic rather than guarded by a lock of one instance.
std::atomic<int> g_noAlsasinkInstance{0};

constexpr auto sink_of = omx_component_private<omx_alsasink_component_Private>;
// Each pair is the range of ports that a format helper accepts, and equal ends mean a single port.
// The decoder component passes {0, 1} for its two ports in the same way.
constexpr omx_component_ports conAudioPort = {ALSASINK_AUDIO_PORT, ALSASINK_AUDIO_PORT};
constexpr omx_component_ports conClockPort = {ALSASINK_CLOCK_PORT, ALSASINK_CLOCK_PORT};

// The port table holds pointers to the base record, so this cast is right only while the
// Constructor creates an audio record at index 0. The same holds for clock_port and index 1.
// Neither checks for a null table, so call them only once the ports exist.
base_audio_port_Record* audio_port(omx_alsasink_component_Private* p) {
  return reinterpret_cast<base_audio_port_Record*>(p->ports[ALSASINK_AUDIO_PORT]);
}

base_clock_port_Record* clock_port(omx_alsasink_component_Private* p) {
  return reinterpret_cast<base_clock_port_Record*>(p->ports[ALSASINK_CLOCK_PORT]);
}

}  // namespace

// Answers from the port records and the stored PCM format without asking the ALSA device. An index
// that has no case here goes on to the base component.
OMX_ERRORTYPE omx_alsasink_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  omx_alsasink_component_Private* p = sink_of(component);
  OMX_ERRORTYPE err;
  switch (OMX_U32(index)) {
    case OMX_IndexParamAudioInit:
    case OMX_IndexParamOtherInit:
      // The index chooses the domain: the audio query describes port 0 and the other one describes
      // port 1, as entered in portTypes by the Constructor.
      return omx_component_layout_get(component, param,
                                      index == OMX_IndexParamAudioInit ? OMX_PORTDOMAIN_AUDIO : OMX_PORTDOMAIN_OTHER,
                                      omx_component_header::check);
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_get(component, param, conAudioPort, omx_component_header::check);
    case OMX_IndexParamAudioPcm: {
      auto* pcm = static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(param);
      if ((err = checkHeader(pcm, sizeof *pcm)) != OMX_ErrorNone) return err;
      // The record is replaced as a whole from other calls, so it is compared and copied under the
      // lock. Without it a caller could receive the rate of one format with the channel count of
      // another.
      pthread_mutex_lock(&p->pcmMutex);
      bool ours = pcm->nPortIndex == p->sPCMModeParam.nPortIndex;
      if (ours) *pcm = p->sPCMModeParam;
      pthread_mutex_unlock(&p->pcmMutex);
      // For a foreign port index the caller's structure stays as it was, because the copy above
      // happens only on a match.
      return ours ? OMX_ErrorNone : OMX_ErrorBadParameter;
    }
    case OMX_IndexParamOtherPortFormat:
      return omx_component_clock_format_get(component, param, conClockPort, omx_component_header::check);
    default:
      return omx_base_component_GetParameter(component, index, param);
  }
}

OMX_ERRORTYPE omx_alsasink_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  omx_alsasink_component_Private* p = sink_of(component);
  OMX_ERRORTYPE err;
  switch (OMX_U32(index)) {
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_set(component, param, conAudioPort, __func__);
    case OMX_IndexParamAudioPcm: {
      auto* pcm = static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(param);
      if (pcm->nPortIndex != ALSASINK_AUDIO_PORT) {
        soc_log_error("Error setting input pPort index\n");
        return OMX_ErrorBadParameter;
      }
      // This is the direct path: the record is stored and, if a device is open, the device is set
      // up within this call. The granted rate is written back into the caller's record, so a
      // request for 44100 that the device answers with 48000 returns with 48000 in nSamplingRate.
      return omx_alsasink_apply_pcm(p, pcm);
    }
    // An MP3 record is only checked and the result of the check returned; nothing from it is
    // stored.
    case OMX_IndexParamAudioMp3: {
      auto* mp3 = static_cast<OMX_AUDIO_PARAM_MP3TYPE*>(param);
      return omx_component_param_check(component, mp3->nPortIndex, mp3, sizeof *mp3, __func__);
    }
    case OMX_IndexParamOtherPortFormat: {
      auto* f = static_cast<OMX_OTHER_PARAM_PORTFORMATTYPE*>(param);
      // A failed check is answered as such, not as success.
      if ((err = omx_component_param_check(component, f->nPortIndex, f, sizeof *f, __func__)) != OMX_ErrorNone)
        return err;
      // The write below goes to the clock port whatever the index says, so any index other than 1
      // has to be turned away first.
      if (f->nPortIndex != ALSASINK_CLOCK_PORT) return OMX_ErrorBadPortIndex;
      clock_port(p)->portFormat.eFormat = f->eFormat;
      return OMX_ErrorNone;
    }
    default:
      return omx_base_component_SetParameter(component, index, param);
  }
}

OMX_ERRORTYPE omx_alsasink_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  if (config == nullptr) return OMX_ErrorBadParameter;
  if (OMX_U32(index) == OMX_IndexVendorConfigAlsaStatus) {
    // The value is 0 until omx_alsasink_dynamix_setting has configured the device successfully for
    // the first time.
    static_cast<OMX_VENDOR_AUDIOINFOTYPE*>(config)->nAlsaStatus = sink_of(component)->configured;
    return OMX_ErrorNone;
  }
  return omx_base_component_GetConfig(component, index, config);
}

// Device changes are only noted here as pending flags. The buffer callback calls
// omx_alsasink_dynamix_setting before it handles a buffer, and that does the ALSA work, so a
// success from this method does not mean that the device has accepted anything.
OMX_ERRORTYPE omx_alsasink_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  if (config == nullptr) return OMX_ErrorBadParameter;
  omx_alsasink_component_Private* p = sink_of(component);
  switch (OMX_U32(index)) {
    case OMX_IndexVendorConfigPcmFormat:
      pthread_mutex_lock(&p->pcmMutex);
      // The caller must pass a complete PCM record, since its full size is copied and becomes the
      // format to configure.
      memcpy(&p->sPCMModeParam, config, sizeof p->sPCMModeParam);
      pthread_mutex_unlock(&p->pcmMutex);
      // The flag is raised after the record is stored, so whoever sees it set finds the new format
      // in place.
      p->reconfigurePending = 1;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigDynamicAlsaOpen:
      p->reopenPending = 1;
      // A newly opened handle carries no hardware set-up, so a reopen always asks for a
      // configuration too. The output mode in the record is logged and has no effect on the open.
      p->reconfigurePending = 1;
      soc_log_info("Dynamic Alsa Open %d\n", int(static_cast<OMX_VENDOR_AUDIOINFOTYPE*>(config)->nAlsaOutputMode));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigClockScale: {
      int32_t factor;
      // The configuration here is a bare 32-bit integer, not an OMX structure with a header;
      // copying its bytes puts no alignment demand on the caller's pointer.
      memcpy(&factor, config, sizeof factor);
      p->timestampFactor = factor;
      return OMX_ErrorNone;
    }
    default:
      return omx_base_component_SetConfig(component, index, config);
  }
}

// No state change needs extra work here, because the device is opened through the pending flags
// and not on the way to Idle.
OMX_ERRORTYPE omx_alsasink_component_MessageHandler(OMX_COMPONENTTYPE* component, omx_command_message* message) {
  return omx_base_component_MessageHandler(component, message);
}

OMX_ERRORTYPE omx_alsasink_component_Init(OMX_COMPONENTTYPE* component) {
  return omx_alsasink_component_Constructor(component, "OMX.soc.alsa.alsasink");
}

// Builds the sink in layers: private data and mutex, base sink, port layout, port records, then
// handlers and device state. Each layer uses the one before it, so keep the order.
OMX_ERRORTYPE omx_alsasink_component_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  auto* p = omx_base_component_private_alloc<omx_alsasink_component_Private>(component);
  if (p == nullptr) return OMX_ErrorInsufficientResources;
  pthread_mutex_init(&p->pcmMutex, nullptr);
  if (omx_base_sink_Constructor(component, name) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  p->portTypes[OMX_PORTDOMAIN_AUDIO].nPorts = 1;
  p->portTypes[OMX_PORTDOMAIN_AUDIO].nStartPortNumber = ALSASINK_AUDIO_PORT;
  p->portTypes[OMX_PORTDOMAIN_OTHER].nPorts = 1;
  p->portTypes[OMX_PORTDOMAIN_OTHER].nStartPortNumber = ALSASINK_CLOCK_PORT;
  if (p->ports == nullptr) {
    // The position in the kinds array is the port number, and the assertion stops the build if the
    // constants no longer match that order.
    static_assert(ALSASINK_AUDIO_PORT == 0 && ALSASINK_CLOCK_PORT == 1);
    constexpr base_port_Kind kinds[] = {{base_audio_port_Constructor, OMX_TRUE}, {base_clock_port_Constructor, OMX_TRUE}};
    if (omx_base_component_ports_create(component, kinds, 2) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  }
  base_audio_port_Record* audio = audio_port(p);
  // 0x40000 is 262144 bytes. With 16-bit stereo, 4 bytes a frame, that is 65536 frames or about
  // 1.4 seconds at 48000 Hz.
  audio->portDef.nBufferSize = 0x40000;
  // Writing to the card is much quicker than decoding: decoded headers gather before the loop
  // wakes.
  audio->nGatherWake = ALSASINK_AUDIO_GATHER;
  audio->portDef.format.audio.eEncoding = OMX_AUDIO_CodingPCM;
  audio->portFormat.nPortIndex = ALSASINK_AUDIO_PORT;
  audio->portFormat.nIndex = 0;
  audio->portFormat.eEncoding = OMX_AUDIO_CodingPCM;

  p->BufferMgmtCallback = omx_alsasink_component_BufferMgmtCallback;
  p->MessageHandler = omx_alsasink_component_MessageHandler;
  p->Destructor = omx_alsasink_component_Destructor;
  base_audio_pcm_defaults(&p->sPCMModeParam, ALSASINK_AUDIO_PORT);
  if (!omx_component_instance_claim(g_noAlsasinkInstance)) return OMX_ErrorInsufficientResources;
  // Set only after a successful claim, and handed to the release in the Destructor. A second sink
  // that was refused must not give back the count that the first one still holds.
  p->counted = true;
  // The mutex and the default PCM record exist by now, so the first call through these pointers
  // finds both ready.
  component->GetParameter = omx_alsasink_component_GetParameter;
  component->SetParameter = omx_alsasink_component_SetParameter;
  component->GetConfig = omx_alsasink_component_GetConfig;
  component->SetConfig = omx_alsasink_component_SetConfig;
  p->playback_handle = nullptr;
  p->hw_params = nullptr;
  // With both flags at 0 no device is opened until a client sends the dynamic open configuration.
  // Until then the handle stays null and buffers are emptied without being played.
  p->reconfigurePending = 0;
  p->reopenPending = 0;
  p->configured = 0;
  p->timestampFactor = 1;
  return OMX_ErrorNone;
}

// No buffer callback may still be running, as it uses the device handle and the mutex that go away
// here. The base destructor comes last because p is needed up to the release of the count.
OMX_ERRORTYPE omx_alsasink_component_Destructor(OMX_COMPONENTTYPE* component) {
  omx_alsasink_component_Private* p = sink_of(component);
  omx_alsasink_close_device(p);
  omx_base_component_ports_destroy(p);
  pthread_mutex_destroy(&p->pcmMutex);
  omx_component_instance_release(g_noAlsasinkInstance, p->counted);
  return omx_base_sink_Destructor(component);
}
