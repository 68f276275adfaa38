// The reader-decoder: construction, parameters and configurations, Initialize and the
// message handler. The demuxer's record and entries do the reading part.
#include "omx_cdkareaddec_component.h"

#include <cstring>
#include <mutex>

#include "cdk/cdk_detect.h"
#include "components/omx_cdkadec_component.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_measure.h"
#include "sys/soc_mem.h"

// Builds a source component on top of the audio demuxer's record and replaces its entry points
// with local ones, which answer the PCM, measurement, scan and playback-mode indexes and pass the
// rest to the demuxer's functions. Construction sets up buffers and defaults; the move from Loaded
// to Idle opens the container and resets the decode state, and the move back closes the decoder.
// Settings arrive through SetConfig and SetParameter and are left in the private record, mostly as
// atomics. Measures travel the other way: they are published into a locked record that GetConfig
// copies out.
static_assert(sizeof(OMX_AUDIO_PARAM_PCMMODETYPE) == 104);
// Callers hand these structures over as untyped pointers that are cast here, so both sides must
// agree on the layout; a changed field stops the build instead of shifting what is read.
static_assert(sizeof(OMX_VENDOR_AUDIOINFOTYPE) == 156);

// The lock covers both arrays: omx_cdkareaddec_publish_measures writes under it and get_config
// copies under it, so a reader never sees a half-updated set.
struct omx_cdkareaddec_measures {
  std::mutex lock;
  OMX_U32 spectrum[32] = {};  // 16 left bands, then 16 right
  OMX_U32 energy[2] = {};
};

// One record for the whole process, not one per component: starting a measurement on one instance
// clears the totals of the others too.
omx_cdkadmx_timing reader_adec_performance;

namespace {

// The record keeps a pointer to this count for the component's life, so it needs static storage.
std::atomic<int> g_noReadDecInstance{0};
constexpr const char* kName = "OMX.soc.demuxer.cdk_audio";
constexpr int32_t kScanStepMs = 50;

const OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.soc.index.config.dec.powerspectrum", OMX_IndexVendorConfigPowerSpectrum},
    {"OMX.soc.index.config.dec.energyvolume", OMX_IndexVendorConfigEnergyVolume},
};

constexpr auto priv_of = omx_component_private<omx_cdkareaddec_component_Private>;

const OMX_VENDOR_AUDIOINFOTYPE* audio_info(OMX_PTR p) { return static_cast<const OMX_VENDOR_AUDIOINFOTYPE*>(p); }

// The first two channels are mapped left then right after the base defaults are filled in,
// matching the interleaved stereo output.
void pcm_defaults(OMX_AUDIO_PARAM_PCMMODETYPE* r, OMX_U32 port) {
  base_audio_pcm_defaults(r, port);
  r->eChannelMapping[0] = OMX_AUDIO_ChannelLF;
  r->eChannelMapping[1] = OMX_AUDIO_ChannelRF;
}

OMX_ERRORTYPE get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  if (OMX_U32(index) != OMX_IndexParamAudioPcm) return omx_cdkadmx_component_GetParameter(c, index, param);
  auto* pcm = static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(param);
  OMX_ERRORTYPE err = checkHeader(pcm, sizeof *pcm);
  if (err != OMX_ErrorNone) return err;
  // Ports 0 and 1 are both accepted. The copy below overwrites the caller's whole structure, its
  // port index included.
  if (pcm->nPortIndex > 1) return OMX_ErrorBadPortIndex;
  *pcm = priv_of(c)->pcm;  // port index 1 answers it too: the engine reconfigures from it
  return OMX_ErrorNone;
}

OMX_ERRORTYPE set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  switch (OMX_U32(index)) {
    case OMX_IndexVendorParamErrorDetect:
      priv_of(c)->errorDetect = int32_t(audio_info(param)->nErrorDetect);
      return OMX_ErrorNone;
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_set(c, param, {0, 0}, "omx_cdkareaddec_component_SetParameter");
    default:
      return omx_cdkadmx_component_SetParameter(c, index, param);
  }
}

OMX_ERRORTYPE get_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR config) {
  omx_cdkareaddec_component_Private* p = priv_of(c);
  // Null is tested inside the cases, so a null pointer with an index not handled here is left to
  // the demuxer's function to judge.
  switch (OMX_U32(index)) {
    case OMX_IndexVendorConfigPowerSpectrum: {
      if (config == nullptr) return OMX_ErrorBadParameter;
      std::lock_guard<std::mutex> guard(p->measures->lock);
      memcpy(static_cast<OMX_VENDOR_POWERSPECTRUMTYPE*>(config)->nBand, p->measures->spectrum,
             sizeof p->measures->spectrum);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigEnergyVolume: {
      if (config == nullptr) return OMX_ErrorBadParameter;
      auto* e = static_cast<OMX_VENDOR_ENERGYVOLUMETYPE*>(config);
      std::lock_guard<std::mutex> guard(p->measures->lock);
      e->nLeft = p->measures->energy[0];
      e->nRight = p->measures->energy[1];
      return OMX_ErrorNone;
    }
    case OMX_IndexConfigTimeCurrentMediaTime:
      if (config == nullptr) return OMX_ErrorBadParameter;
      // The time is an atomic, so it needs no lock; set_config can overwrite it through the same
      // index.
      static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config)->nTimestamp = p->currentTimeMs.load();
      return OMX_ErrorNone;
    default:
      return omx_cdkadmx_component_GetConfig(c, index, config);
  }
}

OMX_ERRORTYPE set_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR config) {
  omx_cdkareaddec_component_Private* p = priv_of(c);
  const OMX_U32 i = OMX_U32(index);
  // This list and the switch below must change together. An index added here without its own case
  // would fall into the default branch and be stored as extraMode.
  const bool ours = i == OMX_IndexVendorConfigSpdifMode || i == OMX_IndexVendorConfigScan ||
                    i == OMX_IndexConfigTimeCurrentMediaTime || i == OMX_IndexVendorConfigMultiLanguage ||
                    i == OMX_IndexVendorMeasureStart || i == OMX_IndexVendorConfigExtraMode;
  if (!ours) return omx_cdkadmx_component_SetConfig(c, index, config);
  if (config == nullptr) return OMX_ErrorBadParameter;
  const OMX_VENDOR_AUDIOINFOTYPE* a = audio_info(config);
  switch (i) {
    case OMX_IndexVendorConfigSpdifMode:
      p->spdifMode = int32_t(a->nSpdifMode);
      soc_log_info("omx_cdkareaddec_component_Private->spdif_mode %d\n", int(p->spdifMode));
      break;
    case OMX_IndexVendorConfigScan:
      // The three words become count, counter and count mode. With count 4 and mode 1,
      // omx_cdkadmx_scan_passes drops frames while the counter runs 4, 3, 2, then passes one and
      // starts again at 4. In another mode, a counter of 4 steps back 4 * 50 = 200 ms, provided
      // the frame's time is above 200.
      omx_cdkadmx_set_scan(p, {int32_t(a->nReserved0), int32_t(a->nChannels), int32_t(a->nBitPerSample), kScanStepMs});
      break;
    case OMX_IndexConfigTimeCurrentMediaTime:
      p->currentTimeMs = static_cast<const OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config)->nTimestamp;
      break;
    case OMX_IndexVendorConfigMultiLanguage:
      p->multiLanguage = int32_t(a->nMultiLanguage);
      soc_log_info("multi_language_mode %d\n", int(p->multiLanguage));
      break;
    case OMX_IndexVendorMeasureStart:
      SOC_fStartMeasure();
      // The totals are zeroed before measureTime is raised, so the reads timed from then on start
      // from zero.
      admx_performance = {};
      reader_adec_performance = {};
      p->measureLog = 1;
      p->measureTime = 1;
      soc_log_debug("cdkdmx -> filename : %s\n", p->fileName);
      break;
    default:  // OMX_IndexVendorConfigExtraMode
      p->extraMode = int32_t(a->nExtraMode);
      soc_log_info("extramode %d\n", int(p->extraMode));
      break;
  }
  return OMX_ErrorNone;
}

OMX_ERRORTYPE get_extension(OMX_HANDLETYPE c, OMX_STRING name, OMX_INDEXTYPE* index) {
  // Local names are looked up first; a name missing from the table goes on to the demuxer's
  // lookup.
  if (omx_vendor_extension_index(conExtensions, name, index) == OMX_ErrorNone) return OMX_ErrorNone;
  return omx_cdkadmx_component_GetExtensionIndex(c, name, index);
}

// Runs the work tied to a state change before the base handler sees the message. It calls the base
// handler directly, so opening the file depends on the Initialize call made here.
OMX_ERRORTYPE message_handler(OMX_COMPONENTTYPE* c, omx_command_message* m) {
  omx_cdkareaddec_component_Private* p = priv_of(c);
  if (m->type == OMX_CommandStateSet && p->state == OMX_StateLoaded && m->param == OMX_StateIdle) {
    OMX_ERRORTYPE err = omx_cdkareaddec_component_Initialize(c);
    if (err != OMX_ErrorNone) {
      soc_log_error("In %s  ts parser Init Failed Error=%x\n", "omx_cdkareaddec_component_MessageHandler",
                    unsigned(err));
      // Returning here keeps the message from the base handler, so a file that failed to open does
      // not get its change to Idle processed.
      return err;
    }
  }
  if (m->type == OMX_CommandStateSet && p->state == OMX_StateIdle && m->param == OMX_StateLoaded)
    omx_cdkareaddec_component_LibDeinit(p);
  return omx_base_component_MessageHandler(c, m);
}

// The average is a whole number of microseconds, cut off: 1000 over 3 calls prints 333. With no
// calls it prints 0, which avoids a division by zero.
void print_timing(const char* name, const omx_cdkadmx_timing& t) {
  soc_log_debug("%s.average_time %d\n", name, t.count ? int(t.total_time / t.count) : 0);
  soc_log_debug("%s.max_time %11d\n", name, int(t.max_time));
  soc_log_debug("%s.total_decoding_time_cnt %d\n", name, int(t.count));
}

}  // namespace

// Either pointer may be null, and that measure then keeps its last values. Otherwise spectrum must
// hold 32 values and energy 2, since the full arrays are copied.
void omx_cdkareaddec_publish_measures(omx_cdkareaddec_component_Private* p, const uint32_t* spectrum,
                                      const uint32_t* energy) {
  std::lock_guard<std::mutex> guard(p->measures->lock);
  if (spectrum) memcpy(p->measures->spectrum, spectrum, sizeof p->measures->spectrum);
  if (energy) memcpy(p->measures->energy, energy, sizeof p->measures->energy);
}

OMX_ERRORTYPE omx_cdkareaddec_component_Initialize(OMX_COMPONENTTYPE* c) {
  omx_cdkareaddec_component_Private* p = priv_of(c);
  OMX_ERRORTYPE err = omx_cdkadmx_open(c, false, "omx_cdkareaddec_component_Initialize");
  if (err != OMX_ErrorNone) return err;
  // Reached after a successful open. These values belong to one run: a frameLeft or draining kept
  // from the previous file would make the buffer step carry on with a frame that is gone.
  p->started = 0;
  p->stopped = 0;
  p->failures = 0;
  p->frameLeft = 0;
  p->draining = 0;
  p->formatAnnounced = 0;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_cdkareaddec_component_Init(OMX_COMPONENTTYPE* c) {
  return omx_cdkareaddec_component_Constructor(c, kName);
}

OMX_ERRORTYPE omx_cdkareaddec_component_Constructor(OMX_COMPONENTTYPE* c, const char* name) {
  // The record is allocated here with the derived type, because the shared construction works on
  // whatever record the component already has.
  auto* p = omx_base_component_private_alloc<omx_cdkareaddec_component_Private>(c);
  if (p == nullptr) return OMX_ErrorInsufficientResources;
  OMX_ERRORTYPE err = omx_cdkadmx_construct(c, name, g_noReadDecInstance);
  // Set before the error is tested, so that tearing down a failed construction through this
  // pointer also runs the reader-decoder's cleanup.
  p->Destructor = omx_cdkareaddec_component_Destructor;
  if (err != OMX_ErrorNone) return err;
  p->BufferMgmtCallback = omx_cdkareaddec_component_BufferMgmtCallback;
  p->MessageHandler = message_handler;
  // Assigned after the shared construction, so these entries are the ones that stay in place.
  c->GetParameter = get_parameter;
  c->SetParameter = set_parameter;
  c->GetConfig = get_config;
  c->SetConfig = set_config;
  c->GetExtensionIndex = get_extension;
  // The port delivers PCM: its coding is PCM until Initialize writes the file's.
  auto* port = static_cast<base_audio_port_Record*>(p->ports[0]);
  port->portDef.format.audio.eEncoding = OMX_AUDIO_CodingPCM;
  port->portFormat.eEncoding = OMX_AUDIO_CodingPCM;
  pcm_defaults(&p->pcm, 0);
  pcm_defaults(&p->announced, 1);
  p->measures = new (std::nothrow) omx_cdkareaddec_measures;
  p->sem = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  p->pcmBuffer = static_cast<int16_t*>(SOC_calloc(1, CDKAREADDEC_PCM_BUFFER));
  p->left = static_cast<int16_t*>(SOC_calloc(1, CDKAREADDEC_CHANNEL_BUFFER));
  p->right = static_cast<int16_t*>(SOC_calloc(1, CDKAREADDEC_CHANNEL_BUFFER));
  // All the allocations are tested at once. Nothing is released here; whatever succeeded stays in
  // the record for the Destructor.
  if (!p->measures || !p->sem || !p->pcmBuffer || !p->left || !p->right) return OMX_ErrorInsufficientResources;
  if (tsem_init(p->sem, 0) != 0) {
    SOC_free(p->sem);
    // The Destructor takes a non-null sem as an initialised one, so the pointer is cleared to keep
    // tsem_deinit off a semaphore that never came up.
    p->sem = nullptr;
    return OMX_ErrorInsufficientResources;
  }
  return OMX_ErrorNone;
}

// Goes from the outside in: measurement is stopped and printed, the decoder is closed while its
// buffers still exist, then the buffers and measures go. The demuxer's destructor comes last
// because the steps before it still use the shared record.
OMX_ERRORTYPE omx_cdkareaddec_component_Destructor(OMX_COMPONENTTYPE* c) {
  omx_cdkareaddec_component_Private* p = priv_of(c);
  if (p->measureLog) {
    SOC_fStopMeasure();
    SOC_fWriteToLog();
    p->measureLog = 0;
  }
  if (p->measureTime) {
    print_timing("reader_adec_performance", reader_adec_performance);
    print_timing("reader_admx_performance", admx_performance);
    p->measureTime = 0;
  }
  omx_cdkareaddec_component_LibDeinit(p);
  if (p->sem) {
    tsem_deinit(p->sem);
    SOC_free(p->sem);
    p->sem = nullptr;
  }
  SOC_free(p->pcmBuffer);
  SOC_free(p->left);
  SOC_free(p->right);
  p->pcmBuffer = p->left = p->right = nullptr;
  delete p->measures;
  p->measures = nullptr;
  return omx_cdkadmx_component_Destructor(c);
}

// This is the full destruction, not just closing the decoder; omx_cdkareaddec_component_LibDeinit
// does that alone.
OMX_ERRORTYPE omx_cdkareaddec_component_Deinit(OMX_COMPONENTTYPE* c) { return omx_cdkareaddec_component_Destructor(c); }
