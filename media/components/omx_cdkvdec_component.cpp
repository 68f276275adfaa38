// The video decoder component: construction, parameters and configurations, the state hooks,
// and the display-index rings shared with the engine's thread.
#include "components/omx_cdkvdec_component.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Sets up the video decoder as a two-port filter, answers its parameters and configurations, and
// opens and closes the decoder library as the component changes state. Settings land either in the
// instance's private record or in g_cdkvdec, which is process-wide: its display-index rings,
// timing log and instance count are common to all decoder instances. Loaded to Idle resets the
// per-run state, Idle to Executing opens the library, and leaving Executing or Pause for Idle
// closes it unless keepDecoder is set. Display indexes arrive through SetConfig on the caller's
// thread, so the rings are changed only under vpu_index_mutex.
cdkvdec_module_t g_cdkvdec;

namespace {

constexpr const char* kName = "OMX.soc.video_decoder.cdk";
constexpr const char* kNameNoRole = "OMX.soc.video_decoder";
constexpr const char* kRole = "video_decoder.mpeg4";
constexpr const char* kMime = "video/cdkvdec";

constexpr OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.soc.index.config.videoextradata", OMX_IndexVendorConfigVideoExtraData},
};

constexpr auto priv_of = omx_component_private<omx_cdkvdec_component_Private>;

// Copies the value out with memcpy, so the caller's pointer needs no particular alignment or type;
// it must point to at least four readable bytes.
int32_t first_word(OMX_PTR s) {
  int32_t v;
  std::memcpy(&v, s, sizeof v);
  return v;
}

// The cast is unchecked: i must be 0 (input) or 1 (output), both built by
// base_video_port_Constructor. An index that comes from a caller has to be range-checked first.
base_video_port_Record* video_port(omx_cdkvdec_component_Private* p, OMX_U32 i) {
  return static_cast<base_video_port_Record*>(p->ports[i]);
}

void set_role(omx_cdkvdec_component_Private* p, uint32_t role) {
  p->role = role;
  // Role 0, given to a component created under the name without a role, leaves the input port's
  // format as the base constructor made it.
  if (role != VDEC_ROLE_MPEG4) return;
  base_video_port_Record* in = video_port(p, 0);
  std::snprintf(in->portDef.format.video.cMIMEType, 128, "%s", kMime);
  in->portDef.format.video.eCompressionFormat = OMX_VIDEO_CodingMPEG4;
  in->portFormat.eCompressionFormat = OMX_VIDEO_CodingMPEG4;
}

// The output port follows the input's picture size; with a size the output buffer grows.
void follow_input_size(omx_cdkvdec_component_Private* p) {
  OMX_VIDEO_PORTDEFINITIONTYPE& in = video_port(p, 0)->portDef.format.video;
  OMX_PARAM_PORTDEFINITIONTYPE& out = video_port(p, 1)->portDef;
  out.format.video.nFrameWidth = in.nFrameWidth;
  out.format.video.nFrameHeight = in.nFrameHeight;
  // While either dimension is still 0, the size is copied but the output buffer keeps its earlier
  // size.
  if (in.nFrameWidth && in.nFrameHeight) out.nBufferSize = VDEC_INPUT_BUFFER_SIZE;
}

OMX_ERRORTYPE get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkvdec_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (index) {
    case OMX_IndexParamStandardComponentRole:
      // An instance without a role answers with an empty string, not an error.
      return omx_component_role_get(s, p->role == VDEC_ROLE_MPEG4 ? kRole : "");
    case OMX_IndexParamVideoPortFormat:
      return omx_component_video_format_get(c, s, {0, 1}, omx_component_header::stamp);
    case OMX_IndexParamVideoInit:
      return omx_component_layout_get(c, s, OMX_PORTDOMAIN_VIDEO, omx_component_header::stamp);
    default:
      return omx_base_component_GetParameter(c, index, s);
  }
}

OMX_ERRORTYPE set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkvdec_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (index) {
    case OMX_IndexParamStandardComponentRole: {
      OMX_ERRORTYPE err = omx_component_role_check(s, kRole);
      if (err != OMX_ErrorNone) return err;
      // Setting the role also works on an instance created without one; from then on it reports
      // the MPEG-4 role and its input port is set to that coding.
      set_role(p, VDEC_ROLE_MPEG4);
      return OMX_ErrorNone;
    }
    case OMX_IndexParamPortDefinition: {
      OMX_ERRORTYPE err = omx_base_component_SetParameter(c, index, s);
      if (err != OMX_ErrorNone) return err;
      const auto* d = static_cast<const OMX_PARAM_PORTDEFINITIONTYPE*>(s);
      // Has to follow the base call, which stores the new definition; run earlier, it would copy
      // the previous picture size to the output port.
      follow_input_size(p);
      // The colour format is held in both portDef and portFormat. This branch carries it into
      // portFormat and the OMX_IndexParamVideoPortFormat branch carries it into portDef, so a
      // query through either index gives the same answer.
      if (d->nPortIndex <= 1) video_port(p, d->nPortIndex)->portFormat.eColorFormat = d->format.video.eColorFormat;
      return OMX_ErrorNone;
    }
    case OMX_IndexParamVideoPortFormat: {
      OMX_ERRORTYPE err = omx_component_video_format_set(c, s, {0, 1}, "omx_cdkvdec_component_SetParameter", stderr);
      if (err != OMX_ErrorNone) return err;
      const auto* f = static_cast<const OMX_VIDEO_PARAM_PORTFORMATTYPE*>(s);
      video_port(p, f->nPortIndex)->portDef.format.video.eColorFormat = f->eColorFormat;
      follow_input_size(p);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorParamCDKDMXInfo:
      // Copies the whole record, so the caller must pass a complete cdmx_info_t, not just its
      // leading fields.
      std::memcpy(&p->info, s, sizeof(cdmx_info_t));
      return OMX_ErrorNone;
    case OMX_IndexVendorParamContainerType:
      p->container = first_word(s);
      return OMX_ErrorNone;
    case OMX_IndexVendorParamGetOneFrameMode:
      soc_log_info("[OMX_CDKVDEC]Setting GetOneFrameMode ");
      p->oneFrameMode = 1;
      return OMX_ErrorNone;
    case OMX_IndexVendorParamLastKeyFrameTime:
      p->lastKeyFrameMs = first_word(s);
      return OMX_ErrorNone;
    default:
      return omx_base_component_SetParameter(c, index, s);
  }
}

OMX_ERRORTYPE set_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkvdec_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (index) {
    case OMX_IndexVendorMeasureStart:
      cdkvdec_measure_start(static_cast<const char*>(s));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigReleaseDisplayIndex:
      // Only hardware decoding takes display indexes back. With a software codec the index is
      // ignored and the call still succeeds.
      if (!cdkvdec_is_software(p->codec)) cdkvdec_release_push(first_word(s));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigSkipFrameNum:
      p->skipFrameNum = first_word(s);
      // Restarting the counter makes the new skip number count from its beginning instead of from
      // wherever the previous one had got to.
      p->skipCounter = 0;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigPlaySpeed: {
      float speed;
      std::memcpy(&speed, s, sizeof speed);
      // Speed 0 (pause) is accepted but changes nothing, so playSpeed and the scan mode from
      // before the pause still hold on resume.
      if (speed == 0.0f) return OMX_ErrorNone;
      p->playSpeed = speed;
      // Speeds between 0 and 2 are ordinary playback: 0.5 or 1.5 clears scan and any frame
      // skipping. 2.0 and every negative speed, such as -1.0, turn scan on and leave skipFrameNum
      // as it was.
      if (speed > 0.0f && speed < 2.0f) {
        p->scan = 0;
        p->skipFrameNum = 0;
      } else {
        p->scan = 1;
      }
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigCheckFirstOutput:
      p->checkFirstOutput = static_cast<uint32_t>(first_word(s));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigTimeStampFallback:
      p->fallback = 1;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigKeepDecoder:
      p->keepDecoder = static_cast<uint32_t>(first_word(s));
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigVideoExtraData: {
      const auto* w = static_cast<const OMX_U32*>(s);
      if (w[0] > 1) return OMX_ErrorBadPortIndex;
      if (w[1]) {
        auto* b = static_cast<uint8_t*>(SOC_calloc(1, w[1]));
        if (!b) return OMX_ErrorInsufficientResources;
        SOC_free(p->extra);
        p->extra = b;
      }
      p->extraSize = w[1];
      return OMX_ErrorNone;
    }
    default:
      return omx_base_component_SetConfig(c, index, s);
  }
}

OMX_ERRORTYPE get_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR s) {
  omx_cdkvdec_component_Private* p = priv_of(c);
  if (!s) return OMX_ErrorBadParameter;
  switch (index) {
    case OMX_IndexVendorConfigResolutionChanged: {
      auto* w = static_cast<OMX_U32*>(s);
      // The answer goes into the third and fourth words, width then height; the first two are left
      // untouched. Both are 0 until initialInfo is set.
      w[2] = static_cast<OMX_U32>(p->initialInfo ? p->initialInfo->width : 0);
      w[3] = static_cast<OMX_U32>(p->initialInfo ? p->initialInfo->height : 0);
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigSkipFrameNum: {
      const int32_t n = p->skipFrameNum;
      std::memcpy(s, &n, sizeof n);
      soc_log_info("[OMX_CDKVDEC]GetConfig Frame Skip Num :%d \n ", static_cast<int>(n));
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigKeyFramePTS:
      // Writes eight bytes, unlike the four of the skip number, so the caller must provide room
      // for an int64_t.
      std::memcpy(s, &p->keyFrameMs, sizeof(int64_t));
      soc_log_info("[OMX_CDKVDEC]GetConfig Current Key Frame PTS :%d \n ", static_cast<int>(p->keyFrameMs));
      return OMX_ErrorNone;
    default:
      return omx_base_component_GetConfig(c, index, s);
  }
}

OMX_ERRORTYPE role_enum(OMX_HANDLETYPE, OMX_U8* role, OMX_U32 index) {
  return omx_component_role_enum(role, index, kRole);
}

OMX_ERRORTYPE get_extension_index(OMX_HANDLETYPE, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(conExtensions, name, index);
}

// Gives each run a fresh start. Speed, skip, first-output and timing settings made while still
// Loaded are overwritten here, so they must be sent after this transition; fallback, keepDecoder
// and lastKeyFrameMs are not touched and survive it.
void loaded_to_idle(omx_cdkvdec_component_Private* p) {
  cdkvdec_module_t& m = g_cdkvdec;
  m.measure_start = 0;
  m.measure_count = 0;
  m.max_copy_us = m.max_decode_us = 0;
  cdkvdec_rings_clear();
  m.prev_vc1_skip_index = m.curr_vc1_skip_index = -1;
  m.sequence_init_done = 0;
  p->position = nullptr;
  p->remaining = 0;
  p->firstBuffer = 1;
  p->newInput = 1;
  p->scan = 0;
  p->skipFrameNum = 0;
  p->skipCounter = 0;
  p->keyFrameMs = 0;
  p->playSpeed = 1.0f;
  p->checkFirstOutput = 0;
}

OMX_ERRORTYPE message_handler(OMX_COMPONENTTYPE* c, omx_command_message* m) {
  omx_cdkvdec_component_Private* p = priv_of(c);
  if (m->type != OMX_CommandStateSet) return omx_base_component_MessageHandler(c, m);
  // The state is read before the base handler runs, because the close step further down needs to
  // know which state was left, not the one reached.
  const OMX_STATETYPE now = p->state;
  const auto to = static_cast<OMX_STATETYPE>(m->param);
  if (now == OMX_StateLoaded && to == OMX_StateIdle) {
    loaded_to_idle(p);
  } else if (now == OMX_StateIdle && to == OMX_StateExecuting) {
    // A library kept open from an earlier run is reused: ready is still 1, so it is neither
    // initialised again nor is readySem raised a second time.
    if (!p->ready && !p->keepDecoder) {
      if (omx_cdkvdec_component_LibInit(p) != 0) {
        // On failure the error is both reported as an event and returned, and the command never
        // reaches the base handler, so that handler does not carry out the move to Executing.
        omx_base_component_report(p, OMX_EventError, OMX_ErrorNotReady, 0, nullptr);
        return OMX_ErrorNotReady;
      }
      p->ready = 1;
      tsem_up(p->readySem);
    }
  } else if (now == OMX_StateIdle && to == OMX_StateLoaded) {
    if (g_cdkvdec.measure_start) cdkvdec_measure_write();
  }
  OMX_ERRORTYPE err = omx_base_component_MessageHandler(c, m);
  // Closing waits until the base handler has returned, so the library stays open while that
  // handler deals with the transition. It happens whatever err says. With keepDecoder set the
  // library stays open, and the destructor closes it at the latest.
  if ((now == OMX_StateExecuting || now == OMX_StatePause) && to == OMX_StateIdle && p->ready && !p->keepDecoder) {
    omx_cdkvdec_component_LibDeinit(p);
    p->ready = 0;
  }
  return err;
}

}  // namespace

// Appends an index to the release ring. The entry count tells full from empty, since the read and
// write positions are equal in both cases. When full, the ring is left as it is, the index is not
// stored and the result is false.
bool cdkvdec_release_push(int32_t index) {
  cdkvdec_module_t& m = g_cdkvdec;
  pthread_mutex_lock(&m.vpu_index_mutex);
  bool pushed = m.disidx_queue_entry < VDEC_RELEASE_RING;
  if (pushed) {
    m.disidx_queue[m.disidx_queue_write] = index;
    m.disidx_queue_write = (m.disidx_queue_write + 1) % VDEC_RELEASE_RING;
    ++m.disidx_queue_entry;
  } else {
    soc_log_info("vpu display index queue full!!!!");
  }
  pthread_mutex_unlock(&m.vpu_index_mutex);
  return pushed;
}

// Resets positions and counts only; old values stay in the arrays but are no longer counted as
// entries. Both rings are emptied under one lock, so no other holder of the mutex sees one cleared
// and the other not.
void cdkvdec_rings_clear() {
  cdkvdec_module_t& m = g_cdkvdec;
  pthread_mutex_lock(&m.vpu_index_mutex);
  m.disidx_queue_read = m.disidx_queue_write = m.disidx_queue_entry = 0;
  m.chk_queue_read = m.chk_queue_write = m.chk_queue_entry = 0;
  pthread_mutex_unlock(&m.vpu_index_mutex);
}

// Starting again while a measurement runs discards the samples gathered so far, because the count
// returns to 0.
void cdkvdec_measure_start(const char* prefix) {
  cdkvdec_module_t& m = g_cdkvdec;
  // The prefix comes from the caller: at most 511 characters are kept.
  std::snprintf(m.measure_prefix, sizeof m.measure_prefix, "%.*s", static_cast<int>(sizeof m.measure_prefix - 1), prefix);
  soc_log_info("vdec -> filename : %s\n", m.measure_prefix);
  m.measure_count = 0;
  m.measure_start = 1;
}

// Writes one row per recorded picture, then ends the measurement. The counters and the flag are
// cleared even if the file could not be opened, so those samples are not kept for another try.
void cdkvdec_measure_write() {
  cdkvdec_module_t& m = g_cdkvdec;
  // Large enough for the longest prefix: 511 characters plus the 8 of "_dec.txt" and the
  // terminator make 520.
  char name[600];
  const int n = std::snprintf(name, sizeof name, "%s_dec.txt", m.measure_prefix);
  if (n > 0 && static_cast<size_t>(n) < sizeof name) {
    if (FILE* f = std::fopen(name, "w")) {
      std::fprintf(f, "PicType,microsec\n");
      for (int i = 0; i < m.measure_count; ++i)
        std::fprintf(f, "%d,%lld\n", static_cast<int>(m.measure_type[i]), static_cast<long long>(m.measure_us[i]));
      std::fclose(f);
      sync();
      soc_log_info("vpu measure write!");
    }
  }
  m.measure_count = 0;
  m.max_copy_us = m.max_decode_us = 0;
  m.measure_start = 0;
}

OMX_ERRORTYPE omx_cdkvdec_component_Constructor(OMX_COMPONENTTYPE* c, const char* name) {
  uint32_t role;
  if (name && std::strcmp(name, kName) == 0)
    role = VDEC_ROLE_MPEG4;
  else if (name && std::strcmp(name, kNameNoRole) == 0)
    role = 0;
  else
    return OMX_ErrorInvalidComponentName;
  OMX_ERRORTYPE err;
  auto* p = omx_base_filter_two_port_create<omx_cdkvdec_component_Private>(c, name, OMX_PORTDOMAIN_VIDEO, base_video_port_Constructor, omx_cdkvdec_component_Destructor, &err);
  if (p == nullptr) return err;
  for (OMX_U32 i = 0; i < 2; ++i) {
    base_video_port_Record* port = video_port(p, i);
    port->portDef.format.video.xFramerate = 30;
    port->portFormat.xFramerate = 30;
  }
  video_port(p, 0)->portDef.nBufferSize = VDEC_INPUT_BUFFER_SIZE;
  video_port(p, 0)->nGatherWake = VDEC_INPUT_GATHER;
  base_video_port_Record* out = video_port(p, 1);
  out->portDef.nBufferSize = VDEC_OUTPUT_BUFFER_SIZE;
  out->portDef.format.video.eColorFormat = OMX_COLOR_FormatYUV420Planar;
  out->portFormat.eColorFormat = OMX_COLOR_FormatYUV420Planar;
  set_role(p, role);

  p->readySem = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  if (!p->readySem || tsem_init(p->readySem, 0) != 0) {
    SOC_free(p->readySem);
    // Cleared so that the destructor, which tests this pointer, does not deinitialise a semaphore
    // that was never set up.
    p->readySem = nullptr;
    return OMX_ErrorInsufficientResources;
  }
  p->BufferMgmtCallback = omx_cdkvdec_component_BufferMgmtCallback;
  p->DrainCallback = omx_cdkvdec_component_Drain;
  p->MessageHandler = message_handler;
  c->GetParameter = get_parameter;
  c->SetParameter = set_parameter;
  c->GetConfig = get_config;
  c->SetConfig = set_config;
  c->ComponentRoleEnum = role_enum;
  c->GetExtensionIndex = get_extension_index;
  p->fallback = 0;
  p->keepDecoder = 0;
  p->lastKeyFrameMs = 0;
  p->codec = -1;
  g_cdkvdec.number_of_vpu_error = 0;

  // fetch_add returns the count before this instance, so a value equal to VDEC_MAX_INSTANCES means
  // the limit was already reached and the increment is undone. Adding first and checking
  // afterwards keeps two simultaneous constructors from both taking the last place. This is the
  // last step that can fail, so earlier error returns have no count to give back.
  if (g_cdkvdec.instances.fetch_add(1) >= VDEC_MAX_INSTANCES) {
    g_cdkvdec.instances.fetch_sub(1);
    return OMX_ErrorInsufficientResources;
  }
  p->counted = true;
  return OMX_ErrorNone;
}

// Also copes with an instance whose constructor failed: each resource is released only if it was
// obtained. The library is closed first, while the ports still exist, and the base destructor runs
// last because p is used until then.
OMX_ERRORTYPE omx_cdkvdec_component_Destructor(OMX_COMPONENTTYPE* c) {
  omx_cdkvdec_component_Private* p = priv_of(c);
  if (p->ready) {
    omx_cdkvdec_component_LibDeinit(p);
    p->ready = 0;
  }
  SOC_free(p->extra);
  p->extra = nullptr;
  if (p->readySem) {
    tsem_deinit(p->readySem);
    SOC_free(p->readySem);
    p->readySem = nullptr;
  }
  omx_base_component_ports_destroy(p);
  // A constructor refused for the instance limit has already taken its increment back and left
  // counted unset, so it is not subtracted twice.
  if (p->counted) g_cdkvdec.instances.fetch_sub(1);
  p->counted = false;
  return omx_base_filter_Destructor(c);
}

OMX_ERRORTYPE omx_cdkvdec_component_Init(OMX_COMPONENTTYPE* c) { return omx_cdkvdec_component_Constructor(c, kName); }
