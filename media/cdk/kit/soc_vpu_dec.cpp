// The hardware decoder's entry. The decoding itself runs over libavcodec; what the entry keeps
// is the hardware's contract: pictures land in the registered frame buffers (a Y plane and one
// interleaved CbCr plane, stride = width rounded up to 16), each buffer is taken at decode,
// shown once and stays out of use until its display index is cleared, and every run ends with
// the run register and the completion wait of the init record.
#include <cstring>
#include <new>

#include "cdk/cdmx_types.h"
#include "cdk/kit/kit_lavc.h"
#include "cdk/kit/kit_vpu_adapt.h"
#include "cdk/kit/kit_video.h"
#include "cdk/kit/kit_vpu_pic.h"
#include "sys/sys_reg.h"

namespace {

constexpr uint32_t kVpuRegRun = 0x000;
constexpr int kMaxFrames = 32;
constexpr uint32_t kMagic = 0x56505544;  // "VPUD"

enum slot_state_t : uint8_t { SLOT_FREE, SLOT_DECODING, SLOT_SHOWN };
struct slot_t {
  slot_state_t state;
  int64_t seq;    // decode number of the picture it was taken for
  bool lav_held;  // libavcodec decoded the luma into it and still references it
};

// Lives at the start of the bit-work buffer, as the hardware's state would.
struct vpu_dec_t {
  uint32_t magic;
  vpu_dec_init_t init;
  const AVCodec* codec;
  kit_lavc_t dec;
  bool have_seq;
  vpu_dec_initial_info_t info;
  int depth;  // pictures the decoder may hold back for reordering
  int stride, rows;
  uint32_t frame_size;
  bool registered;
  vpu_dec_buffer_t buf;
  slot_t slot[kMaxFrames];
  int64_t seq;
  int prev_disp;
  int refs;     // reference pictures the stream keeps (H.264), counted into the minimum
  int pending;  // slot the picture being decoded may take directly, -1 none
  int lav_held; // slots with lav_held set
  AVBufferPool* chroma_pool;
  int chroma_pool_size;
  kit_adapt_t adapt;  // VC-1 and RealVideo layouts
};

bool adapted(const vpu_dec_t* s) { return s->init.codec == STD_VC1 || s->init.codec == STD_RV; }
static_assert(sizeof(vpu_dec_t) < 0xE5000);

vpu_dec_t* state_of(void** handle) {
  vpu_dec_t* s = handle ? static_cast<vpu_dec_t*>(*handle) : nullptr;
  return s && s->magic == kMagic ? s : nullptr;
}

int align16(int v) { return (v + 15) & ~15; }

void run_hw(vpu_dec_t* s) {
  if (s->init.reg_base) sys_writel(1, reinterpret_cast<volatile void*>(s->init.reg_base + kVpuRegRun));
  if (s->init.interrupt) s->init.interrupt();
}

vpu_frame_addr_t frame_addr(const vpu_dec_t* s, int i) {
  vpu_frame_addr_t a{};
  if (i < 0) return a;
  uint32_t off = static_cast<uint32_t>(i) * s->frame_size;
  uint32_t luma = static_cast<uint32_t>(s->stride) * static_cast<uint32_t>(s->rows);
  a.phys[0] = s->buf.frame_phys + off;
  a.phys[1] = a.phys[0] + luma;
  a.phys[2] = a.phys[1] + 1;
  a.virt[0] = s->buf.frame_virt + off;
  a.virt[1] = a.virt[0] + luma;
  a.virt[2] = a.virt[1] + 1;
  return a;
}

int free_slot(const vpu_dec_t* s) {
  for (int i = 0; i < s->buf.count; ++i)
    if (s->slot[i].state == SLOT_FREE && !s->slot[i].lav_held) return i;
  return -1;
}

// A picture the decoder never handed out (dropped as broken) gives its buffer back once it is
// older than any picture still reordered.
void expire_slots(vpu_dec_t* s) {
  for (int i = 0; i < s->buf.count; ++i)
    if (s->slot[i].state == SLOT_DECODING && s->slot[i].seq < s->seq - (s->depth + 4)) s->slot[i].state = SLOT_FREE;
}

// H.264 decodes its luma straight into the frame buffer taken for the picture (the chroma into
// a scratch plane pair, interleaved when the picture is handed out). libavcodec keeps such a
// buffer as a reference after it is shown and cleared: the slot stays out of use until
// libavcodec lets it go (lav_held). The minimum count holds the stream's references, and
// direct use stops while six slots are not clear of libavcodec, so decoding never waits on it.
constexpr int kUnheldSlots = 6;

int slot_of(const vpu_dec_t* s, const uint8_t* y) {
  if (!s->registered || !s->frame_size || y < s->buf.frame_virt) return -1;
  size_t off = static_cast<size_t>(y - s->buf.frame_virt);
  if (off % s->frame_size) return -1;
  size_t i = off / s->frame_size;
  return i < static_cast<size_t>(s->buf.count) ? static_cast<int>(i) : -1;
}

void release_luma(void* opaque, uint8_t* y) {
  auto* s = static_cast<vpu_dec_t*>(opaque);
  int i = slot_of(s, y);
  if (i >= 0 && s->slot[i].lav_held) {
    s->slot[i].lav_held = false;
    --s->lav_held;
  }
}

int get_buffer(AVCodecContext* c, AVFrame* f, int flags) {
  auto* s = static_cast<vpu_dec_t*>(c->opaque);
  int i = s->pending;
  if (i < 0 || f->format != AV_PIX_FMT_YUV420P || s->slot[i].lav_held || s->lav_held >= s->buf.count - kUnheldSlots)
    return avcodec_default_get_buffer2(c, f, flags);
  int w = f->width, h = f->height;
  int align[AV_NUM_DATA_POINTERS];
  avcodec_align_dimensions2(c, &w, &h, align);
  uint8_t* y = frame_addr(s, i).virt[0];
  // The rows past the picture the decoder may touch lie in the buffer's own CbCr plane, which
  // is written only when the picture is handed out.
  if (w > s->stride || static_cast<uint64_t>(h) * static_cast<uint64_t>(s->stride) > s->frame_size ||
      s->stride % align[0] || reinterpret_cast<uintptr_t>(y) % 64)
    return avcodec_default_get_buffer2(c, f, flags);
  int cstride = (s->stride / 2 + 63) & ~63;
  int cplane = cstride * (h / 2 + 2);
  if (!s->chroma_pool || s->chroma_pool_size != 2 * cplane) {
    av_buffer_pool_uninit(&s->chroma_pool);  // freed once its last buffer comes back
    s->chroma_pool = av_buffer_pool_init(2 * cplane + 64, nullptr);
    s->chroma_pool_size = 2 * cplane;
    if (!s->chroma_pool) return AVERROR(ENOMEM);
  }
  f->buf[1] = av_buffer_pool_get(s->chroma_pool);
  f->buf[0] = av_buffer_create(y, static_cast<size_t>(h) * static_cast<size_t>(s->stride), release_luma, s, 0);
  if (!f->buf[0] || !f->buf[1]) {
    av_buffer_unref(&f->buf[0]);
    av_buffer_unref(&f->buf[1]);
    return AVERROR(ENOMEM);
  }
  f->data[0] = y;
  f->linesize[0] = s->stride;
  f->data[1] = f->buf[1]->data;
  f->data[2] = f->data[1] + cplane;
  f->linesize[1] = f->linesize[2] = cstride;
  f->extended_data = f->data;
  s->slot[i].lav_held = true;
  ++s->lav_held;
  s->pending = -1;
  return 0;
}

int open_decoder(vpu_dec_t* s) {
  int w = s->adapt.width > 0 ? s->adapt.width : s->init.width;
  int h = s->adapt.height > 0 ? s->adapt.height : s->init.height;
  if (kit_lavc_open(&s->dec, s->codec, w, h, s->adapt.extra, s->adapt.extra_len) < 0) return -1;
  if (s->init.codec == STD_H264 && (s->codec->capabilities & AV_CODEC_CAP_DR1)) {
    s->dec.ctx->opaque = s;
    s->dec.ctx->get_buffer2 = get_buffer;
  }
  return 0;
}

// Puts the decoder's picture into its frame buffer and fills the display words. False when
// the picture cannot be shown (no buffer, a size beyond the registered buffers).
bool emit(vpu_dec_t* s, vpu_dec_output_t* out) {
  const AVFrame* f = s->dec.frame;
  int i = -1;
  for (int k = 0; k < s->buf.count; ++k)
    if (s->slot[k].state == SLOT_DECODING && s->slot[k].seq == f->pts) i = k;
  int direct = f->buf[0] && f->buf[0]->data == f->data[0] ? slot_of(s, f->data[0]) : -1;
  if (direct >= 0 && !s->slot[direct].lav_held) direct = -1;
  if (direct >= 0) {
    if (i >= 0 && i != direct) s->slot[i].state = SLOT_FREE;
    i = direct;
  } else if (i >= 0 && s->slot[i].lav_held) {
    s->slot[i].state = SLOT_FREE;  // libavcodec holds another picture there
    i = -1;
  }
  if (i < 0) i = free_slot(s);
  bool planar = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
  if (i < 0 || !planar || f->width > s->stride || f->height > s->rows) {
    if (i >= 0) s->slot[i].state = SLOT_FREE;
    av_frame_unref(s->dec.frame);
    out->error = 1;
    return false;
  }
  vpu_frame_addr_t a = frame_addr(s, i);
  if (i == direct)
    kit_copy_cbcr(f, a.virt[1], s->stride, f->width, f->height);
  else
    kit_copy_nv12(f, a.virt[0], a.virt[1], s->stride, f->width, f->height);
  s->slot[i].state = SLOT_SHOWN;
  out->output_status = 1;
  out->disp_index = i;
  out->disp = a;
  out->prev = frame_addr(s, s->prev_disp);
  s->prev_disp = i;
  out->progressive = f->interlaced_frame ? 0 : 1;
  out->top_field_first = f->top_field_first ? 1 : 0;
  out->repeat_first_field = f->repeat_pict > 0 ? 1 : 0;
  out->pic_structure = 3;
  out->error = (f->decode_error_flags || (f->flags & AV_FRAME_FLAG_CORRUPT)) ? 1 : 0;
  av_frame_unref(s->dec.frame);
  return true;
}

// Hands out one picture the decoder has ready, if any.
void receive_one(vpu_dec_t* s, vpu_dec_output_t* out) {
  if (out->output_status == 1) return;
  if (kit_lavc_receive(&s->dec) == 1) emit(s, out);
}

void clear_output(vpu_dec_output_t* out) {
  std::memset(out, 0, sizeof *out);
  out->disp_index = -1;
  out->decoded_index = -1;
  out->pic_structure = 3;
  out->progressive = 1;
}

int dec_init(void** handle, const vpu_dec_init_t* init) {
  if (!handle || !init || !init->bit_work_virt || !init->bs_virt || init->bs_size <= 0) return VPU_RET_INVALID_PARAM;
  const AVCodec* codec = kit_lavc_find(init->codec, 0);
  if (!codec || init->codec == STD_WMV78 || init->codec == STD_SORENSON263) return VPU_RET_CODEC_UNSUPPORTED;
  vpu_dec_t* s = new (init->bit_work_virt) vpu_dec_t{};
  s->magic = kMagic;
  s->init = *init;
  s->codec = codec;
  s->prev_disp = -1;
  s->pending = -1;
  *handle = s;
  return VPU_RET_OK;
}

int frame_rate_word(AVRational r) {
  while (r.num > 0xFFFF || r.den > 0x10000) {
    r.num /= 2;
    r.den /= 2;
  }
  if (r.num <= 0 || r.den <= 0) return 0;
  return r.num | (r.den - 1) << 16;
}

// The kit's profile code: the index of the profile among its codec's names.
int profile_code(int codec, int p) {
  switch (codec) {
    case STD_H264: return p == 66 || p == 578 ? 0 : p == 77 ? 1 : p == 88 ? 2 : p >= 100 ? 3 : 4;
    case STD_MPEG2: return p >= 1 && p <= 5 ? 5 - p : 5;
    case STD_MPEG4: return p == 0 ? 0 : p == 15 ? 1 : p == 12 ? 2 : 3;
    default: return 0;
  }
}

int dec_seq_header(vpu_dec_t* s, const int32_t* bytes, vpu_dec_initial_info_t* info) {
  if (!bytes || *bytes <= 0 || *bytes > s->init.bs_size) return VPU_RET_INVALID_PARAM;
  run_hw(s);
  const uint8_t* unit = s->init.bs_virt;
  int unit_len = *bytes;
  if (adapted(s)) {  // the sequence header travels as extra data; the frame decodes bare
    if (kit_adapt_seq(&s->adapt, s->init.codec, unit, unit_len) < 0 ||
        !kit_adapt_unit(&s->adapt, s->init.codec, unit, unit_len, &unit, &unit_len))
      return VPU_RET_NO_SEQUENCE;
    s->codec = kit_lavc_find(s->init.codec, s->adapt.fourcc);
  }
  // A probe decoder reads the headers; the stream then decodes from its start in a fresh one.
  kit_lavc_t probe;
  int pw = s->adapt.width > 0 ? s->adapt.width : s->init.width;
  int ph = s->adapt.height > 0 ? s->adapt.height : s->init.height;
  if (kit_lavc_open(&probe, s->codec, pw, ph, s->adapt.extra, s->adapt.extra_len) < 0) return VPU_RET_NO_SEQUENCE;
  // A VC-1 or RealVideo sequence is known from its header alone: a frame that fails still
  // leaves the size.
  bool sent = kit_lavc_send(&probe, unit, unit_len, 0) == 0 || adapted(s);
  bool interlaced = false;
  if (sent && kit_lavc_receive(&probe) == 1) interlaced = probe.frame->interlaced_frame;
  AVCodecContext* c = probe.ctx;
  vpu_dec_initial_info_t n{};
  n.width = c->width;
  n.height = c->height;
  n.frame_rate = frame_rate_word(c->framerate);
  s->depth = s->init.codec == STD_H264 ? (c->has_b_frames > 2 ? c->has_b_frames : 2)
             : (s->init.codec == STD_MPEG2 || s->init.codec == STD_MPEG4) ? 1 : 0;
  n.profile = profile_code(s->init.codec, c->profile);
  n.level = c->level < 0 ? 0 : c->level;
  n.aspect_ratio = c->sample_aspect_ratio.num > 0 ? 1 : 0;
  s->refs = s->init.codec == STD_H264 && c->refs > 0 ? (c->refs > 16 ? 16 : c->refs) + 1 : 0;
  kit_lavc_close(&probe);
  if (!sent || n.width <= 0 || n.height <= 0) return VPU_RET_NO_SEQUENCE;
  n.interlace = interlaced ? 1 : 0;
  n.min_frame_count = s->depth + 2 + s->refs;
  n.frame_delay = s->depth;
  s->stride = align16(n.width);
  s->rows = align16(n.height);
  uint64_t size = static_cast<uint64_t>(s->stride) * static_cast<uint64_t>(s->rows) * 3 / 2;
  n.min_frame_size = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
  kit_lavc_close(&s->dec);
  if (open_decoder(s) < 0) return VPU_RET_FAILURE;
  s->info = n;
  s->have_seq = true;
  s->registered = false;
  if (info) *info = n;
  return VPU_RET_OK;
}

int dec_register(vpu_dec_t* s, const vpu_dec_buffer_t* b) {
  if (!s->have_seq) return VPU_RET_WRONG_CALL_SEQUENCE;
  if (!b || !b->frame_virt || b->count > kMaxFrames) return VPU_RET_INVALID_PARAM;
  if (b->count < s->info.min_frame_count) return VPU_RET_INSUFFICIENT_FRAME_BUFFERS;
  if (s->lav_held > 0) {  // pictures in the old buffers: a fresh decoder lets them go
    kit_lavc_close(&s->dec);
    if (open_decoder(s) < 0) return VPU_RET_FAILURE;
  }
  s->buf = *b;
  s->frame_size = static_cast<uint32_t>(s->info.min_frame_size);
  for (slot_t& sl : s->slot) sl = {SLOT_FREE, 0, false};
  s->prev_disp = -1;
  s->registered = true;
  return VPU_RET_OK;
}

// End of stream: hands out one picture still held for reordering.
int dec_drain(vpu_dec_t* s, vpu_dec_output_t* out) {
  kit_lavc_send(&s->dec, nullptr, 0, 0);
  receive_one(s, out);
  return out->output_status == 1 ? VPU_RET_OK : VPU_RET_NO_INPUT;
}

int dec_decode(vpu_dec_t* s, const vpu_dec_input_t* in, vpu_dec_output_t* out) {
  if (!s->registered) return VPU_RET_WRONG_CALL_SEQUENCE;
  if (!in || !out) return VPU_RET_INVALID_PARAM;
  clear_output(out);
  run_hw(s);
  const uint8_t* data = in->bs_virt ? in->bs_virt : s->init.bs_virt;
  if (in->size < 0 || in->size > s->init.bs_size) return VPU_RET_INVALID_PARAM;
  if (in->size == 0) return dec_drain(s, out);
  int size = in->size;
  if (adapted(s) && !kit_adapt_unit(&s->adapt, s->init.codec, data, size, &data, &size)) {
    out->error = 1;
    return VPU_RET_FAILURE;
  }
  expire_slots(s);
  kit_pic_scan_t pic = kit_vpu_pic_scan(s->init.codec, data, size);
  out->pic_type = pic.type;
  bool skip = in->skip_mode == 3 || (in->frame_search > 0 && pic.has_picture && !pic.key) ||
              (in->skip_mode == 2 && pic.type == 2);
  if (skip) {
    receive_one(s, out);
    return VPU_RET_OK;  // input used without a picture
  }
  int d = -1;
  if (pic.has_picture) {
    d = free_slot(s);
    if (d < 0) {
      out->decoding_status = 4;
      receive_one(s, out);
      return VPU_RET_OK;
    }
    s->slot[d].state = SLOT_DECODING;
    s->slot[d].seq = ++s->seq;
  }
  int64_t tag = d >= 0 ? s->seq : AV_NOPTS_VALUE;
  s->pending = d;
  int r = kit_lavc_send(&s->dec, data, size, tag);
  if (r == 1) {  // the decoder holds a picture out: hand it out, then the unit goes in
    receive_one(s, out);
    s->pending = d;
    r = kit_lavc_send(&s->dec, data, size, tag);
    if (r == 1) {
      s->pending = -1;
      if (d >= 0) s->slot[d].state = SLOT_FREE;
      out->decoding_status = 4;
      return VPU_RET_OK;
    }
  }
  s->pending = -1;
  if (r < 0) {
    if (d >= 0) s->slot[d].state = SLOT_FREE;
    out->error = 1;
    return VPU_RET_FAILURE;
  }
  out->decoding_status = d >= 0 ? 1 : 0;
  out->decoded_index = d;
  out->decoded = frame_addr(s, d);
  receive_one(s, out);
  // A picture beyond the registered buffers was refused: the unit failed.
  return out->error && out->output_status != 1 ? VPU_RET_FAILURE : VPU_RET_OK;
}

int dec_clear(vpu_dec_t* s, const int32_t* index) {
  if (!s->registered || !index) return VPU_RET_WRONG_CALL_SEQUENCE;
  int i = *index;
  if (i < 0 || i >= s->buf.count || s->slot[i].state != SLOT_SHOWN) return VPU_RET_INVALID_PARAM;
  s->slot[i].state = SLOT_FREE;
  return VPU_RET_OK;
}

int dec_close(void** handle, vpu_dec_t* s) {
  kit_lavc_close(&s->dec);
  av_buffer_pool_uninit(&s->chroma_pool);
  kit_adapt_free(&s->adapt);
  s->magic = 0;
  s->~vpu_dec_t();
  *handle = nullptr;
  return VPU_RET_OK;
}

}  // namespace

int SOC_VPU_DEC(int op, void** handle, void* input, void* output) {
  if (op == VPU_DEC_INIT) return dec_init(handle, static_cast<const vpu_dec_init_t*>(input));
  vpu_dec_t* s = state_of(handle);
  if (!s) return VPU_RET_INVALID_HANDLE;
  switch (op) {
    case VPU_DEC_SEQ_HEADER:
      return dec_seq_header(s, static_cast<const int32_t*>(input), static_cast<vpu_dec_initial_info_t*>(output));
    case VPU_DEC_REG_FRAME_BUFFER:
      return dec_register(s, static_cast<const vpu_dec_buffer_t*>(input));
    case VPU_DEC_DECODE:
      return dec_decode(s, static_cast<const vpu_dec_input_t*>(input), static_cast<vpu_dec_output_t*>(output));
    case VPU_DEC_BUF_FLAG_CLEAR:
      return dec_clear(s, static_cast<const int32_t*>(input));
    case VPU_DEC_BUF_FLUSH: {
      if (!s->registered || !output) return VPU_RET_WRONG_CALL_SEQUENCE;
      auto* out = static_cast<vpu_dec_output_t*>(output);
      clear_output(out);
      return dec_drain(s, out);
    }
    case VPU_DEC_GET_RING_BUFFER_STATUS:
      if (output) std::memset(output, 0, 2 * sizeof(int32_t));
      return VPU_RET_OK;
    case VPU_DEC_FILL_RING_BUFFER_AUTO:
      return VPU_RET_OK;
    case VPU_DEC_CLOSE:
      return dec_close(handle, s);
    default:
      return VPU_RET_INVALID_COMMAND;
  }
}
