// The audio demuxer: construction, parameters and configurations, and Initialize.
#include "omx_cdkadmx_component.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "cdk/cdk_audio.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdk_service.h"
#include "components/omx_component_instance.h"
#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "omx_audio_coding.h"
#include "soc_log.h"
#include "sys/soc_measure.h"
#include "sys/soc_mem.h"

static_assert(sizeof(OMX_TIME_CONFIG_TIMESTAMPTYPE) == 24);
// GetParameter and SetParameter copy this struct whole through an untyped pointer, so both sides
// must agree on its 400 bytes.
static_assert(sizeof(cdmx_info_t) == 400);

// Holds what SetConfig hands over to the code that calls omx_cdkadmx_take_settings. Every access
// after construction goes through the lock. There is room for one seek only: a second one set
// before the first is taken replaces it.
struct omx_cdkadmx_shared {
  std::mutex lock;
  bool seekPending = false;
  OMX_TIME_CONFIG_TIMESTAMPTYPE position{};
  omx_cdkadmx_scan scan;
};

namespace {

// Counts the live demuxers: omx_cdkadmx_construct claims a place and the destructor gives it back.
std::atomic<int> g_noAdmxInstance{0};
constexpr const char* kName = "OMX.soc.demuxer.cdk_audio";
constexpr char kNoFileName[] = "still no filename";
constexpr int32_t kCodingMp3 = 22;
constexpr int32_t kAacDoubleBelow = 32000;
constexpr omx_component_ports conPort = {0, 1};

const OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.soc.index.param.parser.inputfilename", OMX_IndexVendorParamInputFileName},
    {"OMX.soc.index.config.audioextradata", OMX_IndexVendorConfigAudioExtraData},
    {"OMX.soc.index.param.parser.mediainfo", OMX_IndexVendorParamParserMediaInfo},
    {"OMX.soc.index.param.dec.inputfilename", OMX_IndexVendorParamDecInputFileName},
};

constexpr auto priv_of = omx_component_private<omx_cdkadmx_component_Private>;

// Gives the scan step for a codec. A codec without an entry keeps the step already in force, so
// the result can depend on an earlier setting.
int32_t scan_step_of(int codec, int32_t current) {
  switch (codec) {
    case AUDIO_AAC: case AUDIO_MP3: case AUDIO_MP2: case AUDIO_VORBIS: return 100;
    case AUDIO_WMA: case AUDIO_FLAC: case AUDIO_APE: return 200;
    case AUDIO_WAV: return 20;
    default: return current;
  }
}

// Stores the name in a buffer that grows when needed and does not shrink: a name of 300 characters
// needs 301 bytes. Names are cut at 4096 characters.
OMX_ERRORTYPE set_file_name(omx_cdkadmx_component_Private* p, const char* name) {
  size_t len = strnlen(name, 4096);
  if (len + 1 > p->fileNameSize) {
    // The new buffer is obtained before the old one is freed, so when memory is short the previous
    // name stays valid.
    char* bigger = static_cast<char*>(SOC_calloc(1, len + 1));
    if (!bigger) return OMX_ErrorInsufficientResources;
    SOC_free(p->fileName);
    p->fileName = bigger;
    p->fileNameSize = len + 1;
  }
  memcpy(p->fileName, name, len);
  // A name cut at the limit has no zero at this place in the source, so it is written separately.
  p->fileName[len] = '\0';
  return OMX_ErrorNone;
}

void close_front(omx_cdkadmx_component_Private* p) {
  // Only a front whose CDMX_INIT succeeded may be closed. Clearing the flag afterwards lets the
  // failure paths, a reopen and the destructor all call this without closing twice.
  if (p->front && p->frontOpen) p->front(CDMX_CLOSE, 0, nullptr, nullptr);
  p->frontOpen = false;
}

// Rate, channels and sample size feed sizes and divisions downstream.
bool stream_values_sane(const cdmx_info_t& i) {
  // Zero is refused for the rate and the channels but accepted for the sample size.
  return i.sample_rate > 0 && i.sample_rate <= 384000 && i.channels > 0 && i.channels <= 8 &&
         i.bits_per_sample >= 0 && i.bits_per_sample <= 32;
}

void print_timing() {
  const omx_cdkadmx_timing& t = admx_performance;
  soc_log_debug("admx_performance.max_time %11d\n", int(t.max_time));
  // The count is still 0 when nothing was timed since the start, hence the test before the
  // division.
  soc_log_debug("admx_performance.average_time %d\n", t.count ? int(t.total_time / t.count) : 0);
  soc_log_debug("admx_performance.max_time %11d\n", int(t.max_time));
  soc_log_debug("admx_performance.total_decoding_time_cnt %d\n", int(t.count));
}

// Does the demuxer's own work for a state change before the base handler carries it out, so
// p->state is still the old state in both tests. The input is opened on the way from Loaded to
// Idle, and the measurement is finished on the way back.
OMX_ERRORTYPE message_handler(OMX_COMPONENTTYPE* c, omx_command_message* m) {
  omx_cdkadmx_component_Private* p = priv_of(c);
  if (m->type == OMX_CommandStateSet && p->state == OMX_StateLoaded && m->param == OMX_StateIdle) {
    OMX_ERRORTYPE err = omx_cdkadmx_component_Initialize(c);
    if (err != OMX_ErrorNone) {
      soc_log_error("In %s  ts parser Init Failed Error=%x\n", "omx_cdkadmx_component_MessageHandler", unsigned(err));
      return err;  // no completion: the engine's wait for Idle runs out
    }
  }
  if (m->type == OMX_CommandStateSet && p->state == OMX_StateIdle && m->param == OMX_StateLoaded) {
    if (p->measureTime) print_timing();
    // measureLog is cleared so that one start writes one log. measureTime stays set, so the timing
    // is printed again at later returns to Loaded.
    if (p->measureLog) {
      SOC_fStopMeasure();
      SOC_fWriteToLog();
      p->measureLog = 0;
    }
  }
  return omx_base_component_MessageHandler(c, m);
}

}  // namespace

omx_cdkadmx_timing admx_performance;

OMX_ERRORTYPE omx_cdkadmx_component_GetParameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  omx_cdkadmx_component_Private* p = priv_of(c);
  switch (OMX_U32(index)) {
    case OMX_IndexVendorParamCDKDMXInfo:
      memcpy(param, &p->info, sizeof p->info);
      soc_log_info("Ademux OMX_IndexVendorParamCDKDMXInfo ");
      return OMX_ErrorNone;
    case OMX_IndexVendorParamContainerType:
      static_cast<OMX_VENDOR_AUDIOINFOTYPE*>(param)->nContainerType = OMX_U32(p->container);
      return OMX_ErrorNone;
    case OMX_IndexVendorParamParserMediaInfo: {
      auto* a = static_cast<OMX_VENDOR_AUDIOINFOTYPE*>(param);
      a->nChannels = OMX_U32(p->info.channels);
      a->nBitPerSample = OMX_U32(p->info.bits_per_sample);
      // For AAC opened with the doubling, this is the doubled rate: a 22050 Hz stream reads as
      // 44100.
      a->nSamplingRate = OMX_U32(p->info.sample_rate);
      a->nDuration = OMX_U32(p->info.duration_ms);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorParamInputFileName:
      memcpy(param, kNoFileName, sizeof kNoFileName);
      return OMX_ErrorNone;
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_get(c, param, {0, 0}, omx_component_header::check);
    case OMX_IndexParamAudioInit:
      return omx_component_layout_get(c, param, OMX_PORTDOMAIN_AUDIO, omx_component_header::check);
    default:
      return omx_base_component_GetParameter(c, index, param);
  }
}

OMX_ERRORTYPE omx_cdkadmx_component_SetParameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  omx_cdkadmx_component_Private* p = priv_of(c);
  switch (OMX_U32(index)) {
    case OMX_IndexVendorParamDecInputFileName:
    case OMX_IndexVendorParamInputFileName:
      // The name is only stored here. It takes effect at the next change from Loaded to Idle, when
      // omx_cdkadmx_open reads it.
      return set_file_name(p, static_cast<const char*>(param));
    case OMX_IndexVendorParamCDKDMXInfo:
      // The values set here last until the next open, where CDMX_GET_INFO is given the same struct
      // to fill.
      memcpy(&p->info, param, sizeof p->info);
      return OMX_ErrorNone;
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_set(c, param, {0, 0}, "omx_cdkadmx_component_SetParameter");
    default:
      return omx_base_component_SetParameter(c, index, param);
  }
}

OMX_ERRORTYPE omx_cdkadmx_component_GetConfig(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR config) {
  if (OMX_U32(index) != OMX_IndexVendorConfigAudioExtraData) return omx_base_component_GetConfig(c, index, config);
  if (config == nullptr) return OMX_ErrorBadParameter;
  // The reply is three 32-bit words, so the caller's memory must hold 12 bytes.
  OMX_U32 words[3] = {0, 1024, 0};
  memcpy(config, words, sizeof words);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_cdkadmx_component_SetConfig(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR config) {
  omx_cdkadmx_component_Private* p = priv_of(c);
  switch (OMX_U32(index)) {
    case OMX_IndexConfigTimePosition: {
      if (config == nullptr) return OMX_ErrorBadParameter;
      auto* t = static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config);
      OMX_U32 ports = p->portTypes[OMX_PORTDOMAIN_AUDIO].nPorts;
      if (t->nPortIndex >= ports) {
        soc_log_info("Bad Port index %i when the component has %i ports\n", int(t->nPortIndex), int(ports));
        return OMX_ErrorBadPortIndex;
      }
      OMX_ERRORTYPE err = checkHeader(t, sizeof *t);
      if (err != OMX_ErrorNone) return err;
      // With one port the range check above already leaves only index 0; this test keeps seeks on
      // port 0 should the count ever grow.
      if (t->nPortIndex != 0) return OMX_ErrorBadPortIndex;
      // The lock is taken after all the checks, so a refused request leaves a waiting seek as it
      // was. Position and flag change under the same lock, so the taker cannot see the flag with
      // an old position.
      std::lock_guard<std::mutex> guard(p->shared->lock);
      p->shared->position = *t;
      p->shared->seekPending = true;
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigScan: {
      if (config == nullptr) return OMX_ErrorBadParameter;
      const auto* a = static_cast<const OMX_VENDOR_AUDIOINFOTYPE*>(config);
      std::lock_guard<std::mutex> guard(p->shared->lock);
      omx_cdkadmx_scan& s = p->shared->scan;
      // kitCodec is set by omx_cdkadmx_open, so the step matches the stream only when the scan is
      // set after the open.
      s.stepMs = scan_step_of(p->kitCodec, s.stepMs);
      // The audio info struct only serves as a carrier here: its reserved, channel and bit fields
      // bring the count, the counter and the count mode.
      s.count = int32_t(a->nReserved0);
      s.counter = int32_t(a->nChannels);
      s.countMode = int32_t(a->nBitPerSample);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorMeasureStart:
      SOC_fStartMeasure();
      // The totals start again from zero, so the averages printed at the return to Loaded cover
      // only the time since this start.
      admx_performance = {};
      p->measureLog = 1;
      p->measureTime = 1;
      soc_log_debug("OMX_IndexVendorMeasureStart\n");
      return OMX_ErrorNone;
    default:
      return omx_base_component_SetConfig(c, index, config);
  }
}

OMX_ERRORTYPE omx_cdkadmx_component_GetExtensionIndex(OMX_HANDLETYPE, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(conExtensions, name, index);
}

// Reads the settings and clears the seek flag under one lock, so each accepted seek is handed out
// once and one that arrives just afterwards waits for the next call. The scan values are copied
// and stay in force. The timestamp is narrowed to 32 bits.
omx_cdkadmx_take omx_cdkadmx_take_settings(omx_cdkadmx_component_Private* p) {
  std::lock_guard<std::mutex> guard(p->shared->lock);
  omx_cdkadmx_take t{p->shared->seekPending, int32_t(p->shared->position.nTimestamp), p->shared->scan};
  p->shared->seekPending = false;
  return t;
}

// Changes the counter alone, so a count or mode that SetConfig has just written is kept.
void omx_cdkadmx_set_counter(omx_cdkadmx_component_Private* p, int32_t counter) {
  std::lock_guard<std::mutex> guard(p->shared->lock);
  p->shared->scan.counter = counter;
}

// Replaces all the scan fields together, including any that SetConfig wrote after the caller took
// its copy. When only the counter moves, omx_cdkadmx_set_counter is the call to use.
void omx_cdkadmx_set_scan(omx_cdkadmx_component_Private* p, const omx_cdkadmx_scan& scan) {
  std::lock_guard<std::mutex> guard(p->shared->lock);
  p->shared->scan = scan;
}

OMX_ERRORTYPE omx_cdkadmx_component_Initialize(OMX_COMPONENTTYPE* c) {
  return omx_cdkadmx_open(c, true, "omx_cdkadmx_component_Initialize");
}

// Opens the stored file name in steps: find the container and its front, initialise it, read the
// info, choose the ASF stream, then map the codec to a coding and announce it. Any failure after
// the front was opened closes it again. The function argument only names the caller in messages.
OMX_ERRORTYPE omx_cdkadmx_open(OMX_COMPONENTTYPE* c, bool doubleAacRate, const char* function) {
  omx_cdkadmx_component_Private* p = priv_of(c);
  // A component can go from Loaded to Idle more than once, so a front left from an earlier open is
  // closed before p->front is replaced.
  close_front(p);
  p->container = get_input_container_type(p->fileName);
  // Container 0 means the type was not recognised; the front is then null, and both cases end in
  // the same error.
  p->front = p->container ? SOC_CDK_GetDMXFunc(p->container) : nullptr;
  if (!p->front) {
    soc_log_info("%s %d Not Support this Container Type\n", function, 831);
    return OMX_ErrorNotImplemented;
  }
  p->table = cdk_device_service_table();
  int r = p->front(CDMX_INIT, 0, p->fileName, &p->table);
  if (r >= 0) {
    // Set before the info is asked for, so that a failing CDMX_GET_INFO still gets its front
    // closed below.
    p->frontOpen = true;
    r = p->front(CDMX_GET_INFO, 0, nullptr, &p->info);
  }
  if (r < 0) {
    soc_log_error("[OMXIL Client] [Err:%4d] demuxer init\n", r);
    close_front(p);
    // The kit's own negative number is passed on as the error, so callers may see values that are
    // not among the OpenMAX IL codes.
    return OMX_ERRORTYPE(r);
  }
  if (p->container == CONTAINER_TYPE_ASF) {
    // An ASF file can carry several streams, so the audio one is picked by the id the info gave.
    // The call gets p->info again, so the checks below use the values as they stand after the
    // selection.
    p->selection = {CDMX_SEL_AUDIO, 0, uint32_t(p->info.asf_audio_id), 0, 0};
    r = p->front(CDMX_SEL_STREAM, 0, &p->selection, &p->info);
    if (r < 0) {
      soc_log_error("[OMX_CDKDMX] [Err:%4d] demuxer select stream\n", r);
      close_front(p);
      return OMX_ERRORTYPE(r);
    }
  }
  p->kitCodec = get_audio_codec_type(uint32_t(p->info.audio_tag));
  int32_t coding = omx_audio_coding_of_kit_codec(p->kitCodec);
  // A codec without a coding, such as BSAC, maps to -1 and ends here, as does a stream with a zero
  // rate or channel count. The client gets an error event as well as the return value.
  if (coding < 0 || !stream_values_sane(p->info)) {
    omx_base_component_report(p, OMX_EventError, 8, 0, nullptr);
    fprintf(stderr, "Trouble in %s No Audio Coding Type Selected (only MP3 and AAC codecs supported)\n",
            function);
    close_front(p);
    return OMX_ErrorBadParameter;
  }
  // AAC below 32000 Hz is announced at twice its rate (the decoder's implicit SBR output); the
  // engine designs the equaliser for that rate.
  if (doubleAacRate && p->kitCodec == AUDIO_AAC && p->info.sample_rate < kAacDoubleBelow) p->info.sample_rate *= 2;
  auto* port = static_cast<base_audio_port_Record*>(p->ports[0]);
  // The coding is kept in both the port definition and the port format, which clients can query
  // separately, so the two must change together.
  port->portDef.format.audio.eEncoding = OMX_AUDIO_CODINGTYPE(coding);
  port->portFormat.eEncoding = OMX_AUDIO_CODINGTYPE(coding);
  p->audioCoding = coding;
  // Frames are read into the buffer the constructor allocated, so the request must not outlive it.
  p->request = {p->frameBuffer, CDKADMX_FRAME_BUFFER, CDMX_TYPE_AUDIO, {0, 0}};
  // Both end marks are cleared so that another file opened on the same component can report its
  // own end.
  p->eosSent = 0;
  p->scanEndSent = false;
  // Sent after the port fields are set, so a client that reads the format on this event finds the
  // new coding.
  omx_base_component_report(p, OMX_EventPortFormatDetected, OMX_IndexParamAudioPortFormat, 0, nullptr);
  soc_log_info("codec_id %d\n", int(coding));
  p->initialised = 1;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_cdkadmx_component_Init(OMX_COMPONENTTYPE* c) { return omx_cdkadmx_component_Constructor(c, kName); }

OMX_ERRORTYPE omx_cdkadmx_component_Constructor(OMX_COMPONENTTYPE* c, const char* name) {
  if (omx_base_component_private_alloc<omx_cdkadmx_component_Private>(c) == nullptr)
    return OMX_ErrorInsufficientResources;
  // The private struct must exist before this call. The counter is passed in, so the shared
  // construction does not depend on which component's instances are counted.
  return omx_cdkadmx_construct(c, name, g_noAdmxInstance);
}

OMX_ERRORTYPE omx_cdkadmx_construct(OMX_COMPONENTTYPE* c, const char* name, std::atomic<int>& instances) {
  omx_cdkadmx_component_Private* p = priv_of(c);
  OMX_ERRORTYPE err = omx_base_source_Constructor(c, name);
  // Set before the error is looked at, so that a construction that failed at any later point is
  // still cleaned up by this destructor, which therefore has to cope with parts that were not
  // made.
  p->Destructor = omx_cdkadmx_component_Destructor;
  if (err != OMX_ErrorNone) return err;
  p->portTypes[OMX_PORTDOMAIN_AUDIO].nPorts = 1;
  p->portTypes[OMX_PORTDOMAIN_AUDIO].nStartPortNumber = 0;
  constexpr base_port_Kind kinds[] = {{base_audio_port_Constructor, OMX_FALSE}};
  if (omx_base_component_ports_create(c, kinds, 1) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  auto* port = static_cast<base_audio_port_Record*>(p->ports[0]);
  port->portDef.nBufferSize = CDKADMX_PORT_BUFFER;
  // MP3 is only the starting value; omx_cdkadmx_open puts in the coding of the actual file.
  port->portDef.format.audio.eEncoding = OMX_AUDIO_CODINGTYPE(kCodingMp3);
  port->portFormat.eEncoding = OMX_AUDIO_CODINGTYPE(kCodingMp3);
  p->audioCoding = kCodingMp3;
  p->BufferMgmtCallback = omx_cdkadmx_component_BufferMgmtCallback;
  // The component's own handlers are put in after the base constructor has run, and they pass what
  // they do not handle on to the base versions.
  p->MessageHandler = message_handler;
  c->GetParameter = omx_cdkadmx_component_GetParameter;
  c->SetParameter = omx_cdkadmx_component_SetParameter;
  c->GetConfig = omx_cdkadmx_component_GetConfig;
  c->SetConfig = omx_cdkadmx_component_SetConfig;
  c->GetExtensionIndex = omx_cdkadmx_component_GetExtensionIndex;
  // When no place is free, p->instances is still unset, so the destructor will not give back a
  // place that was not taken.
  if (!omx_component_instance_claim(instances)) return OMX_ErrorInsufficientResources;
  p->instances = &instances;
  p->counted = true;
  p->shared = new (std::nothrow) omx_cdkadmx_shared;
  p->fileName = static_cast<char*>(SOC_calloc(1, CDKADMX_NAME_BUFFER));
  p->fileNameSize = CDKADMX_NAME_BUFFER;
  p->frameBuffer = static_cast<uint8_t*>(SOC_calloc(1, CDKADMX_FRAME_BUFFER));
  // The three allocations are checked together; whichever succeeded are released by the
  // destructor.
  if (!p->shared || !p->fileName || !p->frameBuffer) return OMX_ErrorInsufficientResources;
  p->shared->position.nPortIndex = 0;
  setHeader(&p->shared->position, sizeof p->shared->position);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_cdkadmx_component_Destructor(OMX_COMPONENTTYPE* c) {
  omx_cdkadmx_component_Private* p = priv_of(c);
  // The front is closed first, while the file name and the frame buffer it was given still exist.
  close_front(p);
  SOC_free(p->fileName);
  SOC_free(p->frameBuffer);
  p->fileName = nullptr;
  p->frameBuffer = nullptr;
  delete p->shared;
  p->shared = nullptr;
  omx_base_component_ports_destroy(p);
  // instances is null when construction ended before the claim succeeded, and then there is
  // nothing to give back.
  if (p->instances) omx_component_instance_release(*p->instances, p->counted);
  // The base destructor comes last because the steps above still use the private struct.
  return omx_base_source_Destructor(c);
}
