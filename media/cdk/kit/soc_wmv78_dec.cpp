// The software WMV7/WMV8 decoder's entry over libavcodec (failures are positive codes). It decodes into the two frames of its
// init record in turn (current, then reference) and points the output table at the picture.
#include <cstring>
#include <utility>

#include "cdk/cdmx_types.h"
#include "cdk/kit/kit_lavc.h"
#include "cdk/kit/kit_video.h"

// The decoder's variable-length code tables live inside libavcodec; the record keeps the slot.
const uint8_t WMV78_Huff_table[16] = {};

namespace {

constexpr uint32_t kMagic = 0x574D5638;  // "WMV8"

struct wmv78_dec_t {
  uint32_t magic;
  kit_lavc_t dec;
  wmv78_dec_init_t init;
  void (*free)(void*);
};

wmv78_dec_t* state_of(void** handle) {
  auto* s = handle ? static_cast<wmv78_dec_t*>(*handle) : nullptr;
  return s && s->magic == kMagic ? s : nullptr;
}

// Positive strides matter because decode compares the picture's width with y_stride before
// copying.
bool frame_ok(const wmv78_frame_t* f) { return f && f->y && f->u && f->v && f->y_stride > 0 && f->uv_stride > 0; }

int init_dec(void** handle, const wmv78_dec_init_t* in) {
  if (!handle || !in || !in->malloc || !in->free || !frame_ok(in->current) || !frame_ok(in->reference) ||
      !in->output || in->width <= 0 || in->height <= 0)
    return 1;
  // The record comes from the caller's allocator, so both the failed open below and the close hand
  // it back through the caller's free.
  auto* s = static_cast<wmv78_dec_t*>(in->malloc(sizeof(wmv78_dec_t)));
  if (!s) return 2;
  *s = {};
  // A shallow copy: the two frame records and the output table must outlive the decoder, since
  // decode writes through these pointers.
  s->init = *in;
  s->free = in->free;
  const uint8_t* extra = in->extra_len > 0 ? in->extra : nullptr;
  if (kit_lavc_open(&s->dec, kit_lavc_find(STD_WMV78, in->fourcc), in->width, in->height, extra, in->extra_len) < 0) {
    in->free(s);
    return 3;
  }
  s->magic = kMagic;
  *handle = s;
  return 0;
}

int decode(wmv78_dec_t* s, const wmv78_dec_input_t* in, wmv78_dec_output_t* out) {
  if (!in || !out || !in->data || in->length <= 0) return 1;
  *out = {1, 0};
  if (kit_lavc_send(&s->dec, in->data, in->length, 0) < 0) return 4;
  // No picture yet still counts as success; out keeps the values preset above.
  if (kit_lavc_receive(&s->dec) != 1) return 0;
  const AVFrame* f = s->dec.frame;
  wmv78_frame_t* cur = s->init.current;
  // A picture larger than the init size or wider than the luma stride is refused with 5 and
  // nothing is copied.
  bool fits = f->format == AV_PIX_FMT_YUV420P && f->width <= cur->y_stride && f->width <= s->init.width &&
              f->height <= s->init.height;
  if (fits) {
    kit_copy_i420(f, cur->y, cur->u, cur->v, cur->y_stride, cur->uv_stride, f->width, f->height);
    *s->init.output = *cur;
    // Swaps the contents of the caller's records, not the pointers, and only after the output was
    // filled. The next picture then goes into the other buffer, so the one just handed out
    // survives one more decode.
    std::swap(*s->init.current, *s->init.reference);
    out->pic_type = f->key_frame ? 0 : 1;
    out->decoding_status = 1;
  }
  // Needed on the refused path too, so that the frame's buffers are not held.
  av_frame_unref(s->dec.frame);
  return fits ? 0 : 5;
}

}  // namespace

int SOC_WMV78_DEC(int op, void** handle, void* input, void* output) {
  if (op == WMV78_DEC_INIT) return init_dec(handle, static_cast<const wmv78_dec_init_t*>(input));
  wmv78_dec_t* s = state_of(handle);
  if (!s) return 1;
  switch (op) {
    case WMV78_DEC_DECODE:
      return decode(s, static_cast<const wmv78_dec_input_t*>(input), static_cast<wmv78_dec_output_t*>(output));
    case WMV78_DEC_CLOSE:
      // Must come first, because the codec context is reached through the record freed below.
      kit_lavc_close(&s->dec);
      s->magic = 0;
      s->free(s);
      *handle = nullptr;
      return 0;
    default:
      return 1;
  }
}
