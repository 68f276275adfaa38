// Opening a file: the file check, the kit instance, the probe of the content, the components of
// the codec's table, the file name, the tunnels, the sink's clock port, Loaded -> Idle and the
// decoder, output and equaliser settings. Every failure tears down what was built (components
// freed, state 0, kit destroyed) and is stored as the last error.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdk_service.h"
#include "consel_codec_memory.h"
#include "omx/omx_vendor.h"
#include "soc_audio_omx_graph.h"
#include "soc_audio_spdif_mode.h"
#include "soc_log.h"
#include "sys/soc_file.h"

namespace {

constexpr int conAsfContainer = 6;
// The video lookup's result that lets a file count as music. It is also the starting value in the
// probe, so containers whose video is not looked up pass the same test.
constexpr int conVideoUnsupported = -3;

// One component to create: the slot that receives its handle, the role looked up in the component
// table and the callbacks it reports through.
struct load_entry {
  int slot;
  uint32_t role;
  OMX_CALLBACKTYPE* callbacks;
};
constexpr load_entry conDemuxerLoad[] = {
    {SOC_AUDIO_SLOT_PARSER, SOC_AUDIO_ROLE_DEMUXER, &soc_audio_omx_parsercallbacks},
    {SOC_AUDIO_SLOT_DECODER, SOC_AUDIO_ROLE_DECODER, &soc_audio_omx_deccallbacks},
    {SOC_AUDIO_SLOT_EQ, SOC_AUDIO_ROLE_EQ, &soc_audio_omx_eqcallbacks},
    {SOC_AUDIO_SLOT_SINK, SOC_AUDIO_ROLE_SINK, &soc_audio_omx_sinkcallbacks}};
// The reader sits in the decoder slot with the decoder's callbacks, so code that addresses the
// decoder works for both graphs. The parser slot stays unused.
constexpr load_entry conReaderLoad[] = {{SOC_AUDIO_SLOT_DECODER, SOC_AUDIO_ROLE_READER, &soc_audio_omx_deccallbacks},
                                        {SOC_AUDIO_SLOT_EQ, SOC_AUDIO_ROLE_EQ, &soc_audio_omx_eqcallbacks},
                                        {SOC_AUDIO_SLOT_SINK, SOC_AUDIO_ROLE_SINK, &soc_audio_omx_sinkcallbacks}};

// Each row is source slot and output port, then destination slot and input port. Behind a demuxer
// the decoder's input is port 0 and its output port 1; the reader takes no input from a tunnel, so
// its output is port 0.
constexpr omx_client_tunnel conParserTunnels[] = {{SOC_AUDIO_SLOT_PARSER, 0, SOC_AUDIO_SLOT_DECODER, 0},
                                                  {SOC_AUDIO_SLOT_DECODER, 1, SOC_AUDIO_SLOT_EQ, 0},
                                                  {SOC_AUDIO_SLOT_EQ, 1, SOC_AUDIO_SLOT_SINK, 0}};
constexpr omx_client_tunnel conReaderTunnels[] = {{SOC_AUDIO_SLOT_DECODER, 0, SOC_AUDIO_SLOT_EQ, 0},
                                                  {SOC_AUDIO_SLOT_EQ, 1, SOC_AUDIO_SLOT_SINK, 0}};

// Loaded -> Idle waits (parser, decoder, equaliser, sink), ms.
constexpr int conIdleWaits[] = {1000, 3000, 1000, 1000};
// Back to Loaded after a failed Idle: a component that never left Loaded does not complete.
constexpr int conLoadedWaits[] = {1000, 1000, 1000, 1000};

// An empty file and a failed SOC_ftell, which gives a negative size, get the same code as a file
// that cannot be opened.
uint32_t file_valid_check(const char* path) {
  FILE* f = SOC_fopen(path, "r");
  if (!f) return SOC_AUDIO_ERROR_FILE;
  SOC_fseek(f, 0, SEEK_END);
  long size = SOC_ftell(f);
  SOC_fclose(f);
  return size > 0 ? 0 : SOC_AUDIO_ERROR_FILE;
}

// The kit instance with the device's service table, the codec memory pool and the kit's
// hardware memory; false (nothing left behind) when any of them fails.
bool cdk_init(OMX_Audio_Dec_AppPriv* e) {
  // A failed create leaves no instance to tear down, so the handle is only cleared. Every later
  // failure has an instance and goes through the deinit.
  int r = SOC_CDK_PROC(CDK_COMMAND_CREATE, &e->cdk_handle, nullptr);
  if (r < 0) {
    soc_log_error("CDK Init Error :%d\n", r);
    e->cdk_handle = nullptr;
    return false;
  }
  e->service = cdk_device_service_table();
  // The argument carries the address of e->service, not its value, which is why the table pointer
  // is kept in the engine object and not in a local.
  cdk_set_service_arg_t arg = {3, &e->service, 1, 1, 3, 0, 0, 0};
  if ((r = SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &e->cdk_handle, &arg)) < 0) {
    soc_log_error("CDK Init Error :%d\n", r);
    soc_audio_omx_socdec_cdk_deinit(e);
    return false;
  }
  // Set up before the register and bitstream memory, so an unusable pool fails the open with
  // nothing mapped.
  if (consel_codec_memory_init() != 0) {
    soc_log_error("%s the codec memory pool cannot be set up\n", __func__);
    soc_audio_omx_socdec_cdk_deinit(e);
    return false;
  }
  SOC_CDK_SetRegBaseSize(0);
  SOC_CDK_SetRegBaseAddr();
  SOC_CDK_SetBitstreamBufSize(0);
  SOC_CDK_SetBitstreamBufAddr();
  // The mapping calls above give no result that is checked here; reading both addresses back is
  // what shows whether they worked.
  if (!SOC_CDK_GetRegBaseAddr() || !SOC_CDK_GetBitstreamBufAddr(1)) {
    soc_log_error("%s the kit's hardware memory could not be mapped\n", __func__);
    soc_audio_omx_socdec_cdk_deinit(e);
    return false;
  }
  return true;
}

// Creates the components in list order and stops at the first failure. Those already created stay
// in e->handle, and the open frees them.
uint32_t load_components(OMX_Audio_Dec_AppPriv* e) {
  const soc_audio_component_table* table = soc_audio_omx_socdec_get_components_of_contents();
  std::span<const load_entry> load =
      soc_audio_omx_has_parser(e->codec) ? std::span<const load_entry>(conDemuxerLoad) : conReaderLoad;
  for (const load_entry& l : load) {
    omx_client_init_fn init = soc_audio_omx_socdec_get_components(table, l.role);
    OMX_ERRORTYPE r = omx_client_create(init, &e->handle[l.slot], e, l.callbacks);
    if (r != OMX_ErrorNone) {
      soc_log_error("%s component of role %u: 0x%x\n", __func__, l.role, unsigned(r));
      // Only a lack of resources keeps its own code. A component whose init returns
      // OMX_ErrorUndefined, for example, is reported as OMX_ErrorComponentNotFound; the log line
      // has the real value.
      return r == OMX_ErrorInsufficientResources ? uint32_t(r) : uint32_t(OMX_ErrorComponentNotFound);
    }
  }
  e->state = SOC_AUDIO_STATE_LOADED;
  return 0;
}

// Must run while the component is still in Loaded, where OpenMAX IL accepts parameters. The index
// is a vendor extension, so it is asked for by name first.
uint32_t file_open(OMX_Audio_Dec_AppPriv* e) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(soc_audio_omx_first(e));
  char name[] = "OMX.soc.index.param.dec.inputfilename";
  OMX_INDEXTYPE index;
  if (!c || c->GetExtensionIndex(c, name, &index) != OMX_ErrorNone) return SOC_AUDIO_ERROR_FILENAME;
  return c->SetParameter(c, index, e->path) == OMX_ErrorNone ? 0 : SOC_AUDIO_ERROR_FILENAME;
}

// Nothing is tunnelled to the sink's port 1. OpenMAX IL holds a component back from Idle until its
// enabled ports have their buffers, so this port has to be disabled before the move to Idle.
uint32_t alsa_clock_port_disable(OMX_Audio_Dec_AppPriv* e) {
  return soc_audio_omx_port_command(e, SOC_AUDIO_SLOT_SINK, OMX_CommandPortDisable, 1) == OMX_ErrorNone
             ? 0
             : SOC_AUDIO_ERROR_CLOCKPORT;
}

uint32_t loading_to_idle(OMX_Audio_Dec_AppPriv* e) {
  // Cleared first so that a value found after the transition belongs to it. A non-zero one fails
  // the step even when every component reached Idle.
  e->decoder_error = 0;
  OMX_ERRORTYPE r = soc_audio_omx_state_all(e, OMX_StateIdle, conIdleWaits);
  if (r != OMX_ErrorNone) return uint32_t(r);
  return e->decoder_error;
}

// S/PDIF: the output started, the sink's device opened for the output mode, the decoder told.
void dynamic_alsa_open(OMX_Audio_Dec_AppPriv* e) {
  if (g_soc_audio_spdif_ops.init) g_soc_audio_spdif_ops.init();
  int mode = SOC_Audio_Dec_Get_SpdifMode();
  OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
  a.nAlsaOutputMode = OMX_U32(mode);
  // Mode 0 still opens the sink's device, but the decoder is then not told. Output word 3 gives
  // mode 2: the sink gets 2, while the decoder's nSpdifMode is 1 as for mode 1.
  if (omx_client_set_config(e->sink, OMX_IndexVendorConfigDynamicAlsaOpen, &a) != OMX_ErrorNone || mode == 0) return;
  a = soc_audio_omx_info_record();
  a.nSpdifMode = 1;
  omx_client_set_config(e->decoder, OMX_IndexVendorConfigSpdifMode, &a);
}

// Steps 4 to 11 on a kit instance that exists; the failure's code.
uint32_t open_graph(OMX_Audio_Dec_AppPriv* e) {
  // Each step needs the one before it: handles before the file name and tunnels, and all of these
  // before Idle. A failure returns at once and leaves freeing the components to the caller.
  if (uint32_t r = load_components(e)) return r;
  if (uint32_t r = file_open(e)) return r;
  const bool parser = soc_audio_omx_has_parser(e->codec);
  if (omx_client_tunnels(e, parser ? std::span<const omx_client_tunnel>(conParserTunnels) : conReaderTunnels))
    return SOC_AUDIO_ERROR_TUNNEL;
  if (uint32_t r = alsa_clock_port_disable(e)) return r;
  if (uint32_t r = loading_to_idle(e)) {
    soc_log_error("%s the graph did not reach Idle: 0x%x\n", __func__, r);
    // Back to Loaded all at once: tunnelled peers give their buffers back together.
    soc_audio_omx_state_all(e, OMX_StateLoaded, conLoadedWaits);
    return SOC_AUDIO_ERROR_IDLE;
  }
  e->state = SOC_AUDIO_STATE_IDLE;
  // From here on no result is checked: a refused setting does not fail the open.
  OMX_VENDOR_AUDIOINFOTYPE a = soc_audio_omx_info_record();
  a.nErrorDetect = 1;
  omx_client_set_config(e->decoder, OMX_IndexVendorParamErrorDetect, &a, true);
  soc_audio_omx_socdec_set_extramode(e->extra_mode);
  dynamic_alsa_open(e);
  soc_audio_omx_socdec_eq_set_mode(e->sample_rate, e->user_eq);
  return 0;
}

}  // namespace

void soc_audio_omx_socdec_cdk_deinit(OMX_Audio_Dec_AppPriv* e) { cdk_engine_kit_teardown(&e->cdk_handle); }

// Needs a live kit instance, because the front is handed the service table from the kit's core. An
// unknown container, a front that fails, an unmapped audio codec and playable video all give
// SOC_AUDIO_CODEC_NONE.
int32_t soc_audio_omx_socdec_get_content_info(const char* path) {
  const int container = get_input_container_type(path);
  cdmx_func_t front = container > 0 ? SOC_CDK_GetDMXFunc(container) : nullptr;
  if (!front) {
    soc_log_info("%s %d Not Support this Container Type\n", __func__, __LINE__);
    return SOC_AUDIO_CODEC_NONE;
  }
  cdmx_info_t info{};
  int r = front(CDMX_INIT, 0, const_cast<char*>(path), SOC_CDK_GetCoreAddr()->service);
  if (r >= 0) r = front(CDMX_GET_INFO, 0, nullptr, &info);
  if (r < 0) {
    soc_log_error("[OMXIL Client] [Err:%4d] demuxer init\n", r);
    // The front is closed after a failed init too, as on the normal path.
    front(CDMX_CLOSE, 0, nullptr, nullptr);
    return SOC_AUDIO_CODEC_NONE;
  }
  int32_t codec = SOC_AUDIO_CODEC_NONE;
  int video = conVideoUnsupported;
  // Video is looked up for this container alone. An ASF file with WMV2 video gets a result other
  // than -3, so its audio is never looked up and the open fails with SOC_AUDIO_ERROR_CONTENT.
  if (container == conAsfContainer) {
    video = get_video_codec_type(info.video_fourcc);
    soc_log_info("video_codec_type %d\n", video);
  }
  // A file with a playable video stream is no music file.
  if (video == conVideoUnsupported) codec = soc_audio_omx_codec_of_kit(get_audio_codec_type(uint32_t(info.audio_tag)));
  front(CDMX_CLOSE, 0, nullptr, nullptr);
  return codec;
}

// The argument is ignored; the file is the one stored in e->path. Each step runs only while r is
// still 0, so the first failure is the code returned.
uint32_t soc_audio_omx_socdec_open(int32_t) {
  OMX_Audio_Dec_AppPriv* e = g_pOMX_Audio_Dec_AppPriv;
  if (!e) return SOC_AUDIO_ERROR_FILE;
  if (e->state != SOC_AUDIO_STATE_NONE) soc_audio_omx_socdec_stop();
  // Done after the old graph has stopped, so that none of its completions can be taken for one of
  // the new graph.
  for (soc_audio_done& d : e->done) soc_audio_done_reset(&d);
  e->end_reported = false;
  e->decoder_error = 0;
  uint32_t r = file_valid_check(e->path);
  if (r == 0 && !cdk_init(e)) r = SOC_AUDIO_ERROR_CONTENT;
  if (r == 0) {
    e->codec = soc_audio_omx_socdec_get_content_info(e->path);
    if (e->codec == SOC_AUDIO_CODEC_NONE) {
      // No component exists yet, so only the kit is torn down.
      soc_audio_omx_socdec_cdk_deinit(e);
      r = SOC_AUDIO_ERROR_CONTENT;
    }
  }
  if (r == 0 && (r = open_graph(e)) != 0) {
    // The components go before the kit instance they run on.
    soc_audio_omx_free_components(e);
    e->state = SOC_AUDIO_STATE_NONE;
    soc_audio_omx_socdec_cdk_deinit(e);
  }
  // Stored on success as well, which clears the error of an earlier open.
  e->last_error = r;
  return r;
}
