// The graph's life cycle: components from the table, tunnels, the state changes with their
// bounded waits, open and close. Any open failure after the components exist tears the graph
// down as close does, so the next play starts from nothing.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "omx/omx_base_component.h"
#include "omx/omx_vendor.h"
#include "player_cs.h"
#include "sys/soc_mem.h"
#include "soc_video_clock.h"
#include "soc_video_omx.h"
#include "soc_video_omx_console.h"

namespace {

constexpr int conClockStartedPolls = 21;
constexpr int conFbsinkOpenConfig = 0x7F00004D;

OMX_HANDLETYPE* handle_slot(OMX_Video_Dec_AppPriv* ctx, int slot) {
  switch (slot) {
    case SOC_SLOT_DEMUXER: return &ctx->demuxer;
    case SOC_SLOT_CLOCK: return &ctx->clock;
    case SOC_SLOT_VDEC: return &ctx->vdec;
    case SOC_SLOT_RENDERER: return &ctx->renderer;
    case SOC_SLOT_ADEC: return &ctx->adec;
    default: return &ctx->sink;
  }
}

OMX_CALLBACKTYPE parsercallbacks = {soc_video_omx_parserEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE videodeccallbacks = {soc_video_omx_videodecEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE audiodeccallbacks = {soc_video_omx_audiodecEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE clocksrccallbacks = {soc_video_omx_clocksrcEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE fbdev_sink_callbacks = {soc_video_omx_fb_sinkEventHandler, nullptr, nullptr};
OMX_CALLBACKTYPE audiosinkcallbacks = {soc_video_omx_audiosinkEventHandler, nullptr, nullptr};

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

OMX_COMPONENTTYPE* comp(int slot) {
  return static_cast<OMX_COMPONENTTYPE*>(soc_video_omx_handle(g_pOMX_Video_Dec_AppPriv, slot));
}

// Sends the state to each slot and waits after each; the first failure is returned at once
// when `stop` is set, else the last result.
int state_each_waiting(std::initializer_list<int> order, OMX_STATETYPE state, bool stop, const char* fn) {
  int last = 0;
  for (int slot : order) {
    OMX_ERRORTYPE r = soc_video_omx_send(slot, OMX_CommandStateSet, state);
    if (r == OMX_ErrorNone) r = soc_video_omx_wait(slot);
    if (r != OMX_ErrorNone && stop) {
      printf("ERROR: Executing %s %d err:%d\n", fn, __LINE__, (int)r);
      return (int)r;
    }
    last = (int)r;
  }
  return last;
}

OMX_ERRORTYPE set_param(int slot, OMX_INDEXTYPE index, void* record) {
  OMX_COMPONENTTYPE* c = comp(slot);
  return c->SetParameter(c, index, record);
}
OMX_ERRORTYPE set_config(int slot, OMX_INDEXTYPE index, void* record) {
  OMX_COMPONENTTYPE* c = comp(slot);
  return c->SetConfig(c, index, record);
}

void audio_info_init(OMX_VENDOR_AUDIOINFOTYPE* a) {
  *a = OMX_VENDOR_AUDIOINFOTYPE{};
  setHeader(a, sizeof *a);
}

// Steps 7 to 24 of an open, on a graph that exists.
int open_configure(OMX_Video_Dec_AppPriv* ctx, uint32_t start_ms) {
  int err = soc_video_omx_socdec_setuptunnel();
  if (err) return err;

  uint32_t container[4] = {(uint32_t)ctx->container, 0, 0, 0};
  set_param(SOC_SLOT_DEMUXER, OMX_IndexVendorParamContainerType, container);
  set_param(SOC_SLOT_VDEC, OMX_IndexVendorParamContainerType, container);
  OMX_VENDOR_AUDIOINFOTYPE audio;
  audio_info_init(&audio);
  audio.nContainerType = (OMX_U32)ctx->container;
  set_param(SOC_SLOT_ADEC, OMX_IndexVendorParamContainerType, &audio);

  soc_video_omx_set_word(ctx->renderer, conFbsinkOpenConfig, 1);
  if ((err = soc_video_omx_socdec_makestate_idle()) != 0) return err;

  if (ctx->no_audio) {
    audio_info_init(&audio);
    audio.nSkipAudio = 1;
    set_param(SOC_SLOT_DEMUXER, OMX_IndexVendorParamSkipAudio, &audio);
    set_param(SOC_SLOT_ADEC, OMX_IndexVendorParamSkipAudio, &audio);
    soc_video_omx_set_word(ctx->clock, OMX_IndexVendorConfigNoAudio, 1);
  }
  if (ctx->last_key_time) soc_video_omx_set_word(ctx->vdec, OMX_IndexVendorParamLastKeyFrameTime, ctx->last_key_time, true);
  for (int slot : {SOC_SLOT_DEMUXER, SOC_SLOT_VDEC, SOC_SLOT_ADEC})
    set_param(slot, OMX_IndexVendorParamCDKDMXInfo, &ctx->info);
  uint32_t size[2] = {ctx->width, ctx->height};
  set_config(SOC_SLOT_RENDERER, OMX_IndexVendorConfigInputSize, size);
  soc_video_omx_set_word(ctx->renderer, OMX_IndexVendorConfigSoftwareDecoder,
                         ctx->video_codec == STD_WMV78 || ctx->video_codec == STD_SORENSON263 ? 1 : 0);
  ctx->display_mode = player_video_get_fbsink_screen_mode();
  printf("%s %d display mode:%d\n", __func__, __LINE__, ctx->display_mode);
  uint32_t mode[2] = {0, (uint32_t)ctx->display_mode};
  set_config(SOC_SLOT_RENDERER, OMX_IndexVendorConfigDisplayMode, mode);
  if (ctx->select_pending) {
    ctx->select_pending = 0;
    if (OMX_ERRORTYPE r = set_param(SOC_SLOT_DEMUXER, OMX_IndexVendorConfigSelectStream, &ctx->select_stream))
      return (int)r;
  }
  soc_video_omx_socdec_dyanmic_alsa_open(0, 0);
  if (start_ms) soc_video_omx_socdec_settimeposition(start_ms);
  ctx->first_media_time = -1;
  ctx->eof_reported = 0;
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
  comp(SOC_SLOT_CLOCK)->GetConfig(ctx->clock, OMX_IndexConfigTimeClockState, &clock);
  clock.eState = OMX_TIME_ClockStateWaitingForStartTime;
  clock.nWaitMask = ctx->no_audio ? 1 : 3;
  if (set_config(SOC_SLOT_CLOCK, OMX_IndexConfigTimeClockState, &clock) != OMX_ErrorNone)
    return (int)SOC_VIDEO_ERROR_CONFIG;

  // Every refusal is checked before waiting: a refusing component never completes.
  struct enable_t {
    int slot;
    OMX_U32 port;
  } const enables[] = {{SOC_SLOT_DEMUXER, 0}, {SOC_SLOT_DEMUXER, 1}, {SOC_SLOT_VDEC, OMX_ALL},
                       {SOC_SLOT_ADEC, OMX_ALL}, {SOC_SLOT_RENDERER, 0}, {SOC_SLOT_SINK, 0}};
  for (const enable_t& e : enables) {
    int completions = e.port == OMX_ALL ? 2 : 1;
    ctx->in_flight[e.slot].fetch_add(completions);
    OMX_COMPONENTTYPE* c = comp(e.slot);
    if (c->SendCommand(c, OMX_CommandPortEnable, e.port, nullptr) != OMX_ErrorNone) {
      ctx->in_flight[e.slot].fetch_sub(completions);
      return (int)SOC_VIDEO_ERROR_CONFIG;
    }
  }
  for (int slot : {SOC_SLOT_DEMUXER, SOC_SLOT_DEMUXER, SOC_SLOT_VDEC, SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_ADEC,
                   SOC_SLOT_RENDERER, SOC_SLOT_SINK})
    if (soc_video_omx_wait(slot) != OMX_ErrorNone) return (int)SOC_VIDEO_ERROR_CONFIG;
  if (ctx->no_audio) {
    OMX_ERRORTYPE r = soc_video_omx_send(SOC_SLOT_CLOCK, OMX_CommandPortDisable, 1);
    if (r == OMX_ErrorNone) r = soc_video_omx_wait(SOC_SLOT_CLOCK);
    if (r != OMX_ErrorNone) return (int)SOC_VIDEO_ERROR_CONFIG;
  }
  soc_video_omx_console_take_window(ctx);
  if (ctx->window_pending) {
    OMX_CONFIG_RECTTYPE rect{};
    setHeader(&rect, sizeof rect);
    rect.nLeft = (OMX_S32)ctx->window[0];
    rect.nTop = (OMX_S32)ctx->window[1];
    rect.nWidth = ctx->window[2];
    rect.nHeight = ctx->window[3];
    ctx->window_pending = 0;
    if (set_config(SOC_SLOT_RENDERER, OMX_IndexVendorConfigOutputWindow, &rect) != OMX_ErrorNone)
      return (int)SOC_VIDEO_ERROR_WINDOW;
  }
  return 0;
}

// The graph back to nothing from whatever state it reached; the container and kit closed.
void teardown(OMX_Video_Dec_AppPriv* ctx) {
  if (ctx->clock) soc_video_omx_set_word(ctx->clock, OMX_IndexVendorConfigClockBreakSleep, 1);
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
  soc_video_omx_socdec_freecomponent();
  ctx->graph_state = 0;
  soc_video_omx_socdec_cdk_dmx_deinit();
  soc_video_omx_socdec_cdk_deinit();
  soc_video_dec_init_appclock();
  ctx->app_state = SOC_APP_CLOSED;
}

}  // namespace

const ComponentListEntry* g_soc_video_component_table = ComponentList;

OMX_ERRORTYPE soc_video_omx_send(int slot, OMX_COMMANDTYPE cmd, OMX_U32 param) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  OMX_COMPONENTTYPE* c = comp(slot);
  if (!c) return OMX_ErrorInvalidComponent;
  ctx->in_flight[slot].fetch_add(1);
  OMX_ERRORTYPE r = c->SendCommand(c, cmd, param, nullptr);
  if (r != OMX_ErrorNone) ctx->in_flight[slot].fetch_sub(1);
  return r;
}

OMX_ERRORTYPE soc_video_omx_wait(int slot) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  OMX_ERRORTYPE r = OMX_ErrorNone;
  if (!tsem_down_timewait(ctx->sem[slot], SOC_VIDEO_WAIT_SECONDS)) {
    printf("%s %d component %d did not complete its command\n", __func__, __LINE__, slot);
    ctx->in_flight[slot].store(0);
    r = OMX_ErrorTimeout;
  }
  OMX_ERRORTYPE e = (OMX_ERRORTYPE)ctx->cmd_error[slot].exchange(0);
  return e != OMX_ErrorNone ? e : r;
}

OMX_ERRORTYPE soc_video_omx_set_config(OMX_HANDLETYPE h, uint32_t index, void* record, bool param) {
  OMX_COMPONENTTYPE* c = static_cast<OMX_COMPONENTTYPE*>(h);
  if (!c) return OMX_ErrorInvalidComponent;
  return param ? c->SetParameter(c, OMX_INDEXTYPE(index), record) : c->SetConfig(c, OMX_INDEXTYPE(index), record);
}

OMX_ERRORTYPE soc_video_omx_set_word(OMX_HANDLETYPE h, uint32_t index, uint32_t value, bool param) {
  uint32_t record[8] = {value};
  return soc_video_omx_set_config(h, index, record, param);
}

OMX_ERRORTYPE soc_video_omx_socdec_gethandle(OMX_HANDLETYPE* handle, const char* name, OMX_PTR app_data,
                                             OMX_CALLBACKTYPE* callbacks) {
  OMX_COMPONENTTYPE* c = static_cast<OMX_COMPONENTTYPE*>(SOC_calloc(1, sizeof(OMX_COMPONENTTYPE)));
  if (!c) return OMX_ErrorInsufficientResources;
  const ComponentListEntry* e = g_soc_video_component_table;
  size_t len = strlen(name);
  while ((e->index != -1 || e->init) && strncmp(e->name, name, len) != 0) ++e;
  if (e->index == -1 && !e->init) {
    SOC_free(c);
    return OMX_ErrorComponentNotFound;
  }
  OMX_ERRORTYPE r = e->init(c);
  if (r == OMX_ErrorNone) {
    *handle = c;
    c->SetCallbacks(c, callbacks, app_data);
    return OMX_ErrorNone;
  }
  if (r == OMX_ErrorInsufficientResources) {
    *handle = c;
    return r;
  }
  if (c->ComponentDeInit) c->ComponentDeInit(c);
  SOC_free(c);
  return OMX_ErrorComponentNotFound;
}

int soc_video_omx_socdec_loadcomponent() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  for (const load_entry_t& e : conLoad) {
    OMX_HANDLETYPE* h = handle_slot(ctx, e.slot);
    OMX_ERRORTYPE r = soc_video_omx_socdec_gethandle(h, e.name, &g_pOMX_Video_Dec_AppPriv, e.callbacks);
    if (r != OMX_ErrorNone) {
      printf("%s %d %s not created err:%x\n", __func__, __LINE__, e.name, (unsigned)r);
      return (int)SOC_VIDEO_ERROR_COMPONENTS;
    }
  }
  ctx->graph_state = 1;
  return 0;
}

void soc_video_omx_socdec_freehandle(OMX_HANDLETYPE handle) {
  OMX_COMPONENTTYPE* c = static_cast<OMX_COMPONENTTYPE*>(handle);
  if (c->ComponentDeInit) c->ComponentDeInit(c);
  SOC_free(c);
}

void soc_video_omx_socdec_freecomponent() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  for (int slot : {SOC_SLOT_DEMUXER, SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_RENDERER, SOC_SLOT_SINK, SOC_SLOT_CLOCK}) {
    OMX_HANDLETYPE* h = handle_slot(ctx, slot);
    if (!*h) continue;
    soc_video_omx_socdec_freehandle(*h);
    *h = nullptr;
  }
}

int soc_video_omx_socdec_setuptunnel() {
  OMX_Video_Dec_AppPriv* c = g_pOMX_Video_Dec_AppPriv;
  struct tunnel_t {
    OMX_HANDLETYPE out;
    OMX_U32 out_port;
    OMX_HANDLETYPE in;
    OMX_U32 in_port;
  } const tunnels[] = {{c->clock, 1, c->sink, 1},    {c->clock, 0, c->renderer, 1}, {c->clock, 2, c->demuxer, 2},
                       {c->demuxer, 0, c->vdec, 0},  {c->demuxer, 1, c->adec, 0},   {c->vdec, 1, c->renderer, 0},
                       {c->adec, 1, c->sink, 0}};
  for (const tunnel_t& t : tunnels)
    if (OMX_SetupTunnel(t.out, t.out_port, t.in, t.in_port) != OMX_ErrorNone) return (int)SOC_VIDEO_ERROR_TUNNEL;
  OMX_PARAM_BUFFERSUPPLIERTYPE supplier{};
  setHeader(&supplier, sizeof supplier);
  supplier.nPortIndex = 0;
  supplier.eBufferSupplier = OMX_BufferSupplyInput;
  OMX_ERRORTYPE r = set_param(SOC_SLOT_VDEC, OMX_IndexParamCompBufferSupplier, &supplier);
  if (r != OMX_ErrorNone) return (int)r;
  return (int)set_param(SOC_SLOT_ADEC, OMX_IndexParamCompBufferSupplier, &supplier);
}

int soc_video_omx_socdec_makestate_idle() {
  constexpr int order[] = {SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_DEMUXER, SOC_SLOT_RENDERER, SOC_SLOT_SINK,
                           SOC_SLOT_CLOCK};
  int last = 0;
  bool sent[SOC_SLOTS] = {};
  for (int slot : order) {
    OMX_ERRORTYPE r = soc_video_omx_send(slot, OMX_CommandStateSet, OMX_StateIdle);
    sent[slot] = r == OMX_ErrorNone;
    if (r != OMX_ErrorNone) last = (int)r;
  }
  // Only the commands that were taken are waited for; a refusal is the result.
  int refused = last;
  for (int slot : order) {
    if (!sent[slot]) continue;
    OMX_ERRORTYPE r = soc_video_omx_wait(slot);
    last = (int)r;
    if (r != OMX_ErrorNone && !refused) refused = (int)r;
  }
  g_pOMX_Video_Dec_AppPriv->graph_state = 2;
  return refused ? refused : last;
}

int soc_video_omx_socdec_makestate_executing() {
  int r = state_each_waiting({SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_CLOCK, SOC_SLOT_RENDERER, SOC_SLOT_SINK,
                              SOC_SLOT_DEMUXER},
                             OMX_StateExecuting, true, __func__);
  if (r) return r;
  OMX_COMPONENTTYPE* clock = comp(SOC_SLOT_CLOCK);
  uint32_t started[8] = {};
  clock->GetConfig(clock, OMX_IndexVendorConfigClockStarted, started);
  for (int i = 0; started[0] == 0 && i < conClockStartedPolls; ++i) {
    usleep(100 * 1000);
    clock->GetConfig(clock, OMX_IndexVendorConfigClockStarted, started);
  }
  if (started[0] == 0) printf("loop break!");
  soc_video_omx_set_word(clock, OMX_IndexVendorConfigClockStartedReset, 0);
  g_pOMX_Video_Dec_AppPriv->graph_state = 3;
  return 0;
}

int soc_video_omx_socdec_makestate_executing2idle() {
  int r = state_each_waiting({SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_DEMUXER, SOC_SLOT_CLOCK, SOC_SLOT_RENDERER,
                              SOC_SLOT_SINK},
                             OMX_StateIdle, false, __func__);
  g_pOMX_Video_Dec_AppPriv->graph_state = 2;
  return r;
}

int soc_video_omx_socdec_makestate_loaded() {
  int r = state_each_waiting({SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_CLOCK, SOC_SLOT_DEMUXER, SOC_SLOT_RENDERER,
                              SOC_SLOT_SINK},
                             OMX_StateLoaded, false, __func__);
  g_pOMX_Video_Dec_AppPriv->graph_state = 1;
  return r;
}

int soc_video_omx_socdec_makestate_loaded2idle() {
  int r = state_each_waiting({SOC_SLOT_VDEC, SOC_SLOT_ADEC, SOC_SLOT_DEMUXER, SOC_SLOT_CLOCK, SOC_SLOT_RENDERER,
                              SOC_SLOT_SINK},
                             OMX_StateIdle, false, __func__);
  g_pOMX_Video_Dec_AppPriv->graph_state = 2;
  return r;
}

int soc_video_omx_socdec_makestate_pause() {
  int r = state_each_waiting({SOC_SLOT_ADEC, SOC_SLOT_SINK, SOC_SLOT_RENDERER, SOC_SLOT_DEMUXER, SOC_SLOT_VDEC,
                              SOC_SLOT_CLOCK},
                             OMX_StatePause, true, __func__);
  if (!r) g_pOMX_Video_Dec_AppPriv->graph_state = 4;
  return r;
}

int soc_video_omx_socdec_dyanmic_alsa_open(int spdif_mode, int send) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  OMX_VENDOR_AUDIOINFOTYPE a;
  audio_info_init(&a);
  a.nAlsaOutputMode = 0;
  OMX_ERRORTYPE r = set_config(SOC_SLOT_SINK, OMX_IndexVendorConfigDynamicAlsaOpen, &a);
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
  if ((err = soc_video_omx_socdec_get_video_info(path)) != 0) {
    soc_video_omx_socdec_cdk_deinit();
    return err;
  }
  if ((err = soc_video_omx_socdec_cdk_dmx_init(path)) != 0) {
    printf("Demuxer Init Failed : Error Code:%08x \n", (unsigned)err);
    soc_video_omx_socdec_cdk_deinit();
    return err;
  }
  err = soc_video_omx_socdec_loadcomponent();
  if (!err) err = open_configure(ctx, start_ms);
  if (err) {
    printf("%s %d open failed err:%08x, the graph is taken down\n", __func__, __LINE__, (unsigned)err);
    teardown(ctx);
    return err;
  }
  ctx->app_state = SOC_APP_OPENED;
  return 0;
}

int soc_video_omx_socdec_close() {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  printf("%s %d \n", __func__, __LINE__);
  if (!ctx || ctx->app_state == SOC_APP_CLOSED) return 1;
  teardown(ctx);
  return 0;
}
