// The console's thumbnail: one frame decoded by an untunnelled graph of the demuxer and the
// video decoder, scaled into RGB 5:6:5. Its buffer callbacks pass the demuxer's buffers to the
// decoder through a ring of four input headers over the same memory.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_types.h"
#include "omx/omx_base_component.h"
#include "omx_fbdev_sink_component.h"
#include "soc_log.h"
#include "soc_video_omx.h"
#include "soc_video_omx_console.h"

namespace {

// What the caller gets for a -1 from thumb_run, so a refused command, a failed wait and a failed
// allocation all look the same from outside.
constexpr uint32_t conErrorBuffers = 0x9000000e;
constexpr uint32_t conErrorBadSize = 0x80001005;  // OMX_ErrorBadParameter
// Headers per array. The ring positions in the context wrap at this count, so 3 is followed by 0.
constexpr int conRing = 4;
// One size for all three arrays: the decoder's inputs lie over the demuxer's output memory, so
// those two sizes must stay equal.
constexpr OMX_U32 conBufferBytes = 0x100000;
// The scaler's work area that the thumbnail passes through.
constexpr uint64_t conScalerArea = 4u << 20;

// Lives at file scope because the callbacks receive only the context. A null header means "never
// allocated", and the teardown relies on that after a failure half way.
struct thumb_graph {
  // These own the memory. vdec_in[i] is a second header over the buffer of dmx_out[i], so index i
  // means the same bytes on both sides.
  OMX_BUFFERHEADERTYPE* dmx_out[conRing];
  OMX_BUFFERHEADERTYPE* vdec_in[conRing];
  OMX_BUFFERHEADERTYPE* vdec_out[conRing];
  // The last state each component confirmed, not the last one asked for; the teardown chooses its
  // steps from these.
  OMX_STATETYPE dmx_state, vdec_state;
} g_thumb;

OMX_COMPONENTTYPE* comp(OMX_HANDLETYPE h) { return static_cast<OMX_COMPONENTTYPE*>(h); }

// Hands a filled demuxer buffer to the decoder without copying the payload. The header is picked
// by ring position, not by looking up the buffer, so it matches only while buffers come back in
// the order they were queued.
OMX_ERRORTYPE thumb_demuxer_filled(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* b) {
  // The handles were created with the address of the global context pointer, hence the extra
  // dereference.
  OMX_Video_Dec_AppPriv* ctx = *static_cast<OMX_Video_Dec_AppPriv**>(app);
  if (!ctx || !ctx->vdec) return OMX_ErrorNone;
  OMX_BUFFERHEADERTYPE* in = g_thumb.vdec_in[ctx->video_input_index];
  ctx->video_input_index = (ctx->video_input_index + 1) % conRing;
  in->nFilledLen = b->nFilledLen;
  in->nOffset = 0;
  in->nTimeStamp = b->nTimeStamp;
  // Only the start-time flag travels on; any other flag of the demuxer, end of stream included, is
  // dropped here.
  in->nFlags = b->nFlags & OMX_BUFFERFLAG_STARTTIME;
  comp(ctx->vdec)->EmptyThisBuffer(ctx->vdec, in);
  return OMX_ErrorNone;
}

// The way back of the ring: once the decoder has consumed an input, the demuxer header at the
// matching position is queued for refilling. This keeps data flowing until the teardown takes the
// components out of Executing.
OMX_ERRORTYPE thumb_vdec_emptied(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE*) {
  OMX_Video_Dec_AppPriv* ctx = *static_cast<OMX_Video_Dec_AppPriv**>(app);
  if (!ctx || !ctx->demuxer) return OMX_ErrorNone;
  OMX_BUFFERHEADERTYPE* out = g_thumb.dmx_out[ctx->demuxer_output_index];
  ctx->demuxer_output_index = (ctx->demuxer_output_index + 1) % conRing;
  out->nFilledLen = 0;
  comp(ctx->demuxer)->FillThisBuffer(ctx->demuxer, out);
  return OMX_ErrorNone;
}

// Wakes the wait at the end of thumb_run. The output is not queued again, so its picture stays in
// place for the scaler.
OMX_ERRORTYPE thumb_vdec_filled(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE*) {
  OMX_Video_Dec_AppPriv* ctx = *static_cast<OMX_Video_Dec_AppPriv**>(app);
  if (ctx) tsem_up(ctx->eos_sem);
  return OMX_ErrorNone;
}

// The demuxer gets no input buffers in this graph, so its emptied callback stays null.
OMX_CALLBACKTYPE thumb_parser_callbacks = {soc_video_omx_parserEventHandler, nullptr, thumb_demuxer_filled};
OMX_CALLBACKTYPE thumb_vdec_callbacks = {soc_video_omx_videodecEventHandler, thumb_vdec_emptied, thumb_vdec_filled};

// Sends and waits in one go, and records the state only once confirmed. It does not fit Loaded to
// Idle or Idle to Loaded, which complete only while buffers are being supplied or freed between
// the command and the wait.
bool state_to(int slot, OMX_STATETYPE state, OMX_STATETYPE* now) {
  if (soc_video_omx_send(slot, OMX_CommandStateSet, state) != OMX_ErrorNone) return false;
  if (soc_video_omx_wait(slot) != OMX_ErrorNone) return false;
  *now = state;
  return true;
}

// Steps back from whatever the graph reached: Idle, then Loaded with the buffers freed, the
// handles, the container and the kit instance given back.
void thumb_teardown(OMX_Video_Dec_AppPriv* ctx) {
  struct side {
    int slot;
    OMX_HANDLETYPE* h;
    OMX_STATETYPE* state;
  } sides[] = {{SOC_SLOT_DEMUXER, &ctx->demuxer, &g_thumb.dmx_state}, {SOC_SLOT_VDEC, &ctx->vdec, &g_thumb.vdec_state}};
  // Both components leave Executing before any buffer is freed, because the two share memory.
  for (auto& s : sides)
    if (*s.h && *s.state == OMX_StateExecuting) state_to(s.slot, OMX_StateIdle, s.state);
  // Loaded is only requested here. A component finishes that change when its buffers are gone, so
  // waiting before the frees below could not succeed; the flags remember which slots owe an
  // answer.
  bool to_loaded[2] = {};
  for (int i = 0; i < 2; ++i)
    if (*sides[i].h && *sides[i].state == OMX_StateIdle)
      to_loaded[i] = soc_video_omx_send(sides[i].slot, OMX_CommandStateSet, OMX_StateLoaded) == OMX_ErrorNone;
  for (int i = 0; i < conRing; ++i) {
    if (ctx->demuxer && g_thumb.dmx_out[i]) OMX_FreeBuffer(ctx->demuxer, 0, g_thumb.dmx_out[i]);
    if (ctx->vdec && g_thumb.vdec_in[i]) OMX_FreeBuffer(ctx->vdec, 0, g_thumb.vdec_in[i]);
    if (ctx->vdec && g_thumb.vdec_out[i]) OMX_FreeBuffer(ctx->vdec, 1, g_thumb.vdec_out[i]);
  }
  for (int i = 0; i < 2; ++i)
    if (to_loaded[i]) soc_video_omx_wait(sides[i].slot);
  constexpr int slots[] = {SOC_SLOT_DEMUXER, SOC_SLOT_VDEC};
  omx_client_free(ctx, slots);
  g_thumb = thumb_graph{};
}

// Steps 4 to 11 on the created components; 0, or the buffer/command error.
int thumb_run(OMX_Video_Dec_AppPriv* ctx, OMX_PARAM_PORTDEFINITIONTYPE* port) {
  // Only port 0 of the demuxer gets buffers. An enabled port without buffers would keep the
  // component from reaching Idle.
  for (OMX_U32 p : {2u, 1u}) {
    if (soc_video_omx_send(SOC_SLOT_DEMUXER, OMX_CommandPortDisable, p) != OMX_ErrorNone) return -1;
    if (soc_video_omx_wait(SOC_SLOT_DEMUXER) != OMX_ErrorNone) return -1;
  }
  uint32_t container[4] = {(uint32_t)ctx->container, 0, 0, 0};
  for (OMX_HANDLETYPE h : {ctx->demuxer, ctx->vdec}) {
    comp(h)->SetParameter(h, (OMX_INDEXTYPE)OMX_IndexVendorParamContainerType, container);
    comp(h)->SetParameter(h, (OMX_INDEXTYPE)OMX_IndexVendorParamCDKDMXInfo, &ctx->info);
  }
  OMX_TIME_CONFIG_TIMESTAMPTYPE ts{};
  setHeader(&ts, sizeof ts);
  ts.nPortIndex = 0;
  // The largest signed 64-bit value, so not a position inside a file.
  ts.nTimestamp = (OMX_TICKS)0x7FFFFFFFFFFFFFFFLL;
  if (comp(ctx->demuxer)->SetConfig(ctx->demuxer, OMX_IndexConfigTimePosition, &ts) != OMX_ErrorNone) return -1;

  // The Idle command goes first, the buffers second and the wait last: the change completes only
  // when the enabled port has all its buffers.
  if (soc_video_omx_send(SOC_SLOT_DEMUXER, OMX_CommandStateSet, OMX_StateIdle) != OMX_ErrorNone) return -1;
  for (auto& b : g_thumb.dmx_out)
    if (OMX_AllocateBuffer(ctx->demuxer, &b, 0, nullptr, conBufferBytes) != OMX_ErrorNone) return -1;
  if (soc_video_omx_wait(SOC_SLOT_DEMUXER) != OMX_ErrorNone) return -1;
  g_thumb.dmx_state = OMX_StateIdle;
  if (!state_to(SOC_SLOT_DEMUXER, OMX_StateExecuting, &g_thumb.dmx_state)) return -1;

  // Read only after the demuxer is running. The frame size found here is later the scaler's source
  // size, and the refreshed stream info is passed on before the decoder leaves Loaded.
  setHeader(port, sizeof *port);
  port->nPortIndex = 0;
  if (comp(ctx->demuxer)->GetParameter(ctx->demuxer, OMX_IndexParamPortDefinition, port) != OMX_ErrorNone) return -1;
  comp(ctx->demuxer)->GetParameter(ctx->demuxer, (OMX_INDEXTYPE)OMX_IndexVendorParamCDKDMXInfo, &ctx->info);
  comp(ctx->vdec)->SetParameter(ctx->vdec, (OMX_INDEXTYPE)OMX_IndexVendorParamCDKDMXInfo, &ctx->info);

  if (soc_video_omx_send(SOC_SLOT_VDEC, OMX_CommandStateSet, OMX_StateIdle) != OMX_ErrorNone) return -1;
  // Needs the demuxer's allocations from above, since each input header wraps the pBuffer of the
  // demuxer header with the same index.
  for (int i = 0; i < conRing; ++i)
    if (OMX_UseBuffer(ctx->vdec, &g_thumb.vdec_in[i], 0, nullptr, conBufferBytes, g_thumb.dmx_out[i]->pBuffer) !=
        OMX_ErrorNone)
      return -1;
  for (auto& b : g_thumb.vdec_out)
    if (OMX_AllocateBuffer(ctx->vdec, &b, 1, nullptr, conBufferBytes) != OMX_ErrorNone) return -1;
  if (soc_video_omx_wait(SOC_SLOT_VDEC) != OMX_ErrorNone) return -1;
  g_thumb.vdec_state = OMX_StateIdle;
  if (omx_client_set_word(ctx->vdec, OMX_IndexVendorParamGetOneFrameMode, 1, true) != OMX_ErrorNone) return -1;
  if (!state_to(SOC_SLOT_VDEC, OMX_StateExecuting, &g_thumb.vdec_state)) return -1;

  // Queued in index order 0 to 3, which is the order both ring positions count in. Callbacks may
  // start during this loop, and by now both components are Executing.
  for (int i = 0; i < conRing; ++i) {
    if (comp(ctx->demuxer)->FillThisBuffer(ctx->demuxer, g_thumb.dmx_out[i]) != OMX_ErrorNone) return -1;
    if (comp(ctx->vdec)->FillThisBuffer(ctx->vdec, g_thumb.vdec_out[i]) != OMX_ErrorNone) return -1;
  }
  soc_log_info("[OMXIL_Client] Getting Thumbnail: Waiting for  EOS sem= %d\n", (int)ctx->eos_sem->count);
  // Bounded as every wait of the engine: a decoder that never gives a frame fails the thumbnail.
  if (!tsem_down_timewait(ctx->eos_sem, SOC_VIDEO_WAIT_SECONDS)) return (int)OMX_ErrorTimeout;
  soc_log_info("[OMXIL_Client] Getting Thumbnail: Received EOS ");
  return 0;
}

}  // namespace

// Returns 0 with output filled, or an error with output untouched, since the scaler runs only
// after a decoded frame.
int soc_video_omx_socdec_get_thumbnail(const char* path, int, int width, int height, uint16_t* output) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  // The thumbnail resets the context and takes the kit and scaler channel 1: never while a
  // file is open.
  if (!ctx || ctx->app_state != SOC_APP_CLOSED) {
    soc_log_info("%s %d INVALID CMD : APP State:%d \n", __func__, __LINE__, ctx ? ctx->app_state : 0);
    return (int)SOC_VIDEO_ERROR_NOT_ALLOWED;
  }
  // The sign tests come first and the product is 64-bit, so large sizes cannot wrap past the
  // limit. For example 1920x1080 needs 3110400 bytes and passes, while 2048x1366 needs 4196352,
  // above 4194304, and is refused.
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) * 3 / 2 > conScalerArea || !output) {
    soc_log_info("%s %d thumbnail size %dx%d refused\n", __func__, __LINE__, width, height);
    return (int)conErrorBadSize;
  }
  ctx->thumbnail_mode = 1;
  // Both rings must start at 0 to agree with the order in which thumb_run queues the headers.
  ctx->video_input_index = ctx->demuxer_output_index = 0;
  int err = soc_video_omx_socdec_cdk_init();
  if (err) {
    ctx->thumbnail_mode = 0;
    return err;
  }
  // Clears what an earlier file left in the context. It leaves the thumbnail mode and ring
  // positions alone, so setting them before this call is fine.
  soc_video_omx_socdec_apppriv_init();
  // Common exit once the kit is up: the container is closed first, if it was opened, then the kit,
  // then the mode is cleared.
  auto done = [&](int r, bool container_open) {
    if (container_open) soc_video_omx_socdec_cdk_dmx_deinit();
    soc_video_omx_socdec_cdk_deinit();
    ctx->thumbnail_mode = 0;
    return r;
  };
  if ((err = soc_video_omx_socdec_get_video_info(path)) != 0) return done(err, false);
  if ((err = soc_video_omx_socdec_cdk_dmx_init(path)) != 0) {
    soc_log_error("[OMXIL_CLIENT:Thumnail]Demuxer Init Failed : Error Code:%08x \n", (unsigned)err);
    return done(err, false);
  }
  // Zeroed before the handles exist, so a teardown after a failed creation finds no buffers to
  // free and no state to step back from.
  g_thumb = thumb_graph{};
  if (soc_video_omx_socdec_gethandle(&ctx->demuxer, "OMX.soc.demuxer.cdk", &g_pOMX_Video_Dec_AppPriv,
                                     &thumb_parser_callbacks) != OMX_ErrorNone ||
      soc_video_omx_socdec_gethandle(&ctx->vdec, "OMX.soc.video_decoder.cdk", &g_pOMX_Video_Dec_AppPriv,
                                     &thumb_vdec_callbacks) != OMX_ErrorNone) {
    thumb_teardown(ctx);
    return done((int)SOC_VIDEO_ERROR_COMPONENTS, true);
  }
  g_thumb.dmx_state = g_thumb.vdec_state = OMX_StateLoaded;
  // A count left from an earlier run would let a wait return before its event has happened.
  for (int slot : {SOC_SLOT_DEMUXER, SOC_SLOT_VDEC}) tsem_reset(ctx->sem[slot]);
  tsem_reset(ctx->eos_sem);

  OMX_PARAM_PORTDEFINITIONTYPE port{};
  int r = thumb_run(ctx, &port);
  if (r == 0) {
    // The scaler is told 1 for these two codecs and 0 for all others.
    uint32_t planar = ctx->video_codec == STD_WMV78 || ctx->video_codec == STD_SORENSON263 ? 1 : 0;
    MakeThumbnail(port.format.video.nFrameWidth, port.format.video.nFrameHeight, (uint32_t)width, (uint32_t)height,
                  reinterpret_cast<const uint32_t*>(g_thumb.vdec_out[0]->pBuffer), output, planar);
  }
  // Runs after success and failure alike, after the frame has been read and while the container is
  // still open.
  thumb_teardown(ctx);
  // A -1 becomes the buffer error; any other code, such as the timeout, is passed through
  // unchanged.
  return done(r == 0 ? 0 : r == -1 ? (int)conErrorBuffers : r, true);
}
