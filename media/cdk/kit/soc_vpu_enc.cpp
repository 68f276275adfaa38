// The hardware encoder's entry over libavcodec (MPEG-4 part 2; H.264 through libx264). The
// source picture and the bitstream buffer are reached by physical address, as the hardware
// reads and writes them; the state lives in the bit-work buffer.
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "cdk/cdk_core.h"
#include "cdk/cdmx_types.h"
#include "cdk/kit/kit_video.h"

namespace {

// Stored as the last step of a successful init and cleared at close, so state_of turns away a
// buffer whose init failed or whose encoder was closed.
constexpr uint32_t kMagic = 0x56505545;  // "VPUE"

struct mapping_t {
  // The address and size stay as they were passed to the map call: map_bs compares both before it
  // reuses the mapping, and the unmap call is given the same size.
  uint32_t phys, size;
  uint8_t* virt;
  int fd;
};

struct vpu_enc_t {
  uint32_t magic;
  vpu_enc_init_t init;
  AVCodecContext* ctx;
  AVFrame* frame;
  AVPacket* pkt;
  mapping_t bs;  // the bitstream buffer as last mapped
  int64_t pts;
};

vpu_enc_t* state_of(void** handle) {
  auto* s = handle ? static_cast<vpu_enc_t*>(*handle) : nullptr;
  return s && s->magic == kMagic ? s : nullptr;
}

uint8_t* map_bs(vpu_enc_t* s, uint32_t phys, uint32_t size) {
  // A smaller request at the same address reuses the mapping: after 4096 bytes were mapped, 1024
  // are served from it, while 8192 or another address unmaps and maps again.
  if (s->bs.virt && s->bs.phys == phys && s->bs.size >= size) return s->bs.virt;
  if (s->bs.virt && cdk_sys_free_virtual_addr) cdk_sys_free_virtual_addr(&s->bs.fd, s->bs.virt, s->bs.size);
  // The old mapping is forgotten before the new attempt, so a failed map leaves virt null and the
  // next call tries again.
  s->bs = {phys, size, nullptr, -1};
  if (cdk_sys_malloc_virtual_addr) s->bs.virt = static_cast<uint8_t*>(cdk_sys_malloc_virtual_addr(&s->bs.fd, phys, size));
  return s->bs.virt;
}

// Works on a half-built state too, since each member is tested first; enc_init relies on that when
// an allocation or the codec open fails.
void release(vpu_enc_t* s) {
  if (s->ctx) avcodec_free_context(&s->ctx);
  if (s->frame) av_frame_free(&s->frame);
  if (s->pkt) av_packet_free(&s->pkt);
  if (s->bs.virt && cdk_sys_free_virtual_addr) cdk_sys_free_virtual_addr(&s->bs.fd, s->bs.virt, s->bs.size);
  s->bs = {};
}

int enc_init(void** handle, const vpu_enc_init_t* in, vpu_enc_initial_info_t* info) {
  // Both dimensions must be even because the 4:2:0 chroma planes are half as wide and half as
  // high.
  if (!handle || !in || !in->bit_work_virt || in->width < 16 || in->height < 16 || in->width > 1920 ||
      in->height > 1088 || (in->width & 1) || (in->height & 1))
    return VPU_RET_INVALID_PARAM;
  const AVCodec* codec = in->codec == STD_MPEG4 ? avcodec_find_encoder(AV_CODEC_ID_MPEG4)
                         : in->codec == STD_H264 ? avcodec_find_encoder(AV_CODEC_ID_H264)
                                                 : nullptr;
  if (!codec) return VPU_RET_CODEC_UNSUPPORTED;
  // The state is built in the caller's work buffer, which must be large and aligned enough for it
  // and stay in place until close. The value-initialisation also wipes the magic of an earlier
  // use.
  auto* s = new (in->bit_work_virt) vpu_enc_t{};
  s->init = *in;
  s->ctx = avcodec_alloc_context3(codec);
  s->frame = av_frame_alloc();
  s->pkt = av_packet_alloc();
  if (!s->ctx || !s->frame || !s->pkt) {
    release(s);
    return VPU_RET_FAILURE;
  }
  AVCodecContext* c = s->ctx;
  c->width = in->width;
  c->height = in->height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one picture, matching the pts that enc_encode raises by one per call; a rate of
  // zero or less becomes 30.
  c->time_base = {1, in->frame_rate > 0 ? in->frame_rate : 30};
  c->framerate = {c->time_base.den, 1};
  c->gop_size = in->gop > 0 ? in->gop : 30;
  c->max_b_frames = 0;  // one picture in, one out
  c->thread_count = 1;
  // Puts the stream headers into extradata, from which enc_header cuts its parts.
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (in->bitrate_kbps > 0) {
    c->bit_rate = static_cast<int64_t>(in->bitrate_kbps) * 1000;
  } else {
    // Without a bitrate MPEG-4 runs at a fixed quantiser; FF_QP2LAMBDA converts a quantiser to
    // libavcodec's lambda scale, and enc_encode sets the quality again for each picture.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 4;
  }
  if (avcodec_open2(c, codec, nullptr) < 0) {
    release(s);
    return VPU_RET_FAILURE;
  }
  s->magic = kMagic;
  *handle = s;
  // The second value is the byte size of a 4:2:0 picture with both sides rounded up to 16:
  // 1920x1080 counts as 1920x1088 and gives 3133440.
  if (info) *info = {2, ((in->width + 15) & ~15) * ((in->height + 15) & ~15) * 3 / 2};
  return VPU_RET_OK;
}

// The header part of the given type: a stretch of the encoder's global header between start
// codes. MPEG-4: VOS (B0), visual object (B5, with the object start 00-1F), VOL (20-2F).
// H.264: the SPS (7) and PPS (8) units.
bool find_part(const uint8_t* d, int n, int32_t type, int* from, int* to) {
  // The code byte after 00 00 01 must also lie inside the data. A four-byte start code matches at
  // its second zero, so its first zero falls to the part before.
  auto is_start = [&](int i) { return i + 3 < n && !d[i] && !d[i + 1] && d[i + 2] == 1; };
  auto opens = [&](uint8_t code) {
    switch (type) {
      case MPEG4_VOS_HEADER: return code == 0xB0;
      case MPEG4_VIS_HEADER: return code == 0xB5;
      case MPEG4_VOL_HEADER: return code >= 0x20 && code <= 0x2F;
      // The low five bits are the unit type and the upper ones its priority, so 0x67 and 0x27 both
      // count as an SPS.
      case AVC_SPS_RBSP: return (code & 0x1F) == 7;
      case AVC_PPS_RBSP: return (code & 0x1F) == 8;
      default: return false;
    }
  };
  auto closes = [&](uint8_t code) {
    if (type == MPEG4_VIS_HEADER) return code >= 0x20 && code <= 0x2F;  // the object start stays in
    if (type == MPEG4_VOL_HEADER) return code < 0x20 || code > 0x2F;
    return true;
  };
  *from = -1;
  for (int i = 0; i < n; ++i) {
    if (!is_start(i)) continue;
    uint8_t code = d[i + 3];
    // Only a start code after the opening one can close the part. In 00 00 01 B0 01 00 00 01 B5
    // the VOS header opens at 0 and closes at 5, which makes it five bytes long.
    if (*from < 0) {
      if (opens(code)) *from = i;
    } else if (closes(code)) {
      *to = i;
      return true;
    }
  }
  *to = n;
  // A part with no closing code runs to the end of the data; from is still -1 if nothing opened.
  return *from >= 0;
}

// h->size is the buffer's capacity on entry and the header's length on success; on an error it is
// left alone.
int enc_header(vpu_enc_t* s, vpu_enc_header_in_t* h) {
  if (!h || h->size <= 0) return VPU_RET_INVALID_PARAM;
  int from = 0, to = 0;
  if (!find_part(s->ctx->extradata, s->ctx->extradata_size, h->type, &from, &to)) return VPU_RET_INVALID_PARAM;
  int len = to - from;
  if (len > h->size) return VPU_ENC_ERR_WRAP;
  uint8_t* bs = map_bs(s, h->bs_phys, static_cast<uint32_t>(h->size));
  if (!bs) return VPU_RET_FAILURE;
  std::memcpy(bs, s->ctx->extradata + from, static_cast<size_t>(len));
  h->size = len;
  return VPU_RET_OK;
}

int enc_encode(vpu_enc_t* s, const vpu_enc_input_t* in, vpu_enc_output_t* out) {
  if (!in || !out || in->bs_size <= 0) return VPU_RET_INVALID_PARAM;
  int w = s->init.width, h = s->init.height;
  // A 176x144 picture has 25344 luma bytes and 6336 in each chroma plane.
  uint32_t luma = static_cast<uint32_t>(w * h), chroma = luma / 4;
  int fds[3] = {-1, -1, -1};
  uint8_t* planes[3] = {};
  const uint32_t phys[3] = {in->y_phys, in->cb_phys, in->cr_phys};
  int r = VPU_RET_OK;
  for (int p = 0; p < 3 && cdk_sys_malloc_virtual_addr; ++p)
    planes[p] = static_cast<uint8_t*>(cdk_sys_malloc_virtual_addr(&fds[p], phys[p], p ? chroma : luma));
  AVFrame* f = s->frame;
  if (!planes[0] || !planes[1] || !planes[2]) r = VPU_RET_FAILURE;
  if (r == VPU_RET_OK) {
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    for (int p = 0; p < 3; ++p) {
      // The frame borrows the mapped planes and owns no buffer, so avcodec_send_frame copies the
      // picture and the planes can be unmapped right after.
      f->data[p] = planes[p];
      f->linesize[p] = p ? w / 2 : w;
    }
    f->pts = s->pts++;
    // The caller's quantiser is divided by 4 for the codec's scale: the default 23 gives 118 * 23
    // / 4 = 678, a quantiser of about 5.75.
    if (s->init.bitrate_kbps <= 0) f->quality = FF_QP2LAMBDA * (in->quant > 0 ? in->quant : 23) / 4;
    if (avcodec_send_frame(s->ctx, f) < 0 || avcodec_receive_packet(s->ctx, s->pkt) < 0) r = VPU_RET_FAILURE;
  }
  // Runs on failure as well, so planes that did map are given back when another one did not.
  for (int p = 0; p < 3; ++p)
    if (planes[p] && cdk_sys_free_virtual_addr) cdk_sys_free_virtual_addr(&fds[p], planes[p], p ? chroma : luma);
  // Leaves no pointers to the unmapped planes in the frame, which is kept for the next call.
  std::memset(f->data, 0, sizeof f->data);
  if (r != VPU_RET_OK) return r;
  int n = s->pkt->size;
  bool key = s->pkt->flags & AV_PKT_FLAG_KEY;
  if (n > in->bs_size) {
    av_packet_unref(s->pkt);
    return VPU_ENC_ERR_WRAP;
  }
  // The output points into this cached mapping, so it holds only until a later call maps another
  // range or the encoder is closed.
  uint8_t* bs = map_bs(s, in->bs_phys, static_cast<uint32_t>(in->bs_size));
  if (!bs) {
    av_packet_unref(s->pkt);
    return VPU_RET_FAILURE;
  }
  std::memcpy(bs, s->pkt->data, static_cast<size_t>(n));
  av_packet_unref(s->pkt);
  *out = {0, bs, n, key ? 0 : 1, 0};
  return VPU_RET_OK;
}

}  // namespace

int SOC_VPU_ENC(int op, void** handle, void* input, void* output) {
  if (op == VPU_ENC_INIT)
    return enc_init(handle, static_cast<const vpu_enc_init_t*>(input), static_cast<vpu_enc_initial_info_t*>(output));
  vpu_enc_t* s = state_of(handle);
  if (!s) return VPU_RET_INVALID_HANDLE;
  switch (op) {
    // The frame buffers are only checked for presence, as libavcodec keeps its own reference
    // pictures.
    case VPU_ENC_REG_FRAME_BUFFER:
      return input ? VPU_RET_OK : VPU_RET_INVALID_PARAM;
    case VPU_ENC_PUT_HEADER:
      return enc_header(s, static_cast<vpu_enc_header_in_t*>(input));
    case VPU_ENC_ENCODE:
      return enc_encode(s, static_cast<const vpu_enc_input_t*>(input), static_cast<vpu_enc_output_t*>(output));
    case VPU_ENC_CLOSE:
      release(s);
      // The memory belongs to the caller, so the state is marked dead instead of being freed.
      s->magic = 0;
      *handle = nullptr;
      return VPU_RET_OK;
    default:
      return VPU_RET_INVALID_COMMAND;
  }
}
