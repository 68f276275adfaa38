// The scaler model's filtered path over libswscale. Each thread keeps the context of its last
// job, so a stream of frames of one size builds its filters once.
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "board/board_mem.h"
#include "scaler_job.h"

namespace {

struct sws_cache {
  SwsContext* ctx = nullptr;
  ~sws_cache() { sws_freeContext(ctx); }
};

thread_local sws_cache t_sws;

AVPixelFormat source_format(scaler_chroma c) {
  switch (c) {
    case SCALER_PLANAR_420: return AV_PIX_FMT_YUV420P;
    case SCALER_PLANAR_422: return AV_PIX_FMT_YUV422P;
    case SCALER_INTERLEAVED_420: return AV_PIX_FMT_NV12;
  }
  return AV_PIX_FMT_NONE;
}

AVPixelFormat target_format(uint32_t f) {
  return f == 0 ? AV_PIX_FMT_YUYV422 : f == 3 ? AV_PIX_FMT_YUV420P : f == 4 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_NONE;
}

uint8_t* mem(uint32_t phys) { return static_cast<uint8_t*>(board_mem_ptr(phys, 1)); }

}  // namespace

uint32_t scaler_span(uint32_t have, uint32_t out, uint32_t ratio) {
  // ratio = floor(span x 256 / out): span lies in [ceil(out x ratio / 256), (out x (ratio + 1) - 1) / 256].
  uint64_t lo = (uint64_t{out} * ratio + 255) >> 8, hi = (uint64_t{out} * (ratio + 1) - 1) >> 8;
  if (have >= lo && have <= hi) return have;
  return (uint32_t)std::clamp<uint64_t>((uint64_t{out} * ratio + 128) >> 8, 1, have);
}

bool scaler_filter_job(const scaler_picture& p, const scaler_target& t, uint32_t ratio) {
  uint32_t sw = scaler_span(p.width, t.width, ratio & 0xFFFF), sh = scaler_span(p.height, t.height, ratio >> 16);
  if (sw == t.width && sh == t.height) return false;
  int flags = (sw > t.width || sh > t.height) && sw >= t.width && sh >= t.height ? SWS_AREA : SWS_BICUBIC;
  // Growing: the Mitchell-Netravali cubic (B = C = 1/3), which rings far less at hard edges than
  // libswscale's default cubic.
  double mitchell[2] = {1.0 / 3, 1.0 / 3};
  t_sws.ctx = sws_getCachedContext(t_sws.ctx, (int)sw, (int)sh, source_format(p.chroma), (int)t.width,
                                   (int)t.height, target_format(t.format), flags, nullptr, nullptr,
                                   flags == SWS_BICUBIC ? mitchell : nullptr);
  if (!t_sws.ctx) return false;
  const uint8_t* src[4] = {mem(p.planes[0]), mem(p.planes[1]),
                           p.chroma == SCALER_INTERLEAVED_420 ? nullptr : mem(p.planes[2]), nullptr};
  int src_stride[4] = {(int)p.luma_stride, (int)p.chroma_stride,
                       p.chroma == SCALER_INTERLEAVED_420 ? 0 : (int)p.chroma_stride, 0};
  uint8_t* dst[4] = {mem(t.planes[0]), nullptr, nullptr, nullptr};
  int dst_stride[4] = {(int)t.luma_stride, 0, 0, 0};
  if (t.format == 3) {
    dst[1] = mem(t.planes[1]);
    dst[2] = mem(t.planes[2]);
    dst_stride[1] = dst_stride[2] = (int)t.chroma_stride;
  }
  return sws_scale(t_sws.ctx, src, src_stride, 0, (int)sh, dst, dst_stride) == (int)t.height;
}
