// The audio decoder component: construction, parameters and configurations, and the state
// hooks that create and free the holding buffer.
#include "components/omx_cdkadec_component.h"

#include <cstdio>
#include <cstring>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// One record serves the whole process. The Constructor zeroes it, so creating another decoder
// restarts the figures for all of them.
adec_performance_t adec_performance;

namespace {

// The Constructor accepts exactly these two names; the first also sets the PCM role, while the
// second leaves it at 0 until a client sets it.
constexpr const char* kName = "OMX.soc.audio_decoder.cdk";
constexpr const char* kNameNoRole = "OMX.soc.audio_decoder";
constexpr const char* kRole = "audio_decoder.pcm_dec";

// Maps the names a client may look up to vendor indices. A row only makes the number known: the
// index still needs a case in the matching handler, or it goes to the base component. The media
// info index, for instance, is accepted by set_parameter although its name says config.
constexpr OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.soc.index.param.dec.inputfilename", OMX_IndexVendorParamDecInputFileName},
    {"OMX.soc.index.config.dec.mediainfo", OMX_IndexVendorConfigDecMediaInfo},
    {"OMX.soc.index.config.dec.powerspectrum", OMX_IndexVendorConfigPowerSpectrum},
    {"OMX.soc.index.config.dec.energyvolume", OMX_IndexVendorConfigEnergyVolume},
    {"OMX.soc.index.param.dec.output_set", OMX_IndexVendorParamOutputSet},
    {"OMX.soc.index.config.dec.dynaminrange_set", OMX_IndexVendorConfigDynamicRange},
};

constexpr auto priv_of = omx_component_private<omx_cdkadec_component_Private>;
constexpr const char* kSetParameter = "omx_cdkadec_component_SetParameter";

// Many vendor indices share this one structure, and each case reads just the field that belongs to
// its index.
const OMX_VENDOR_AUDIOINFOTYPE* audio_info(OMX_PTR s) { return static_cast<const OMX_VENDOR_AUDIOINFOTYPE*>(s); }

OMX_ERRORTYPE get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkadec_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (index) {
    case OMX_IndexParamAudioInit:
      return omx_component_layout_get(c, s, OMX_PORTDOMAIN_AUDIO, omx_component_header::stamp);
    case OMX_IndexParamStandardComponentRole:
      return omx_component_role_get(s, p->role == ADEC_ROLE_PCM_DEC ? kRole : "");
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_get(c, s, {0, 1}, omx_component_header::stamp);
    case OMX_IndexParamAudioPcm: {
      auto* pcm = static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(s);
      // The header is filled in here instead of being checked, so a caller needs to set only the
      // port index. That index is read after this call, which must therefore leave it alone.
      setHeader(pcm, sizeof(*pcm));
      if (pcm->nPortIndex > 1) return OMX_ErrorBadPortIndex;
      // Ports 0 and 1 are both answered from record 0, the one that set_parameter writes.
      std::memcpy(pcm, &p->pcmParam[0], sizeof(*pcm));
      return OMX_ErrorNone;
    }
    default:
      return omx_base_component_GetParameter(c, index, s);
  }
}

// Most cases store a value in the private data for the decoding code to use later. Indices without
// a case go on to the base component.
OMX_ERRORTYPE set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkadec_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (index) {
    case OMX_IndexParamStandardComponentRole: {
      OMX_ERRORTYPE err = omx_component_role_check(s, kRole);
      if (err != OMX_ErrorNone) return err;
      // The role changes only after the check has passed, so a refused name leaves the earlier
      // role in force.
      p->role = ADEC_ROLE_PCM_DEC;
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigDecMediaInfo:
      // Accepted without reading the structure, so that clients sending it get success and not the
      // base component's answer.
      return OMX_ErrorNone;
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_set(c, s, {0, 1}, kSetParameter, stderr);
    case OMX_IndexParamAudioPcm: {
      auto* pcm = static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(s);
      // The check comes before the copy, so a record that fails it leaves the stored format
      // untouched.
      OMX_ERRORTYPE err = omx_component_param_check(c, pcm->nPortIndex, pcm, sizeof(*pcm), kSetParameter, stderr);
      if (err != OMX_ErrorNone) return err;
      std::memcpy(&p->pcmParam[0], pcm, sizeof(*pcm));
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorParamOutputSet:
      p->outputSet = audio_info(s)->nOutputSet;
      return OMX_ErrorNone;
    case OMX_IndexVendorParamErrorDetect:
      p->errorDetect = audio_info(s)->nErrorDetect;
      return OMX_ErrorNone;
    case OMX_IndexVendorParamCDKDMXInfo:
      std::memcpy(&p->info, s, sizeof(cdmx_info_t));
      p->codecOpen = 0;
      return OMX_ErrorNone;
    case OMX_IndexVendorParamContainerType:
      p->container = static_cast<int32_t>(audio_info(s)->nContainerType);
      return OMX_ErrorNone;
    case OMX_IndexVendorParamSkipAudio:
      p->skipAudio = audio_info(s)->nSkipAudio;
      return OMX_ErrorNone;
    default:
      return omx_base_component_SetParameter(c, index, s);
  }
}

// Several of these settings are atomics, which lets a client change them during play without a
// lock. Each is one independent value, so no reader needs two of them to match.
OMX_ERRORTYPE set_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkadec_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (index) {
    case OMX_IndexConfigTimeCurrentMediaTime:
    case OMX_IndexConfigTimePosition:  // the music player sets the current time with it
      // Both indices write the same field, and get_config returns it for the current media time.
      // OMX time is in microseconds, so 5000000 places the decoder at 5 seconds.
      p->holdTimeStamp = static_cast<const OMX_TIME_CONFIG_TIMESTAMPTYPE*>(s)->nTimestamp;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigDynamicRange:
      p->drcMode = audio_info(s)->nDynamicRange;
      soc_log_info("dynamic range mode %d\n", static_cast<int>(p->drcMode.load()));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigSpdifMode:
      p->spdif_mode = audio_info(s)->nSpdifMode;
      soc_log_info("omx_cdkadec_component_Private->spdif_mode %d\n", static_cast<int>(p->spdif_mode.load()));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigExtraMode:
      p->extraMode = audio_info(s)->nExtraMode;
      soc_log_info("extramode %d\n", static_cast<int>(p->extraMode.load()));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigMultiLanguage:
      p->multiLanguage = audio_info(s)->nMultiLanguage;
      soc_log_info("multi_language_mode %d\n", static_cast<int>(p->multiLanguage.load()));
      return OMX_ErrorNone;
    case OMX_IndexVendorMeasureStart:
      // Only turns measuring on. The summary is logged by idle_to_loaded, so it appears when the
      // component goes back to Loaded.
      p->measure = 1;
      return OMX_ErrorNone;
    default:
      return omx_base_component_SetConfig(c, index, s);
  }
}

OMX_ERRORTYPE get_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkadec_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (index) {
    case OMX_IndexVendorConfigPowerSpectrum:
      // Copies 32 values of 4 bytes, 128 bytes in all. The count has to agree with the allocation
      // of spectrum in the Constructor; change the two together.
      std::memcpy(static_cast<OMX_VENDOR_POWERSPECTRUMTYPE*>(s)->nBand, p->spectrum, 32 * sizeof(uint32_t));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigEnergyVolume: {
      auto* e = static_cast<OMX_VENDOR_ENERGYVOLUMETYPE*>(s);
      e->nLeft = p->energy[0];
      e->nRight = p->energy[1];
      return OMX_ErrorNone;
    }
    case OMX_IndexConfigTimeCurrentMediaTime:
      static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(s)->nTimestamp = p->holdTimeStamp;
      return OMX_ErrorNone;
    default:
      return omx_base_component_GetConfig(c, index, s);
  }
}

// The handle is not needed, because the table is constant and the same for every instance.
OMX_ERRORTYPE get_extension_index(OMX_HANDLETYPE, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(conExtensions, name, index);
}

// The header's pBuffer points into holdArea, so the two are released together. Clearing the
// pointers matters because both the return to Loaded and the Destructor come through here.
void free_hold(omx_cdkadec_component_Private* p) {
  SOC_free(p->holdArea);
  SOC_free(p->hold);
  p->holdArea = nullptr;
  p->hold = nullptr;
}

// Creates the holding buffer: a header of the usual OMX kind over an area of ADEC_HOLD_SIZE bytes.
// It ends with both parts allocated or with neither.
OMX_ERRORTYPE loaded_to_idle(omx_cdkadec_component_Private* p) {
  // Anything left from an earlier pass is released first, as the pointers are about to be
  // overwritten.
  free_hold(p);
  p->hold = static_cast<OMX_BUFFERHEADERTYPE*>(SOC_calloc(1, sizeof(OMX_BUFFERHEADERTYPE)));
  p->holdArea = static_cast<uint8_t*>(SOC_calloc(1, ADEC_HOLD_SIZE));
  // Both results are tested together; if just one allocation worked, free_hold gives that one
  // back.
  if (!p->hold || !p->holdArea) {
    free_hold(p);
    return OMX_ErrorInsufficientResources;
  }
  setHeader(p->hold, sizeof(OMX_BUFFERHEADERTYPE));
  p->hold->pBuffer = p->holdArea;
  p->hold->nAllocLen = ADEC_HOLD_SIZE;
  // Decoding starts with nothing held, so the first step has to be fetching input.
  p->needInput = 1;
  return OMX_ErrorNone;
}

// Undoes loaded_to_idle and also closes the codec. The Destructor tests codecOpen as well, so the
// flag is cleared here to keep the codec from being closed twice.
void idle_to_loaded(omx_cdkadec_component_Private* p) {
  if (p->measure) {
    const adec_performance_t& a = adec_performance;
    // The average is total time over count, so 900 over 300 logs 3. With no decoded buffer the
    // count is 0 and the line logs 0 instead of dividing by it.
    soc_log_info("adec_performance.average_time %d\n", a.count ? static_cast<int>(a.total_time / a.count) : 0);
    soc_log_info("adec_performance.max_time %11d\n", static_cast<int>(a.max_time));
    soc_log_info("adec_performance.total_decoding_time_cnt %d\n", static_cast<int>(a.count));
  }
  free_hold(p);
  if (p->codecOpen) {
    omx_cdkadec_component_LibDeinit(p);
    p->codecOpen = 0;
  }
}

// Hooks the two state changes that concern the holding buffer and then lets the base handler do
// the rest. Other commands and transitions pass straight through.
OMX_ERRORTYPE message_handler(OMX_COMPONENTTYPE* c, omx_command_message* m) {
  omx_cdkadec_component_Private* p = priv_of(c);
  if (m->type == OMX_CommandStateSet) {
    const OMX_STATETYPE now = p->state;
    if (now == OMX_StateLoaded && m->param == OMX_StateIdle) {
      // The buffer must exist before the base handler runs the change to Idle. If memory runs out,
      // the error is reported as an event and the base handler is not called, so it does not carry
      // out the transition.
      if (loaded_to_idle(p) != OMX_ErrorNone) {
        omx_base_component_report(p, OMX_EventError, OMX_ErrorInsufficientResources, 0, nullptr);
        return OMX_ErrorInsufficientResources;
      }
    } else if (now == OMX_StateIdle && m->param == OMX_StateLoaded) {
      idle_to_loaded(p);
    }
  }
  return omx_base_component_MessageHandler(c, m);
}

// These five buffers live as long as the component, unlike the holding buffer, which comes and
// goes with the Idle state.
void free_buffers(omx_cdkadec_component_Private* p) {
  SOC_free(p->spectrum);
  SOC_free(p->energy);
  SOC_free(p->pcmBuffer);
  SOC_free(p->left);
  SOC_free(p->right);
  p->spectrum = p->energy = nullptr;
  p->pcmBuffer = p->left = p->right = nullptr;
}

}  // namespace

// Prepares both records, each with its own port number, as stereo pairs with the left channel
// first. Later PCM parameter calls read and write only record 0.
void omx_cdkadec_pcm_defaults(omx_cdkadec_component_Private* p) {
  for (OMX_U32 i = 0; i < 2; ++i) {
    OMX_AUDIO_PARAM_PCMMODETYPE& r = p->pcmParam[i];
    base_audio_pcm_defaults(&r, i);
    r.eChannelMapping[0] = OMX_AUDIO_ChannelLF;
    r.eChannelMapping[1] = OMX_AUDIO_ChannelRF;
  }
}

// The name is judged before anything is allocated, so a null or unknown name costs nothing. After
// that come the base filter with its two ports, the port settings, the semaphore, the handlers and
// the work buffers.
OMX_ERRORTYPE omx_cdkadec_component_Constructor(OMX_COMPONENTTYPE* c, const char* name) {
  uint32_t role;
  if (name && std::strcmp(name, kName) == 0)
    role = ADEC_ROLE_PCM_DEC;
  else if (name && std::strcmp(name, kNameNoRole) == 0)
    role = 0;
  else
    return OMX_ErrorInvalidComponentName;
  OMX_ERRORTYPE err;
  auto* p = omx_base_filter_two_port_create<omx_cdkadec_component_Private>(c, name, OMX_PORTDOMAIN_AUDIO, base_audio_port_Constructor, omx_cdkadec_component_Destructor, &err);
  if (p == nullptr) return err;
  // Input and output are set up alike, since both carry PCM; only port 0 is also given a MIME
  // type.
  for (OMX_U32 i = 0; i < 2; ++i) {
    auto* port = static_cast<base_audio_port_Record*>(p->ports[i]);
    port->portDef.nBufferSize = ADEC_PORT_BUFFER_SIZE;
    port->portDef.format.audio.eEncoding = OMX_AUDIO_CodingPCM;
    port->portFormat.eEncoding = OMX_AUDIO_CodingPCM;
    port->nGatherWake = ADEC_GATHER;
  }
  std::snprintf(p->ports[0]->portDef.format.audio.cMIMEType, 128, "%s", "audio/pcm");
  omx_cdkadec_pcm_defaults(p);
  p->role = role;

  p->sem = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  if (!p->sem || tsem_init(p->sem, 0) != 0) return OMX_ErrorInsufficientResources;
  // The handlers are installed after the base filter has been created, so they replace whatever it
  // put there. They hand what they do not handle back to the base functions.
  p->BufferMgmtCallback = omx_cdkadec_component_BufferMgmtCallback;
  p->MessageHandler = message_handler;
  c->GetParameter = get_parameter;
  c->SetParameter = set_parameter;
  c->GetConfig = get_config;
  c->SetConfig = set_config;
  c->GetExtensionIndex = get_extension_index;

  p->spectrum = static_cast<uint32_t*>(SOC_calloc(32, sizeof(uint32_t)));
  p->energy = static_cast<uint32_t*>(SOC_calloc(2, sizeof(uint32_t)));
  p->pcmBuffer = static_cast<int16_t*>(SOC_calloc(1, ADEC_PCM_SIZE));
  p->left = static_cast<int16_t*>(SOC_calloc(1, ADEC_CHANNEL_SIZE));
  p->right = static_cast<int16_t*>(SOC_calloc(1, ADEC_CHANNEL_SIZE));
  // One test covers all five allocations, so none of the buffers may be used before this line.
  if (!p->spectrum || !p->energy || !p->pcmBuffer || !p->left || !p->right) return OMX_ErrorInsufficientResources;
  p->needInput = 1;
  adec_performance = {};
  return OMX_ErrorNone;
}

// Also works when the component never reached Idle or has already returned to Loaded, as the codec
// is guarded by its flag and the semaphore by its pointer. The base destructor has to come last,
// because p is used until then.
OMX_ERRORTYPE omx_cdkadec_component_Destructor(OMX_COMPONENTTYPE* c) {
  omx_cdkadec_component_Private* p = priv_of(c);
  if (p->sem) {
    tsem_deinit(p->sem);
    SOC_free(p->sem);
    p->sem = nullptr;
  }
  omx_base_component_ports_destroy(p);
  free_buffers(p);
  // Destroyed without going back to Loaded: the holding buffer and the codec go too.
  free_hold(p);
  if (p->codecOpen) omx_cdkadec_component_LibDeinit(p);
  p->codecOpen = 0;
  return omx_base_filter_Destructor(c);
}

OMX_ERRORTYPE omx_cdkadec_component_Deinit(OMX_COMPONENTTYPE* c) { return omx_cdkadec_component_Destructor(c); }

OMX_ERRORTYPE omx_cdkadec_component_Init(OMX_COMPONENTTYPE* c) { return omx_cdkadec_component_Constructor(c, kName); }
