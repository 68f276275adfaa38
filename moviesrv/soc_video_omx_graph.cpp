// The graph's life cycle: components from the table, tunnels, the state changes with their
// bounded waits, open and close. Any open failure after the components exist tears the graph
// down as close does, so the next play starts from nothing.
#include <atomic>
#include <cstdio>
#include <unistd.h>

#include "omx/omx_base_component.h"
#include "omx/omx_vendor.h"
#include "player_cs.h"
#include "soc_log.h"
#include "soc_video_clock.h"
#include "soc_video_omx.h"
#include "soc_video_omx_console.h"

namespace {

// Builds, configures and dismantles a playback graph of six OpenMAX components reached through one
// global context. An open starts the kit, probes the file, starts the demuxer front, then loads,
// tunnels, idles and configures the components; it leaves them idle, and executing is a separate
// call. Each state change walks a table of slots, since the order differs between changes. The
// context's graph_state records how far the graph got: 0 nothing, 1 loaded, 2 idle, 3 executing, 4
// paused. Teardown reads it to choose the steps back.
constexpr int conClockStartedPolls = 21;
constexpr int conFbsinkOpenConfig = 0x7F00004D;

// The two null members are the empty-done and fill-done callbacks. Buffers travel between
// components through the tunnels, so none come back to this client.
OMX_CALLBACKTYPE parsercallbacks = {soc_video_omx_parserEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE videodeccallbacks = {soc_video_omx_videodecEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE audiodeccallbacks = {soc_video_omx_audiodecEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE clocksrccallbacks = {soc_video_omx_clocksrcEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE fbdev_sink_callbacks = {soc_video_omx_fb_sinkEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE audiosinkcallbacks = {soc_video_omx_audiosinkEventHandler, nullptr, nullptr};

// Ties a slot of the context's handle array to the component name looked up for it and the
// callbacks it is created with.
struct load_entry_t {
  int slot;
  const char* name;
  OMX_CALLBACKTYPE* callbacks;
};
// Creation order.
constexpr load_entry_t conLoad[] = {
    {SOC_SLOT_VDEC, "OMX.soc.video_decoder.cdk", &videodeccallbacks},
    {SOC_SLOT_ADEC, "OMX.soc.audio_decoder.cdk", &audiodeccallbacks},
    {SOC_SLOT_DEMUXER, "OMX.soc.demuxer.cdk", &parsercallbacks},
    {SOC_SLOT_CLOCK, "OMX.soc.clocksrc", &clocksrccallbacks},
    {SOC_SLOT_RENDERER, "OMX.soc.fbdev.fbdev_sink", &fbdev_sink_callbacks},
    {SOC_SLOT_SINK, "OMX.soc.alsa.alsasink", &audiosinkcallbacks},
};

// Release order.
constexpr int conFree[] = {SOC_SLOT_DEMUXER, SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_RENDERER, SOC_SLOT_SINK,
                           SOC_SLOT_CLOCK};

// Tunnel order.
constexpr omx_client_tunnel conTunnels[] = {
    {SOC_SLOT_CLOCK, 1, SOC_SLOT_SINK, 1},    {SOC_SLOT_CLOCK, 0, SOC_SLOT_RENDERER, 1},
    {SOC_SLOT_CLOCK, 2, SOC_SLOT_DEMUXER, 2}, {SOC_SLOT_DEMUXER, 0, SOC_SLOT_VDEC, 0},
    {SOC_SLOT_DEMUXER, 1, SOC_SLOT_ADEC, 0},  {SOC_SLOT_VDEC, 1, SOC_SLOT_RENDERER, 0},
    {SOC_SLOT_ADEC, 1, SOC_SLOT_SINK, 0}};

// State change orders.
constexpr int conToIdle[] = {SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_DEMUXER, SOC_SLOT_RENDERER, SOC_SLOT_SINK,
                             SOC_SLOT_CLOCK};
// The demuxer comes last, so the decoders, the clock and the sinks are executing before the source
// of their data starts.
constexpr int conToExecuting[] = {SOC_SLOT_VDEC,     SOC_SLOT_ADEC, SOC_SLOT_CLOCK,
                                  SOC_SLOT_RENDERER, SOC_SLOT_SINK, SOC_SLOT_DEMUXER};
// Shared by the changes to idle from executing and from loaded.
constexpr int conBackToIdle[] = {SOC_SLOT_VDEC,  SOC_SLOT_ADEC,     SOC_SLOT_DEMUXER,
                                 SOC_SLOT_CLOCK, SOC_SLOT_RENDERER, SOC_SLOT_SINK};
constexpr int conToLoaded[] = {SOC_SLOT_VDEC,    SOC_SLOT_ADEC,     SOC_SLOT_CLOCK,
                               SOC_SLOT_DEMUXER, SOC_SLOT_RENDERER, SOC_SLOT_SINK};
// The audio path and the renderer pause before the demuxer and the video decoder that feed the
// picture, and the clock pauses last.
constexpr int conToPause[] = {SOC_SLOT_ADEC,    SOC_SLOT_SINK, SOC_SLOT_RENDERER,
                              SOC_SLOT_DEMUXER, SOC_SLOT_VDEC, SOC_SLOT_CLOCK};

// Each slot of the order in turn with its wait; with `stop` the first failure is printed and
// returned, else the last result.
int state_each_waiting(std::span<const int> order, OMX_STATETYPE state, bool stop, const char* fn) {
  // fn is the calling method's name, so the log line tells which state change failed instead of
  // naming this helper.
  OMX_ERRORTYPE r = omx_client_state_each(g_pOMX_Video_Dec_AppPriv, order, state, stop);
  if (r != OMX_ErrorNone && stop) soc_log_error("ERROR: Executing %s %d err:%d\n", fn, __LINE__, (int)r);
  return (int)r;
}

// Differs from set_config in the trailing true alone. Both look the handle up in the global
// context at call time, so the context has to exist and the component has to be loaded.
OMX_ERRORTYPE set_param(int slot, OMX_INDEXTYPE index, void* record) {
  return omx_client_set_config(g_pOMX_Video_Dec_AppPriv->handle[slot], index, record, true);
}
OMX_ERRORTYPE set_config(int slot, OMX_INDEXTYPE index, void* record) {
  return omx_client_set_config(g_pOMX_Video_Dec_AppPriv->handle[slot], index, record);
}

void audio_info_init(OMX_VENDOR_AUDIOINFOTYPE* a) {
  *a = OMX_VENDOR_AUDIOINFOTYPE{};
  // The header goes in after the record is cleared, or it would be wiped. Clearing first lets a
  // caller reuse one variable without carrying fields over, as open_configure does between the
  // container type and the skip audio record.
  setHeader(a, sizeof *a);
}

// Steps 7 to 24 of an open, on a graph that exists.
int open_configure(OMX_Video_Dec_AppPriv* ctx, uint32_t start_ms) {
  // Tunnels are made while the components are still loaded, because in OpenMAX the move to idle is
  // where enabled ports get their buffers.
  int err = soc_video_omx_socdec_setuptunnel();
  if (err) return err;

  // One index carries two record shapes: the demuxer and the video decoder take four words with
  // the type first, while the audio decoder takes the type inside an audio information record.
  uint32_t container[4] = {(uint32_t)ctx->container, 0, 0, 0};
  set_param(SOC_SLOT_DEMUXER, OMX_IndexVendorParamContainerType, container);
  set_param(SOC_SLOT_VDEC, OMX_IndexVendorParamContainerType, container);
  OMX_VENDOR_AUDIOINFOTYPE audio;
  audio_info_init(&audio);
  audio.nContainerType = (OMX_U32)ctx->container;
  set_param(SOC_SLOT_ADEC, OMX_IndexVendorParamContainerType, &audio);

  omx_client_set_word(ctx->renderer, conFbsinkOpenConfig, 1);
  if ((err = soc_video_omx_socdec_makestate_idle()) != 0) return err;

  // Without usable audio the audio components stay in the graph and are told to skip; further down
  // the clock's wait mask and its port 1 are adjusted to match.
  if (ctx->no_audio) {
    audio_info_init(&audio);
    audio.nSkipAudio = 1;
    set_param(SOC_SLOT_DEMUXER, OMX_IndexVendorParamSkipAudio, &audio);
    set_param(SOC_SLOT_ADEC, OMX_IndexVendorParamSkipAudio, &audio);
    omx_client_set_word(ctx->clock, OMX_IndexVendorConfigNoAudio, 1);
  }
  // Zero means the probe found no last key frame time, so nothing is sent.
  if (ctx->last_key_time) omx_client_set_word(ctx->vdec, OMX_IndexVendorParamLastKeyFrameTime, ctx->last_key_time, true);
  for (int slot : {SOC_SLOT_DEMUXER, SOC_SLOT_VDEC, SOC_SLOT_ADEC})
    set_param(slot, OMX_IndexVendorParamCDKDMXInfo, &ctx->info);
  uint32_t size[2] = {ctx->width, ctx->height};
  set_config(SOC_SLOT_RENDERER, OMX_IndexVendorConfigInputSize, size);
  omx_client_set_word(ctx->renderer, OMX_IndexVendorConfigSoftwareDecoder,
                      ctx->video_codec == STD_WMV78 || ctx->video_codec == STD_SORENSON263 ? 1 : 0);
  ctx->display_mode = player_video_get_fbsink_screen_mode();
  soc_log_info("%s %d display mode:%d\n", __func__, __LINE__, ctx->display_mode);
  uint32_t mode[2] = {0, (uint32_t)ctx->display_mode};
  set_config(SOC_SLOT_RENDERER, OMX_IndexVendorConfigDisplayMode, mode);
  // The request is marked as spent before it is sent, so a refusal does not leave it pending; the
  // refusal ends the open with the demuxer's own error.
  if (ctx->select_pending) {
    ctx->select_pending = 0;
    if (OMX_ERRORTYPE r = set_param(SOC_SLOT_DEMUXER, OMX_IndexVendorConfigSelectStream, &ctx->select_stream))
      return (int)r;
  }
  // With send at 0 this reaches the sink and leaves the audio decoder alone.
  soc_video_omx_socdec_dyanmic_alsa_open(0, 0);
  if (start_ms) soc_video_omx_socdec_settimeposition(start_ms);
  ctx->first_media_time = -1;
  // Rearms the end of stream report, which the renderer's handler makes when it finds 0 here.
  std::atomic_ref<int32_t>(ctx->eof_reported).store(0);
  ctx->start_time = start_ms;
  ctx->total_time = ctx->duration;
  soc_video_omx_socdec_update_current_time();
  soc_video_dec_set_appclock(ctx);

  OMX_TIME_CONFIG_ACTIVEREFCLOCKTYPE ref{};
  setHeader(&ref, sizeof ref);
  ref.eClock = OMX_TIME_RefClockAudio;
  set_config(SOC_SLOT_CLOCK, OMX_IndexConfigTimeActiveRefClock, &ref);
  OMX_TIME_CONFIG_CLOCKSTATETYPE clock{};
  setHeader(&clock, sizeof clock);
  // The current state is read first, so the fields not set below keep the clock's own values.
  omx_client_get_config(ctx->clock, OMX_IndexConfigTimeClockState, &clock);
  clock.eState = OMX_TIME_ClockStateWaitingForStartTime;
  // One bit for each clock port that must deliver a start time: 3 is ports 0 and 1, tunnelled to
  // the renderer and the sink. Without audio the mask is 1, since waiting for the sink's bit would
  // hold the clock back.
  clock.nWaitMask = ctx->no_audio ? 1 : 3;
  if (set_config(SOC_SLOT_CLOCK, OMX_IndexConfigTimeClockState, &clock) != OMX_ErrorNone)
    return (int)SOC_VIDEO_ERROR_CONFIG;

  // Every refusal is checked before waiting: a refusing component never completes.
  struct enable_t {
    int slot;
    OMX_U32 port;
  } const enables[] = {{SOC_SLOT_DEMUXER, 0}, {SOC_SLOT_DEMUXER, 1}, {SOC_SLOT_VDEC, OMX_ALL},
                       {SOC_SLOT_ADEC, OMX_ALL}, {SOC_SLOT_RENDERER, 0}, {SOC_SLOT_SINK, 0}};
  // OMX_ALL is sent with a count of 2, for the two ports of a decoder, and a single port with 1.
  // That makes 1 + 1 + 2 + 2 + 1 + 1 = 8 completions to wait for.
  for (const enable_t& e : enables)
    if (omx_client_send(ctx, e.slot, OMX_CommandPortEnable, e.port, e.port == OMX_ALL ? 2 : 1) != OMX_ErrorNone)
      return (int)SOC_VIDEO_ERROR_CONFIG;
  // A slot is listed once for each completion expected from it, eight in all; a change to the
  // enable table needs the same change here.
  for (int slot : {SOC_SLOT_DEMUXER, SOC_SLOT_DEMUXER, SOC_SLOT_VDEC, SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_ADEC,
                   SOC_SLOT_RENDERER, SOC_SLOT_SINK})
    if (soc_video_omx_wait(slot) != OMX_ErrorNone) return (int)SOC_VIDEO_ERROR_CONFIG;
  // Clock port 1 feeds the audio sink, which has nothing to play in this case.
  if (ctx->no_audio) {
    OMX_ERRORTYPE r = soc_video_omx_send(SOC_SLOT_CLOCK, OMX_CommandPortDisable, 1);
    if (r == OMX_ErrorNone) r = soc_video_omx_wait(SOC_SLOT_CLOCK);
    if (r != OMX_ErrorNone) return (int)SOC_VIDEO_ERROR_CONFIG;
  }
  soc_video_omx_console_take_window(ctx);
  if (ctx->window_pending) {
    OMX_CONFIG_RECTTYPE rect{};
    setHeader(&rect, sizeof rect);
    // The cast keeps an offset left of or above the screen: a word of 0xFFFFFFF6 becomes -10.
    rect.nLeft = (OMX_S32)ctx->window[0];
    rect.nTop = (OMX_S32)ctx->window[1];
    rect.nWidth = ctx->window[2];
    rect.nHeight = ctx->window[3];
    // Cleared before the send, so a refused window is not tried again, and the refusal has its own
    // error code.
    ctx->window_pending = 0;
    if (set_config(SOC_SLOT_RENDERER, OMX_IndexVendorConfigOutputWindow, &rect) != OMX_ErrorNone)
      return (int)SOC_VIDEO_ERROR_WINDOW;
  }
  return 0;
}

// The graph back to nothing from whatever state it reached; the container and kit closed.
void teardown(OMX_Video_Dec_AppPriv* ctx) {
  // The clock may be absent, because an open can fail before that component is created. The word
  // goes out ahead of the state changes.
  if (ctx->clock) omx_client_set_word(ctx->clock, OMX_IndexVendorConfigClockBreakSleep, 1);
  // An executing or paused graph falls through idle to loaded, an idle one goes to loaded, and any
  // other is freed directly. An open that fails after the idle step has state 2 and takes the
  // middle path.
  switch (ctx->graph_state) {
    case 3:
    case 4:
      soc_video_omx_socdec_makestate_executing2idle();
      [[fallthrough]];
    case 2:
      soc_video_omx_socdec_makestate_loaded();
      break;
    default:
      break;
  }
  // The components go before the demuxer front and the kit, the reverse of the order in which open
  // brought them up.
  soc_video_omx_socdec_freecomponent();
  ctx->graph_state = 0;
  soc_video_omx_socdec_cdk_dmx_deinit();
  soc_video_omx_socdec_cdk_deinit();
  soc_video_dec_init_appclock();
  ctx->app_state = SOC_APP_CLOSED;
}

}  // namespace

// Read at each handle request, so pointing it at another table changes where later loads look up
// their components.
const ComponentListEntry* g_soc_video_component_table = ComponentList;

// Sends with the default completion count; open_configure calls omx_client_send itself where it
// needs 2.
OMX_ERRORTYPE soc_video_omx_send(int slot, OMX_COMMANDTYPE cmd, OMX_U32 param) {
  return omx_client_send(g_pOMX_Video_Dec_AppPriv, slot, cmd, param);
}

OMX_ERRORTYPE soc_video_omx_wait(int slot) { return omx_client_wait(g_pOMX_Video_Dec_AppPriv, slot); }

OMX_ERRORTYPE soc_video_omx_socdec_gethandle(OMX_HANDLETYPE* handle, const char* name, OMX_PTR app_data,
                                             OMX_CALLBACKTYPE* callbacks) {
  return omx_client_gethandle(g_soc_video_component_table, name, handle, app_data, callbacks);
}

int soc_video_omx_socdec_loadcomponent() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  for (const load_entry_t& e : conLoad) {
    // Registers the address of the global pointer and not the context itself; context_of in the
    // event handlers relies on that extra level.
    OMX_ERRORTYPE r =
        soc_video_omx_socdec_gethandle(&ctx->handle[e.slot], e.name, &g_pOMX_Video_Dec_AppPriv, e.callbacks);
    // Components created so far are left in place for the caller to free; open does so through
    // teardown. State 1 is recorded once all six exist.
    if (r != OMX_ErrorNone) {
      soc_log_info("%s %d %s not created err:%x\n", __func__, __LINE__, e.name, (unsigned)r);
      return (int)SOC_VIDEO_ERROR_COMPONENTS;
    }
  }
  ctx->graph_state = 1;
  return 0;
}

void soc_video_omx_socdec_freehandle(OMX_HANDLETYPE handle) { omx_client_freehandle(handle); }

void soc_video_omx_socdec_freecomponent() { omx_client_free(g_pOMX_Video_Dec_AppPriv, conFree); }

int soc_video_omx_socdec_setuptunnel() {
  if (omx_client_tunnels(g_pOMX_Video_Dec_AppPriv, conTunnels) != OMX_ErrorNone) return (int)SOC_VIDEO_ERROR_TUNNEL;
  OMX_PARAM_BUFFERSUPPLIERTYPE supplier{};
  setHeader(&supplier, sizeof supplier);
  // Both decoders take compressed data on port 0, so one record serves for both. It makes the
  // input side supply the buffers, that is the decoders and not the demuxer.
  supplier.nPortIndex = 0;
  supplier.eBufferSupplier = OMX_BufferSupplyInput;
  OMX_ERRORTYPE r = set_param(SOC_SLOT_VDEC, OMX_IndexParamCompBufferSupplier, &supplier);
  if (r != OMX_ErrorNone) return (int)r;
  return (int)set_param(SOC_SLOT_ADEC, OMX_IndexParamCompBufferSupplier, &supplier);
}

int soc_video_omx_socdec_makestate_idle() {
  int r = (int)omx_client_state_all(g_pOMX_Video_Dec_AppPriv, conToIdle, OMX_StateIdle);
  // Recorded even when the change failed, because some components may have reached idle and
  // teardown must then ask for loaded.
  g_pOMX_Video_Dec_AppPriv->graph_state = 2;
  return r;
}

int soc_video_omx_socdec_makestate_executing() {
  int r = state_each_waiting(conToExecuting, OMX_StateExecuting, true, __func__);
  if (r) return r;
  OMX_HANDLETYPE clock = g_pOMX_Video_Dec_AppPriv->clock;
  uint32_t started[8] = {};
  omx_client_get_config(clock, OMX_IndexVendorConfigClockStarted, started);
  // The first word turns nonzero once the clock has started. After the first read there are up to
  // 21 sleeps of 100 ms, about 2.1 seconds; running out is logged and the graph still counts as
  // executing.
  for (int i = 0; started[0] == 0 && i < conClockStartedPolls; ++i) {
    usleep(100 * 1000);
    omx_client_get_config(clock, OMX_IndexVendorConfigClockStarted, started);
  }
  if (started[0] == 0) soc_log_info("loop break!");
  omx_client_set_word(clock, OMX_IndexVendorConfigClockStartedReset, 0);
  g_pOMX_Video_Dec_AppPriv->graph_state = 3;
  return 0;
}

int soc_video_omx_socdec_makestate_executing2idle() {
  // With stop false a failing component does not keep the others from being asked, which suits a
  // way down that has to go on.
  int r = state_each_waiting(conBackToIdle, OMX_StateIdle, false, __func__);
  g_pOMX_Video_Dec_AppPriv->graph_state = 2;
  return r;
}

int soc_video_omx_socdec_makestate_loaded() {
  int r = state_each_waiting(conToLoaded, OMX_StateLoaded, false, __func__);
  g_pOMX_Video_Dec_AppPriv->graph_state = 1;
  return r;
}

int soc_video_omx_socdec_makestate_loaded2idle() {
  int r = state_each_waiting(conBackToIdle, OMX_StateIdle, false, __func__);
  g_pOMX_Video_Dec_AppPriv->graph_state = 2;
  return r;
}

int soc_video_omx_socdec_makestate_pause() {
  int r = state_each_waiting(conToPause, OMX_StatePause, true, __func__);
  // A failed pause leaves the old state. Teardown treats 3 and 4 alike, so a partly paused graph
  // still goes down through idle.
  if (!r) g_pOMX_Video_Dec_AppPriv->graph_state = 4;
  return r;
}

int soc_video_omx_socdec_dyanmic_alsa_open(int spdif_mode, int send) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  OMX_VENDOR_AUDIOINFOTYPE a;
  audio_info_init(&a);
  a.nAlsaOutputMode = 0;
  OMX_ERRORTYPE r = set_config(SOC_SLOT_SINK, OMX_IndexVendorConfigDynamicAlsaOpen, &a);
  // The decoder is told its mode after the sink has accepted the open, and then if the caller
  // asked for it and the decoder exists; otherwise the sink's result is returned.
  if (send && r == OMX_ErrorNone && ctx->adec) {
    audio_info_init(&a);
    a.nAlsaOutputMode = (OMX_U32)spdif_mode;
    a.nSpdifMode = (OMX_U32)spdif_mode;
    r = set_config(SOC_SLOT_ADEC, OMX_IndexVendorConfigSpdifMode, &a);
  }
  return (int)r;
}

int soc_video_omx_socdec_open(const char* path, uint32_t start_ms) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  if (!ctx) return (int)SOC_VIDEO_ERROR_NOT_ALLOWED;
  if (ctx->app_state != SOC_APP_CLOSED) return (int)SOC_VIDEO_ERROR_NOT_ALLOWED;
  soc_video_omx_socdec_apppriv_init();
  int err = soc_video_omx_socdec_cdk_init();
  if (err) return err;
  // The probe comes first because it fills the container, codec and size fields that
  // open_configure reads. Until components are loaded, a failure has just the kit to close, so
  // teardown is not used.
  if ((err = soc_video_omx_socdec_get_video_info(path)) != 0) {
    soc_video_omx_socdec_cdk_deinit();
    return err;
  }
  if ((err = soc_video_omx_socdec_cdk_dmx_init(path)) != 0) {
    soc_log_error("Demuxer Init Failed : Error Code:%08x \n", (unsigned)err);
    soc_video_omx_socdec_cdk_deinit();
    return err;
  }
  err = soc_video_omx_socdec_loadcomponent();
  if (!err) err = open_configure(ctx, start_ms);
  if (err) {
    soc_log_error("%s %d open failed err:%08x, the graph is taken down\n", __func__, __LINE__, (unsigned)err);
    teardown(ctx);
    return err;
  }
  // Reached with the components idle; playback needs soc_video_omx_socdec_makestate_executing
  // next.
  ctx->app_state = SOC_APP_OPENED;
  return 0;
}

int soc_video_omx_socdec_close() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  soc_log_info("%s %d \n", __func__, __LINE__);
  // Returns a plain 1 and not an error code when nothing is open, so a repeated close does no
  // work.
  if (!ctx || ctx->app_state == SOC_APP_CLOSED) return 1;
  teardown(ctx);
  return 0;
}
