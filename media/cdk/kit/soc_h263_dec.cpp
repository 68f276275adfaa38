// The software Sorenson H.263 decoder's entry over libavcodec. Pictures are written planar
// 4:2:0 into the caller's frame (Y width x height, then U and V of a quarter each).
#include <cstring>
#include <new>

#include "cdk/cdmx_types.h"
#include "cdk/kit/kit_lavc.h"
#include "cdk/kit/kit_video.h"

namespace {

constexpr uint32_t kMagic = 0x48323633;  // "H263"

// The decoder's state, built in memory the caller supplies at init and keeps owning; close
// releases the codec but not this block.
struct h263_dec_t {
  uint32_t magic;
  kit_lavc_t dec;
  int32_t width, height;
};
// The build stops if a change to kit_lavc_t or to this struct pushes the state past 384 bytes.
static_assert(sizeof(h263_dec_t) <= 384);

h263_dec_t* state_of(void** handle) {
  // A null handle, an empty one, or a block whose magic is not set all give null.
  auto* s = handle ? static_cast<h263_dec_t*>(*handle) : nullptr;
  return s && s->magic == kMagic ? s : nullptr;
}

// The picture size of the header, read by a probe decoder.
int seq_header(h263_dec_t* s, const h263_dec_seq_in_t* in, h263_dec_seq_out_t* out) {
  if (!in || !out || !in->data || in->length <= 0) return H263_ERR_STREAM;
  // A separate decoder takes this unit, so s->dec never sees it and can still decode the same data
  // as its first picture.
  kit_lavc_t probe;
  if (kit_lavc_open(&probe, kit_lavc_find(STD_SORENSON263, 0), 0, 0, nullptr, 0) < 0) return H263_ERR_NOT_SUPPORTED;
  bool ok = kit_lavc_send(&probe, in->data, in->length, 0) == 0;
  if (ok) kit_lavc_receive(&probe);
  // The size has to be read before the close below releases the context.
  int w = probe.ctx->width, h = probe.ctx->height;
  kit_lavc_close(&probe);
  if (!ok || w <= 0 || h <= 0) return H263_ERR_STREAM;
  *out = {};
  out->width = w;
  out->height = h;
  out->slice_size = 4096;
  // decode takes its height from here, and its width too when the caller gives none.
  s->width = w;
  s->height = h;
  return 0;
}

int decode(h263_dec_t* s, const h263_dec_input_t* in, h263_dec_output_t* out) {
  if (!in || !out || !in->data || in->length <= 0 || !in->frame) return H263_ERR_STREAM;
  std::memset(out, 0, sizeof *out);
  if (kit_lavc_send(&s->dec, in->data, in->length, 0) < 0) return H263_ERR_STREAM;
  out->consumed = in->length;
  // No picture yet is not an error: consumed is set and pic_status stays 0.
  if (kit_lavc_receive(&s->dec) != 1) return 0;
  const AVFrame* f = s->dec.frame;
  int w = in->width > 0 ? in->width : s->width;
  int h = s->height;
  // The planes are laid out for w x h, so a larger picture would overrun them. Before a sequence
  // header has been read h is 0, and every picture is refused.
  bool fits = f->format == AV_PIX_FMT_YUV420P && f->width <= w && f->height <= h;
  if (fits) {
    uint8_t* y = in->frame;
    // For 176 x 144, U starts at 25344 and V at 31680.
    uint8_t* u = y + static_cast<size_t>(w) * h;
    uint8_t* v = u + static_cast<size_t>(w) * h / 4;
    kit_copy_i420(f, y, u, v, w, w / 2, f->width, f->height);
    out->pic_status = f->key_frame ? 1 : 2;
  }
  av_frame_unref(s->dec.frame);
  return fits ? 0 : H263_ERR_STREAM;
}

}  // namespace

int SOC_H263_DEC(int op, void** handle, void* input, void* output) {
  if (op == H263_DEC_INIT) {
    auto* init = static_cast<h263_dec_init_t*>(input);
    if (!init || !init->heap || init->heap_size < static_cast<int32_t>(sizeof(h263_dec_t))) return H263_ERR_STREAM;
    if (init->format != 2) return H263_ERR_NOT_SUPPORTED;
    auto* s = new (init->heap) h263_dec_t{};
    if (kit_lavc_open(&s->dec, kit_lavc_find(STD_SORENSON263, 0), 0, 0, nullptr, 0) < 0) return H263_ERR_NOT_SUPPORTED;
    // Set only after the codec has opened, so a failed init leaves a block that state_of rejects.
    s->magic = kMagic;
    init->handle = s;
    if (handle) *handle = s;
    return 0;
  }
  h263_dec_t* s = state_of(handle);
  if (!s) return H263_ERR_STREAM;
  switch (op) {
    case H263_DEC_SEQ_HEADER:
      return seq_header(s, static_cast<const h263_dec_seq_in_t*>(input), static_cast<h263_dec_seq_out_t*>(output));
    case H263_DEC_REG_FRAME_BUFFER:
      // Nothing is registered; each decode call brings its own frame.
      return input ? 0 : H263_ERR_STREAM;
    case H263_DEC_DECODE:
      return decode(s, static_cast<const h263_dec_input_t*>(input), static_cast<h263_dec_output_t*>(output));
    case H263_DEC_CLOSE:
      kit_lavc_close(&s->dec);
      // Other copies of the handle now fail in state_of, as long as the caller keeps the memory.
      s->magic = 0;
      *handle = nullptr;
      return 0;
    default:
      return H263_ERR_STREAM;
  }
}
