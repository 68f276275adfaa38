// The engine's decode sequence and teardown, and the callbacks handed to the components.
#include <cstring>

#include "sys/soc_image_util.h"

#include "omx_image_decoders.h"
#include "soc_image_convert.h"
#include "soc_image_omx_socdec.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Runs one decode from creating the component to freeing it. run_sequence() takes the component
// from Loaded through Idle to Executing and hands it the one output buffer; from then on the
// callbacks work on the component's thread, where event_handler() turns buffer flags into a status
// and the fill-buffer-done functions copy the pixels out and call the notifier. The caller then
// asks for another GIF frame or closes the engine. The state in the shared record decides what may
// start and how much has to be undone, so it changes in step with each transition.
const ComponentContents JPEG89HW_DEC_Contents = {5, {{1, omx_jpegdec_89hw_component_Init}}};
const ComponentContents JPEG_DEC_Contents = {5, {{1, omx_jpegdec_component_Init}}};
const ComponentContents BMP_DEC_Contents = {5, {{1, omx_bmpdec_component_Init}}};
const ComponentContents PNG_DEC_Contents = {5, {{1, omx_pngdec_component_Init}}};
const ComponentContents GIF_DEC_Contents = {5, {{1, omx_gifdec_component_Init}}};

namespace {

constexpr uint32_t conMinBuffer = 6144000;
constexpr int conSlot = 0;

// The single output buffer's header, owned by the component that allocated it; free_buffer() has
// to run while that component still exists.
OMX_BUFFERHEADERTYPE* g_header = nullptr;
std::atomic<soc_image_notify_fn> g_notify{nullptr};

OMX_Photo_Dec_AppPriv& rec() { return *g_OMX_Photo_Dec_AppPriv; }
OMX_HANDLETYPE decoder() { return rec().decoder; }

void notify() {
  soc_image_notify_fn fn = g_notify.load();
  if (fn != nullptr) fn();
}

// How a codec's handlers read the buffer flags.
struct handler_kind {
  int failed;        // the status a failure mark gives
  bool watch_stop;   // silent while the stop flag is set
  bool post_flush;   // a flush completion posts the command semaphore
};

// One handler body serves the codecs, with K fixing the differences at compile time. Command
// completions and errors go to the graph, where omx_client_wait() picks them up; buffer flags set
// the status that the notifier's receiver reads, so a flag has to arrive before the buffer it
// belongs to.
template <const handler_kind& K>
OMX_ERRORTYPE event_handler(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2, OMX_PTR) {
  auto* r = static_cast<OMX_Photo_Dec_AppPriv*>(app);
  if (event == OMX_EventCmdComplete) {
    if (data1 == OMX_CommandFlush && !K.post_flush) return OMX_ErrorNone;
    omx_client_event(&r->graph, conSlot, event, data1);
  } else if (event == OMX_EventError) {
    omx_client_event(&r->graph, conSlot, event, data1);
  } else if (event == OMX_EventPortSettingsChanged && data2 == 0) {
    OMX_SendCommand(r->decoder, OMX_CommandPortDisable, 1, nullptr);
  } else if (event == OMX_EventBufferFlag) {
    if (K.watch_stop && r->stop != 0) {
      // Any nonzero stop value becomes 1 at the end of the stream, and
      // soc_image_omx_socdec_close() skips the GIF decoder's deinit value when it finds 1.
      if (data2 == IMAGEDEC_FLAG_EOS) r->stop = 1;
      return OMX_ErrorNone;
    }
    // A failure outlasts the end-of-stream flag that may follow: with conHw, FAILED then EOS
    // leaves IMAGE_DEC_HW_FAILED, which tells the caller to try the software decoder.
    if (data2 == IMAGEDEC_FLAG_FAILED) r->status = K.failed;
    else if (data2 == IMAGEDEC_FLAG_FRAME) r->status = IMAGE_DEC_FRAME;
    else if (data2 == IMAGEDEC_FLAG_EOS && r->status != K.failed) r->status = IMAGE_DEC_DONE;
  }
  return OMX_ErrorNone;
}

constexpr handler_kind conHw = {IMAGE_DEC_HW_FAILED, true, true};
constexpr handler_kind conSw = {IMAGE_DEC_FAILED, false, true};
constexpr handler_kind conPlain = {IMAGE_DEC_FAILED, true, true};
constexpr handler_kind conGif = {IMAGE_DEC_FAILED, true, false};

bool fits(const OMX_BUFFERHEADERTYPE* h) { return h->nFilledLen <= h->nAllocLen; }

// The record holds no length for the caller's buffer, so that buffer must have room for everything
// the component fills in.
void copy_out(OMX_Photo_Dec_AppPriv* r, OMX_BUFFERHEADERTYPE* h) {
  if (r->out != nullptr && fits(h)) memcpy(r->out, h->pBuffer + h->nOffset, h->nFilledLen);
}

// Called on every path of the buffer callbacks, even when nothing was copied, because the caller
// learns of failures through the same notice. A set stop flag silences it.
void finish(OMX_Photo_Dec_AppPriv* r) {
  if (r->stop == 0) notify();
}

OMX_ERRORTYPE plain_fbd(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
  auto* r = static_cast<OMX_Photo_Dec_AppPriv*>(app);
  if (h != nullptr && r->stop == 0) copy_out(r, h);
  finish(r);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE hw_fbd(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
  auto* r = static_cast<OMX_Photo_Dec_AppPriv*>(app);
  if (h != nullptr && r->stop == 0 && h->nFilledLen != 0 && r->out != nullptr) {
    // The hardware delivers YUV 4:2:0: converted when the caller wants RGB565.
    if (r->format == 0) memcpy(r->out, h->pBuffer, size_t(r->width) * size_t(r->height) * 3 / 2);
    else yuv420_rgb565(h->pBuffer, r->out, r->width, r->height);
  }
  finish(r);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE png_fbd(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
  auto* r = static_cast<OMX_Photo_Dec_AppPriv*>(app);
  if (h != nullptr && r->stop == 0 && r->out != nullptr && fits(h)) {
    // With the alpha flag at 1 the buffer holds 32-bit ARGB that still needs converting; otherwise
    // the component has already written the wanted format and the bytes are copied as they are.
    r->alpha = soc_image_omx_socdec_get_para_alpha_valid();
    if (r->alpha == 1 && h->nFilledLen != 0) {
      SOC_IMAGE_OUTPUT_INFO info{};
      setHeader(&info, sizeof info);
      OMX_GetParameter(r->decoder, static_cast<OMX_INDEXTYPE>(SOC_IndexImageOutWidth), &info);
      OMX_GetParameter(r->decoder, static_cast<OMX_INDEXTYPE>(SOC_IndexImageOutHeight), &info);
      OMX_GetParameter(r->decoder, static_cast<OMX_INDEXTYPE>(SOC_IndexImageOutFormat), &info);
      // An intermediate RGB888 picture needs 3 bytes a pixel, so the length of the 4-byte source
      // is enough for it.
      auto* tmp = static_cast<uint8_t*>(SOC_calloc(1, h->nFilledLen));
      if (tmp != nullptr) {
        const int w = int(info.width), ht = int(info.height);
        soc_image_app_Argb888_rgb888(w, ht, h->pBuffer, tmp);  // blended onto black
        if (info.format == 1) soc_image_app_rgb888_rgb565(tmp, r->out, w, ht);
        else soc_image_app_rgb888_yuv420(tmp, r->out, w, ht);
        SOC_free(tmp);
      }
    } else {
      copy_out(r, h);
    }
  }
  finish(r);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE gif_fbd(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
  auto* r = static_cast<OMX_Photo_Dec_AppPriv*>(app);
  if (h != nullptr && h->nFilledLen != 0) {
    if (r->stop == 0) copy_out(r, h);
    // The same header goes back for the next frame, so its length is cleared even when a stop
    // suppressed the copy. The empty buffer that ends the animation skips this block and leaves
    // the last frame in the caller's pixels.
    h->nFilledLen = 0;
  }
  finish(r);
  return OMX_ErrorNone;
}

OMX_CALLBACKTYPE ImageJpeg89hwDeccallbacks = {event_handler<conHw>, nullptr, hw_fbd};
OMX_CALLBACKTYPE ImageJpegDeccallbacks = {event_handler<conSw>, nullptr, plain_fbd};
OMX_CALLBACKTYPE ImageBmpDeccallbacks = {event_handler<conPlain>, nullptr, plain_fbd};
OMX_CALLBACKTYPE ImagePngDeccallbacks = {event_handler<conPlain>, nullptr, png_fbd};
OMX_CALLBACKTYPE ImageGifDeccallbacks = {event_handler<conGif>, nullptr, gif_fbd};

// JPEG maps to the hardware callbacks; the software set has no codec number and is passed in by
// soc_image_omx_socdec_jpeg_sw_dec_do().
OMX_CALLBACKTYPE* callbacks_of(int codec) {
  switch (codec) {
    case IMAGE_CODEC_JPEG: return &ImageJpeg89hwDeccallbacks;
    case IMAGE_CODEC_BMP: return &ImageBmpDeccallbacks;
    case IMAGE_CODEC_PNG: return &ImagePngDeccallbacks;
    case IMAGE_CODEC_GIF: return &ImageGifDeccallbacks;
    default: return nullptr;
  }
}

OMX_ERRORTYPE set_value(OMX_U32 index, uintptr_t value) {
  if (decoder() == nullptr) return OMX_ErrorInvalidComponent;
  // Numbers travel in the pointer argument itself: 64 arrives as address 64, and 0 as a null
  // pointer.
  return OMX_SetParameter(decoder(), static_cast<OMX_INDEXTYPE>(index), reinterpret_cast<OMX_PTR>(value));
}

// The component failed or could not be made: the caller is told as for a failed decode.
int fail_decode() {
  // Unlike finish(), this does not look at the stop flag, and the notifier runs on the calling
  // thread before the decode call returns.
  rec().status = IMAGE_DEC_FAILED;
  notify();
  return IMAGE_DEC_FAILED;
}

// Both copies of the handle are cleared along with the state, since IMAGE_ENGINE_NONE is what lets
// run_sequence() start again.
void free_component() {
  if (decoder() != nullptr) omx_client_freehandle(decoder());
  rec().decoder = nullptr;
  rec().graph.handle[conSlot] = nullptr;
  rec().state = IMAGE_ENGINE_NONE;
}

// Suits transitions that need nothing done between the command and its completion; those that gain
// or lose the buffer send and wait separately.
OMX_ERRORTYPE to_state(OMX_STATETYPE s) {
  OMX_ERRORTYPE e = omx_client_send(&rec().graph, conSlot, OMX_CommandStateSet, s);
  return e == OMX_ErrorNone ? omx_client_wait(&rec().graph, conSlot) : e;
}

void free_buffer() {
  if (g_header != nullptr && decoder() != nullptr) OMX_FreeBuffer(decoder(), 0, g_header);
  g_header = nullptr;
}

void close_file() { set_value(SOC_IndexImageFileClose, reinterpret_cast<uintptr_t>("file close")); }

// Idle to Loaded with the buffer given back while the command runs.
OMX_ERRORTYPE to_loaded() {
  OMX_ERRORTYPE e = omx_client_send(&rec().graph, conSlot, OMX_CommandStateSet, OMX_StateLoaded);
  // The component reaches Loaded only after its buffer is freed, so waiting first would hold until
  // the time-out.
  free_buffer();
  if (e == OMX_ErrorNone) e = omx_client_wait(&rec().graph, conSlot);
  if (e == OMX_ErrorNone) rec().state = IMAGE_ENGINE_LOADED;
  return e;
}

// The sequence with a table and its callbacks.
int run_sequence(const ComponentContents* table, OMX_CALLBACKTYPE* cbs) {
  OMX_Photo_Dec_AppPriv& r = rec();
  // A component still exists: it is left alone and no second one is made, so the engine has to be
  // closed between two decodes.
  if (r.state != IMAGE_ENGINE_NONE) return r.status;
  // Checked before anything is created: a side of 8264 passes, 8265 fails.
  if (r.width <= 0 || r.height <= 0 || r.width > IMAGE_ENGINE_MAX_SIDE || r.height > IMAGE_ENGINE_MAX_SIDE)
    return fail_decode();
  omx_client_init_fn init = soc_image_omx_socdec_get_components(table, 1);
  if (init == nullptr || cbs == nullptr) return r.status;  // unknown codec: nothing runs
  OMX_HANDLETYPE h = nullptr;
  OMX_ERRORTYPE e = omx_client_create(init, &h, &r, cbs);
  if (e != OMX_ErrorNone) {
    if (h != nullptr) omx_client_freehandle(h);
    return fail_decode();
  }
  r.decoder = h;
  r.graph.handle[conSlot] = h;
  r.state = IMAGE_ENGINE_LOADED;
  // Loaded to Idle completes only once the buffer exists: the wait follows the allocation.
  if (omx_client_send(&r.graph, conSlot, OMX_CommandStateSet, OMX_StateIdle) != OMX_ErrorNone) {
    free_component();
    return fail_decode();
  }
  // The path goes first because the decoders refuse the other values while no file is open. The
  // results are not tested here; a file that cannot be opened shows up later as a buffer marked
  // failed.
  set_value(SOC_IndexImageFilePath, reinterpret_cast<uintptr_t>(r.path));
  set_value(SOC_IndexImageOutWidth, uintptr_t(r.width));
  set_value(SOC_IndexImageOutHeight, uintptr_t(r.height));
  set_value(SOC_IndexImageOutFormat, uintptr_t(r.format));
  // An offset of 0 would arrive as a null pointer, so it is left out.
  if (r.offset != 0) set_value(SOC_IndexImageOffset, uintptr_t(r.offset));
  // At least the screen-sized worst case, and always the output at 4 bytes a pixel.
  uint64_t size = uint64_t(image_get_image_dec_default_width() > 0 ? image_get_image_dec_default_width() : 0) *
                  uint64_t(image_get_image_dec_default_height() > 0 ? image_get_image_dec_default_height() : 0) * 4;
  const uint64_t out = uint64_t(r.width) * uint64_t(r.height) * 4;
  // For an 800 x 480 screen the product is 1536000 and is raised to 6144000; an output of 2400 x
  // 1800 then raises it to 17280000. The largest output, 8264 x 8264, needs 273174784 bytes, which
  // still fits the 32-bit size.
  if (size < conMinBuffer) size = conMinBuffer;
  if (size < out) size = out;
  OMX_ERRORTYPE alloc = OMX_AllocateBuffer(h, &g_header, 0, nullptr, OMX_U32(size));
  e = omx_client_wait(&r.graph, conSlot);
  if (alloc != OMX_ErrorNone || e != OMX_ErrorNone) {
    // The state is still Loaded here, so the cleanup frees the buffer and the component without
    // sending a command.
    soc_image_omx_socdec_invalid_state();
    return fail_decode();
  }
  r.state = IMAGE_ENGINE_IDLE;
  if (to_state(OMX_StateExecuting) != OMX_ErrorNone) {
    soc_image_omx_socdec_invalid_state();
    return fail_decode();
  }
  // Set before the buffer is queued: the notice can come at once on the component's thread, and a
  // refill asked for from there is refused unless the state is Executing.
  r.state = IMAGE_ENGINE_EXECUTING;
  OMX_FillThisBuffer(h, g_header);
  return r.status;
}

}  // namespace

void soc_image_omx_socdec_set_notifier(soc_image_notify_fn fn) { g_notify = fn; }

const ComponentContents* soc_image_omx_socdec_get_components_of_contents(int codec) {
  switch (codec) {
    case IMAGE_CODEC_JPEG: return &JPEG89HW_DEC_Contents;
    case IMAGE_CODEC_BMP: return &BMP_DEC_Contents;
    case IMAGE_CODEC_PNG: return &PNG_DEC_Contents;
    case IMAGE_CODEC_GIF: return &GIF_DEC_Contents;
    default: return nullptr;
  }
}

omx_client_init_fn soc_image_omx_socdec_get_components(const ComponentContents* table, int id) {
  if (table == nullptr) return nullptr;
  for (const soc_image_component_entry& e : table->entries) {
    // Unused entries are zero, so an id of 0 ends the table.
    if (e.id == 0) return nullptr;
    if (e.id == id) return e.init;
  }
  return nullptr;
}

int soc_image_omx_socdec_get_para_alpha_valid() {
  if (decoder() == nullptr) return 0;
  SOC_IMAGE_OUTPUT_INFO info{};
  setHeader(&info, sizeof info);
  if (OMX_GetParameter(decoder(), static_cast<OMX_INDEXTYPE>(SOC_IndexImageAlphaValid), &info) != OMX_ErrorNone)
    return 0;
  return int(info.alpha);
}

int soc_image_omx_socdec_do() {
  return run_sequence(soc_image_omx_socdec_get_components_of_contents(rec().codec), callbacks_of(rec().codec));
}

int soc_image_omx_socdec_do_process() {
  // Set before the sequence starts, so that a result from the component's thread is not
  // overwritten afterwards.
  rec().status = IMAGE_DEC_RUNNING;
  soc_image_omx_socdec_do();
  return rec().status;
}

// The hardware component has to be closed first, because run_sequence() starts only from
// IMAGE_ENGINE_NONE.
int soc_image_omx_socdec_jpeg_sw_dec_do() {
  soc_log_info("[SWITCH] SW JPEG DECODE ");
  rec().status = IMAGE_DEC_RUNNING;
  run_sequence(&JPEG_DEC_Contents, &ImageJpegDeccallbacks);
  return rec().status;
}

uint32_t soc_image_omx_socdec_dec_comp_fill_buffer() {
  if (rec().state != IMAGE_ENGINE_EXECUTING || g_header == nullptr) return SOC_IMAGE_ERR_STATE;
  if (OMX_FillThisBuffer(decoder(), g_header) != OMX_ErrorNone) {
    soc_log_error("[ERROR] soc_image_omx_socdec_dec_comp_fill_buffer() ");
    return SOC_IMAGE_ERR_FILL;
  }
  return 0;
}

// Returns 1 after an orderly shutdown and 0 when it had to fall back on the cleanup. Going to Idle
// first makes the component give up the buffer before the file is closed and the memory freed.
int soc_image_omx_socdec_close(int release) {
  OMX_Photo_Dec_AppPriv& r = rec();
  if (r.state != IMAGE_ENGINE_EXECUTING || to_state(OMX_StateIdle) != OMX_ErrorNone) {
    soc_image_omx_socdec_invalid_state();
    return 0;
  }
  r.state = IMAGE_ENGINE_IDLE;
  if (release != 0 && r.codec == IMAGE_CODEC_GIF && r.stop != 1) set_value(SOC_IndexImageDecDeinit, 1);
  close_file();
  to_loaded();
  free_component();
  return 1;
}

// Undoes whatever the current state implies, from the top down: Executing falls through to the
// Idle steps, while Loaded has just a buffer and a component to free. These three cases end in
// IMAGE_ENGINE_NONE.
int soc_image_omx_socdec_invalid_state() {
  switch (rec().state.load()) {
    case IMAGE_ENGINE_EXECUTING:
      to_state(OMX_StateIdle);
      [[fallthrough]];
    case IMAGE_ENGINE_IDLE:
      close_file();
      to_loaded();
      free_component();
      break;
    case IMAGE_ENGINE_LOADED:
      free_buffer();
      free_component();
      break;
    default: break;
  }
  return 1;
}
