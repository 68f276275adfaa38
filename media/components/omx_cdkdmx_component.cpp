// The demuxer component: construction, parameters and configurations, start and stop.
#include "components/omx_cdkdmx_component.h"

#include <cstdio>
#include <cstring>

#include "cdk/cdk_audio.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "components/omx_component_instance.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Sets up a demuxer with a video, an audio and a clock port and gets it ready to read a container.
// Parameters and configurations mostly just fill the private record; a start then reads container,
// info and selection from it, so these have to be set before the move from Idle to Executing. The
// message handler runs Initialize ahead of that move and Deinit after the return to Idle. Seeks
// are only posted here, and SetSeekParam translates a target time for the container's front end. A
// start also resets the global flags below.
int32_t FirstTimeStampFlag[2];
int32_t SyncFlag[2];
int32_t g_accurate_audio_seek_wait_flag;
std::atomic<int32_t> g_check_curr_step;
std::atomic<int32_t> g_check_prev_step;
std::atomic<int32_t> g_check_step_play;

namespace {

std::atomic<int> notsParserInstance{0};
constexpr const char* kName = "OMX.soc.demuxer.cdk";
constexpr char kNoFileName[] = "still no filename";
// 17 characters and the terminator: a caller asking for the name must offer at least 18 bytes.
static_assert(sizeof kNoFileName == 18);
constexpr size_t kFileNameSize = 1024;

constexpr OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.soc.index.param.parser.inputfilename", OMX_IndexVendorParamInputFileName},
    {"OMX.soc.index.config.videoextradata", OMX_IndexVendorConfigVideoExtraData},
    {"OMX.soc.index.config.audioextradata", OMX_IndexVendorConfigAudioExtraData},
    {"OMX.soc.index.param.parser.mediainfo", OMX_IndexVendorParamParserMediaInfo},
};

// Containers whose seek takes the time as asked, and those that seek from the last frame.
constexpr uint32_t conSeekAbsolute = 0x856;  // MKV, MP4, MPG, ASF, FLV
// Each set bit stands for a container number: 0xA8 has bits 3, 5 and 7, so container 5 gives 1 <<
// 5 = 0x20 and matches. The two masks share no bit.
constexpr uint32_t conSeekFromLast = 0xA8;   // AVI, TS, RMFF

constexpr auto priv_of = omx_component_private<omx_cdkdmx_component_Private>;
constexpr omx_component_ports conVideoPort = {CDKDMX_VIDEO_PORT, CDKDMX_VIDEO_PORT};
constexpr omx_component_ports conAudioPort = {CDKDMX_AUDIO_PORT, CDKDMX_AUDIO_PORT};

OMX_U32 first_word(OMX_PTR s) {
  OMX_U32 v;
  std::memcpy(&v, s, sizeof v);
  return v;
}

// nSize is overwritten with 1024 whatever the caller put there, and pData is null, so no extra
// data is handed out.
void extra_data(OMX_INDEXTYPE index, OMX_PTR s) {
  auto* e = static_cast<OMX_VENDOR_EXTRADATATYPE*>(s);
  e->nPortIndex = index == OMX_IndexVendorConfigVideoExtraData ? 0 : 1;
  e->nSize = 1024;
  e->pData = nullptr;
}

// The media info record has its header checked before anything is written. The other vendor
// records are filled unchecked, so the caller's buffer has to be large enough for them. Indices
// not handled here go to the base component.
OMX_ERRORTYPE get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkdmx_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  OMX_ERRORTYPE err;
  switch (OMX_U32(index)) {
    case OMX_IndexParamAudioInit:
    case OMX_IndexParamVideoInit:
      return omx_component_layout_get(c, s, index == OMX_IndexParamAudioInit ? OMX_PORTDOMAIN_AUDIO : OMX_PORTDOMAIN_VIDEO,
                                      omx_component_header::check);
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_get(c, s, conAudioPort, omx_component_header::check);
    case OMX_IndexParamVideoPortFormat:
      return omx_component_video_format_get(c, s, conVideoPort, omx_component_header::check);
    case OMX_IndexVendorParamParserMediaInfo: {
      auto* a = static_cast<OMX_VENDOR_AUDIOINFOTYPE*>(s);
      if ((err = checkHeader(s, sizeof *a)) != OMX_ErrorNone) return err;
      a->nChannels = OMX_U32(p->info.channels);
      a->nBitPerSample = OMX_U32(p->info.bits_per_sample);
      a->nSamplingRate = OMX_U32(p->info.sample_rate);
      a->nDuration = OMX_U32(p->info.duration_ms);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorParamCDKDMXInfo:
      std::memcpy(s, &p->info, sizeof p->info);
      return OMX_ErrorNone;
    case OMX_IndexVendorParamInputFileName:
      std::memcpy(s, kNoFileName, sizeof kNoFileName);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigVideoExtraData:
    case OMX_IndexVendorConfigAudioExtraData:
      extra_data(index, s);
      return OMX_ErrorNone;
    default:
      return omx_base_component_GetParameter(c, index, s);
  }
}

// The buffer only grows. The larger block is allocated before the old one is freed, so a failed
// allocation leaves the previous name in place. With the 1024 bytes from the constructor, a
// 1023-character path still fits, and one of 1500 characters gets a new block of 1501.
OMX_ERRORTYPE set_file_name(omx_cdkdmx_component_Private* p, const char* path) {
  size_t len = std::strlen(path);
  if (len + 1 > p->fileNameSize) {
    char* bigger = static_cast<char*>(SOC_calloc(1, len + 1));
    if (!bigger) return OMX_ErrorInsufficientResources;
    SOC_free(p->fileName);
    p->fileName = bigger;
    p->fileNameSize = len + 1;
  }
  std::memcpy(p->fileName, path, len + 1);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkdmx_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (OMX_U32(index)) {
    case OMX_IndexParamVideoPortFormat:
      return omx_component_video_format_set(c, s, conVideoPort, "omx_cdkdmx_component_SetParameter");
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_set(c, s, conAudioPort, "omx_cdkdmx_component_SetParameter");
    case OMX_IndexVendorParamCDKDMXInfo:
      std::memcpy(&p->info, s, sizeof p->info);
      return OMX_ErrorNone;
    case OMX_IndexVendorParamContainerType:
      p->container = int32_t(first_word(s));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigSelectStream:
      std::memcpy(&p->selection, s, sizeof p->selection);
      // Initialize acts on this mark for a TS container only; for ASF it replaces the ids with
      // those from info.
      p->selectionPending = 1;
      return OMX_ErrorNone;
    case OMX_IndexVendorParamSkipAudio:
      p->skipAudio = int32_t(static_cast<OMX_VENDOR_AUDIOINFOTYPE*>(s)->nSkipAudio);
      return OMX_ErrorNone;
    case OMX_IndexVendorParamInputFileName:
      return set_file_name(p, static_cast<const char*>(s));
    default:
      return omx_base_component_SetParameter(c, index, s);
  }
}

OMX_ERRORTYPE get_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkdmx_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (OMX_U32(index)) {
    case OMX_IndexVendorConfigVideoExtraData:
    case OMX_IndexVendorConfigAudioExtraData:
      extra_data(index, s);
      return OMX_ErrorNone;
    case OMX_IndexVendorGetDemuxerEOFState: {
      int32_t v = p->eosState;
      std::memcpy(s, &v, sizeof v);
      soc_log_info("OMX_IndexVendorGetDemuxerEOFState [%p][%d]\n", s, int(v));
      return OMX_ErrorNone;
    }
    default:
      return omx_base_component_GetConfig(c, index, s);
  }
}

OMX_ERRORTYPE set_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkdmx_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  // Read before the index is looked at, so s must point to at least four readable bytes whatever
  // the configuration is.
  int32_t v = int32_t(first_word(s));
  switch (OMX_U32(index)) {
    case OMX_IndexConfigTimePosition: {
      auto* t = static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(s);
      OMX_U32 ports = 3;
      // Ports 3 and up are refused at once, and 1 and 2 after the header check, so just port 0 can
      // post a seek.
      if (t->nPortIndex >= ports) {
        soc_log_info("Bad Port index %i when the component has %i ports\n", int(t->nPortIndex), int(ports));
        return OMX_ErrorBadPortIndex;
      }
      OMX_ERRORTYPE err = checkHeader(s, sizeof *t);
      if (err != OMX_ErrorNone) return err;
      if (t->nPortIndex != 0) return OMX_ErrorBadPortIndex;
      omx_cdkdmx_seek_post(p, t->nTimestamp);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigStepMode:
      ++g_check_curr_step;
      // Has to compare before stepMode is overwritten: going from 1 to 0 marks step play, whereas
      // 0 to 0 does not.
      if (p->stepMode && v == 0) g_check_step_play = 1;
      p->stepMode = v;
      return OMX_ErrorNone;
    case OMX_IndexVendorMeasureStart:
      cdkdmx_log_start(static_cast<const char*>(s));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigNoAudio:
      p->noAudio = s;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigSelectStream:
      std::memcpy(&p->selection, s, sizeof p->selection);
      p->selectionPending = 1;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigPlaySpeed: {
      float speed;
      std::memcpy(&speed, s, sizeof speed);
      float prev = p->speed;
      p->prevSpeed = prev;
      p->speed = speed;
      // Only a direct change from at least double speed, in either direction, to normal asks for a
      // resync: 4.0 to 1.0 does, 1.5 to 1.0 or 4.0 to 2.0 does not.
      if ((prev >= 2.0f || prev <= -2.0f) && speed == 1.0f) p->forceSync = 1;
      soc_log_info("[OMX_CDKDMX]SetConfig OMX_IndexVendorConfigPlaySpeed : prevspeed :%f playspeed:%f \n", prev, speed);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigAccurateSeek:
      p->accurateMode = v;
      soc_log_info("[OMX_CDKDMX]SetConfig SET ACCURATE MODE[%d]\n", int(v));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigStepCount:
      p->stepCount = v;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigForceAVSync:
      // The same field the speed change sets, so a 0 here withdraws a resync that is still
      // waiting.
      p->forceSync = v;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigScanFrameDone:
      p->scanFrameDone = v;
      return OMX_ErrorNone;
    default:
      return omx_base_component_SetConfig(c, index, s);
  }
}

OMX_ERRORTYPE get_extension_index(OMX_HANDLETYPE, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(conExtensions, name, index);
}

int32_t video_coding_of(int codec) {
  switch (codec) {
    case STD_H264: return OMX_VIDEO_CodingAVC;
    case STD_VC1:
    case STD_WMV78: return OMX_VIDEO_CodingWMV;
    case STD_MPEG2: return OMX_VIDEO_CodingMPEG2;
    case STD_MPEG4:
    case STD_DIV3: return OMX_VIDEO_CodingMPEG4;
    case STD_H263:
    case STD_SORENSON263: return OMX_VIDEO_CodingH263;
    case STD_RV: return OMX_VIDEO_CodingRV;
    default: return -1;
  }
}

int32_t audio_coding_of(int codec) {
  switch (codec) {
    case AUDIO_AAC: return 21;
    case AUDIO_MP3: return 22;
    case AUDIO_AMRNB:
    case AUDIO_AMRWB: return 4;
    case AUDIO_AC3: return 32;
    case AUDIO_MP2: return 27;
    case AUDIO_DTS: return 34;
    case AUDIO_QCELP: return 14;
    case AUDIO_WMA: return 26;
    case AUDIO_EVRC: return 15;
    case AUDIO_FLAC: return 28;
    case AUDIO_COOK: return 30;
    case AUDIO_G722: return 18;
    case AUDIO_G729: return 20;
    case AUDIO_APE: return 29;
    case AUDIO_WAV: return 2;
    case AUDIO_VORBIS: return 25;
    // Unlike video, an unknown audio codec does not stop the start: it gets the MP3 value, 22.
    default: return 22;
  }
}

OMX_ERRORTYPE select_streams(omx_cdkdmx_component_Private* p) {
  int r = p->front(CDMX_SEL_STREAM, 0, &p->selection, &p->info);
  if (r >= 0) return OMX_ErrorNone;
  soc_log_error("[OMX_CDKDMX] [Err:%4d] demuxer select stream\n", r);
  p->front(CDMX_CLOSE, 0, nullptr, nullptr);
  return OMX_ErrorUndefined;
}

// A failed start is reported like a failed state change; the component stays Idle.
OMX_ERRORTYPE start_failed(omx_cdkdmx_component_Private* p, OMX_ERRORTYPE err) {
  std::fprintf(stderr, "In %s  cdk dmx component Init Failed Error=%x\n", "omx_cdkdmx_component_MessageHandler",
               unsigned(err));
  // Initialize returns OMX_ErrorBadParameter only after raising its own error event, so a second
  // one is held back here.
  if (err != OMX_ErrorBadParameter) omx_base_component_report(p, OMX_EventError, err, 0, nullptr);
  return err;
}

OMX_ERRORTYPE message_handler(OMX_COMPONENTTYPE* c, omx_command_message* m) {
  omx_cdkdmx_component_Private* p = priv_of(c);
  bool to_idle = false;
  if (m->type == OMX_CommandStateSet) {
    OMX_STATETYPE now = p->state;
    if (now == OMX_StateIdle && m->param == OMX_StateExecuting) {
      // Comes before the base handler deals with the command, so that the read buffer, codecs and
      // port formats are in place by the time the component is Executing. A resume from Pause does
      // not pass here and keeps what it has.
      OMX_ERRORTYPE err = omx_cdkdmx_component_Initialize(c);
      if (err != OMX_ErrorNone) return start_failed(p, err);
    }
    to_idle = m->param == OMX_StateIdle && (now == OMX_StateExecuting || now == OMX_StatePause);
  }
  OMX_ERRORTYPE err = omx_base_component_MessageHandler(c, m);
  // Deinit frees the read buffer, so it waits until the base handler has dealt with the move to
  // Idle. Its own failure is only printed; the caller gets the base handler's result.
  if (to_idle) {
    OMX_ERRORTYPE e = omx_cdkdmx_component_Deinit(c);
    if (e != OMX_ErrorNone)
      std::fprintf(stderr, "In %s  cdk dmx component DeInit Failed Error=%x\n", "omx_cdkdmx_component_MessageHandler",
                   unsigned(e));
  }
  return err;
}

}  // namespace

// Fills p->seek to suit the container. Mode 1 takes ms as an absolute target; any other mode uses
// seconds. For an unsupported container p->seek stays untouched and -1 comes back.
int SetSeekParam(omx_cdkdmx_component_Private* p, int64_t ms, int seconds, int mode) {
  // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such container
  // numbers give 0 and match neither mask.
  uint32_t bit = p->container >= 0 && p->container < 32 ? 1u << p->container : 0;
  if (bit & conSeekAbsolute) {
    p->seek.time_ms = int32_t(mode == 1 ? ms : int64_t(seconds) * 1000);
    p->seek.mode = mode;
  } else if (bit & conSeekFromLast) {
    // Seconds count from the last frame here: -10 with a timestamp of 65000 gives 55000. The sum
    // is already absolute, so the mode becomes 1.
    p->seek.time_ms = int32_t(mode == 1 ? ms : int64_t(seconds) * 1000 + p->out.timestamp);
    p->seek.mode = 1;
  } else {
    std::fprintf(stderr, "NOT Support Container Type[%d] at %s %d \n", int(p->container), "SetSeekParam", 361);
    return -1;
  }
  return 0;
}

// Prepares one run from the container type and stream info stored earlier. The order matters:
// front end, stream selection, state reset, read buffer, codecs, and last the start signal, so any
// failure returns before the signal.
OMX_ERRORTYPE omx_cdkdmx_component_Initialize(OMX_COMPONENTTYPE* c) {
  omx_cdkdmx_component_Private* p = priv_of(c);
  p->front = SOC_CDK_GetDMXFunc(p->container);
  if (!p->front) return OMX_ErrorUndefined;
  if (p->container == CONTAINER_TYPE_ASF) {
    p->selection.video_id = uint32_t(p->info.asf_video_id);
    p->selection.audio_id = uint32_t(p->info.asf_audio_id);
    OMX_ERRORTYPE err = select_streams(p);
    if (err != OMX_ErrorNone) return err;
  } else if (p->container == CONTAINER_TYPE_TS && p->selectionPending) {
    // Cleared before the call, so a selection that fails is not tried again at the next start.
    p->selectionPending = 0;
    soc_log_info("[OMX CDKDMX TS] Select Stream~!!! ");
    OMX_ERRORTYPE err = select_streams(p);
    if (err != OMX_ErrorNone) return err;
  }
  // Wipes what the previous run left behind, end-of-stream state, handed-back times and step
  // counters included; speed, step mode and accurate mode stay as configured.
  p->firstTime = -1;
  p->lastVideoMs = p->lastAudioMs = 0;
  p->bothStarted = 0;
  cdkdmx_log_reset();
  p->eosState = 0;
  p->eosSent = 0;
  p->handedBackUs[0] = p->handedBackUs[1] = 0;
  g_check_curr_step = 0;
  g_check_prev_step = 1;
  g_check_step_play = 0;
  g_accurate_audio_seek_wait_flag = 0;
  FirstTimeStampFlag[0] = FirstTimeStampFlag[1] = 0;
  SyncFlag[0] = SyncFlag[1] = 0;
  // An earlier start that failed after allocating never reached Deinit, which runs when leaving
  // Executing or Pause; its buffer is released here.
  SOC_free(p->request.buffer);
  p->request.buffer = static_cast<uint8_t*>(SOC_calloc(1, CDKDMX_READ_BUFFER_SIZE));
  if (!p->request.buffer) return OMX_ErrorInsufficientResources;
  p->request.buffer_size = CDKDMX_READ_BUFFER_SIZE;

  p->videoCodec = get_video_codec_type(p->info.video_fourcc);
  int32_t coding = video_coding_of(p->videoCodec);
  if (coding < 0) {
    omx_base_component_report(p, OMX_EventError, OMX_ErrorFormatNotDetected, 0, nullptr);
    std::fprintf(stderr, "Trouble in %s No Video Coding Type Selected (only H264 and MPEG4 codecs supported)\n",
                 "omx_cdkdmx_component_Initialize");
    return OMX_ErrorBadParameter;
  }
  OMX_PARAM_PORTDEFINITIONTYPE& vdef = p->ports[CDKDMX_VIDEO_PORT]->portDef;
  vdef.format.video.eCompressionFormat = OMX_VIDEO_CODINGTYPE(coding);
  vdef.format.video.nFrameWidth = OMX_U32(p->info.width);
  vdef.format.video.nFrameHeight = OMX_U32(p->info.height);
  vdef.format.video.xFramerate = OMX_U32(p->info.frame_rate);
  p->videoCoding = coding;
  bool searchable = p->videoCodec == STD_H264 || p->videoCodec == STD_VC1 || p->videoCodec == STD_MPEG2;
  // 0 only for MPG or TS carrying H264, VC1 or MPEG2: H264 in TS gives 0, H264 in MP4 gives 1.
  p->seqHeaderFound = (p->container == CONTAINER_TYPE_MPG || p->container == CONTAINER_TYPE_TS) && searchable ? 0 : 1;

  p->audioCoding = audio_coding_of(get_audio_codec_type(uint32_t(p->info.audio_tag)));
  auto* aport = static_cast<base_audio_port_Record*>(p->ports[CDKDMX_AUDIO_PORT]);
  aport->portDef.format.audio.eEncoding = OMX_AUDIO_CODINGTYPE(p->audioCoding);
  aport->portFormat.eEncoding = OMX_AUDIO_CODINGTYPE(p->audioCoding);
  p->started = 1;
  // Raised last, when nothing can fail any more, so a thread waiting on startSem finds the front
  // end, buffer and codecs ready.
  tsem_up(p->startSem);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_cdkdmx_component_Deinit(OMX_COMPONENTTYPE* c) {
  omx_cdkdmx_component_Private* p = priv_of(c);
  cdkdmx_log_flush();
  SOC_free(p->request.buffer);
  p->request.buffer = nullptr;
  p->started = 0;
  tsem_reset(p->startSem);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_cdkdmx_component_Init(OMX_COMPONENTTYPE* c) { return omx_cdkdmx_component_Constructor(c, kName); }

OMX_ERRORTYPE omx_cdkdmx_component_Constructor(OMX_COMPONENTTYPE* c, const char* name) {
  auto* p = omx_base_component_private_alloc<omx_cdkdmx_component_Private>(c);
  if (p == nullptr) return OMX_ErrorInsufficientResources;
  OMX_ERRORTYPE err = omx_base_source_Constructor(c, name);
  // Set before the error check, so the record names this destructor even when the base constructor
  // has failed.
  p->Destructor = omx_cdkdmx_component_Destructor;
  if (err != OMX_ErrorNone) return err;
  const OMX_U32 domains[3] = {OMX_PORTDOMAIN_VIDEO, OMX_PORTDOMAIN_AUDIO, OMX_PORTDOMAIN_OTHER};
  // Port numbers follow the order of domains: video 0, audio 1, clock 2. The kinds table below has
  // to keep the same order.
  for (OMX_U32 i = 0; i < 3; ++i) {
    p->portTypes[domains[i]].nPorts = 1;
    p->portTypes[domains[i]].nStartPortNumber = i;
  }
  constexpr base_port_Kind kinds[] = {{base_video_port_Constructor, OMX_FALSE},
                                      {base_audio_port_Constructor, OMX_FALSE},
                                      {base_clock_port_Constructor, OMX_TRUE}};
  if (omx_base_component_ports_create(c, kinds, 3) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  p->ports[0]->portDef.nBufferSize = CDKDMX_VIDEO_BUFFER_SIZE;
  p->ports[1]->portDef.nBufferSize = CDKDMX_AUDIO_BUFFER_SIZE;
  // Reading the file is much quicker than decoding it: emptied headers gather before the loop
  // wakes.
  p->ports[0]->nGatherWake = CDKDMX_GATHER;
  p->ports[1]->nGatherWake = CDKDMX_GATHER;
  p->BufferMgmtFunction = omx_base_source_twoport_BufferMgmtFunction;
  p->BufferMgmtCallback = omx_cdkdmx_component_BufferMgmtCallback;
  p->MessageHandler = message_handler;
  c->GetParameter = get_parameter;
  c->SetParameter = set_parameter;
  c->GetConfig = get_config;
  c->SetConfig = set_config;
  c->GetExtensionIndex = get_extension_index;
  if (!omx_component_instance_claim(notsParserInstance)) return OMX_ErrorInsufficientResources;
  // Remembers that the claim succeeded. The destructor passes it on to the release, which can so
  // tell this instance from one whose construction failed before it took a slot.
  p->counted = true;
  p->started = 0;
  p->startSem = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  if (!p->startSem || tsem_init(p->startSem, 0) != 0) return OMX_ErrorInsufficientResources;
  p->videoCoding = OMX_VIDEO_CodingMPEG2;
  p->audioCoding = 27;
  p->eosState = 0;
  p->fileName = static_cast<char*>(SOC_calloc(1, kFileNameSize));
  if (!p->fileName) return OMX_ErrorInsufficientResources;
  p->fileNameSize = kFileNameSize;
  p->speed = 1.0f;
  p->prevSpeed = 1.0f;
  p->seekRequest = CDKDMX_NO_SEEK;
  p->skipAudio = 0;
  return OMX_ErrorNone;
}

// Also has to cope with a construction that stopped halfway, hence the check on startSem and the
// counted flag. The ports are destroyed while the base part still exists, and the base destructor
// comes last.
OMX_ERRORTYPE omx_cdkdmx_component_Destructor(OMX_COMPONENTTYPE* c) {
  omx_cdkdmx_component_Private* p = priv_of(c);
  if (p->startSem) {
    tsem_deinit(p->startSem);
    SOC_free(p->startSem);
    p->startSem = nullptr;
  }
  SOC_free(p->fileName);
  p->fileName = nullptr;
  SOC_free(p->request.buffer);
  p->request.buffer = nullptr;
  omx_base_component_ports_destroy(p);
  omx_component_instance_release(notsParserInstance, p->counted);
  return omx_base_source_Destructor(c);
}
