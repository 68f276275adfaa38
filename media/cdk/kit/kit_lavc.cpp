/*
 * Wraps one libavcodec decoder as a send and receive pair and copies its pictures out as NV12 or
 * I420. A caller finds the decoder, opens it, then sends each access unit and receives until no
 * picture is left; an empty unit starts the drain at the end of the stream. The draining flag ties
 * the two ends together, since the next real unit after a drain resets the decoder. The copies
 * take 8-bit planar 4:2:0 pictures.
 */
#include "cdk/kit/kit_lavc.h"

#include <cstring>

#include "cdk/cdk_detect.h"
#include "cdk/cdmx_types.h"

const AVCodec* kit_lavc_find(int codec, uint32_t fourcc) {
  AVCodecID id = AV_CODEC_ID_NONE;
  switch (codec) {
    case STD_H264: id = AV_CODEC_ID_H264; break;
    case STD_VC1:
      // The FourCC only picks out the WMV3 variant; any other value under this number gets the
      // VC-1 decoder.
      id = (fourcc == cdk_fourcc("WMV3") || fourcc == cdk_fourcc("wmv3")) ? AV_CODEC_ID_WMV3 : AV_CODEC_ID_VC1;
      break;
    case STD_MPEG2: id = AV_CODEC_ID_MPEG2VIDEO; break;
    case STD_MPEG4: id = AV_CODEC_ID_MPEG4; break;
    case STD_H263: id = AV_CODEC_ID_H263; break;
    case STD_DIV3: id = AV_CODEC_ID_MSMPEG4V3; break;
    case STD_RV:
      id = (fourcc == cdk_fourcc("RV30") || fourcc == cdk_fourcc("rv30")) ? AV_CODEC_ID_RV30 : AV_CODEC_ID_RV40;
      break;
    case STD_WMV78:
      id = (fourcc == cdk_fourcc("WMV1") || fourcc == cdk_fourcc("wmv1")) ? AV_CODEC_ID_WMV1 : AV_CODEC_ID_WMV2;
      break;
    case STD_SORENSON263: id = AV_CODEC_ID_FLV1; break;
    default: return nullptr;
  }
  return avcodec_find_decoder(id);
}

// Clears the record without freeing what it holds, so an open decoder must be closed before it is
// opened again. A null codec answers -1, which lets the result of kit_lavc_find be passed straight
// in.
int kit_lavc_open(kit_lavc_t* d, const AVCodec* codec, int width, int height, const uint8_t* extra, int extra_len) {
  *d = {};
  if (!codec) return -1;
  d->ctx = avcodec_alloc_context3(codec);
  d->pkt = av_packet_alloc();
  d->frame = av_frame_alloc();
  if (!d->ctx || !d->pkt || !d->frame) {
    kit_lavc_close(d);
    return -1;
  }
  // One decoding thread: one access unit gives at most one picture, in a fixed order.
  d->ctx->thread_count = 1;
  d->ctx->width = width > 0 ? width : 0;
  d->ctx->height = height > 0 ? height : 0;
  if (extra && extra_len > 0) {
    // The decoder may read past the extradata, so zeroed padding follows it. The context owns this
    // block and frees it with itself.
    d->ctx->extradata = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(extra_len) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d->ctx->extradata) {
      kit_lavc_close(d);
      return -1;
    }
    std::memcpy(d->ctx->extradata, extra, static_cast<size_t>(extra_len));
    d->ctx->extradata_size = extra_len;
  }
  if (avcodec_open2(d->ctx, codec, nullptr) < 0) {
    kit_lavc_close(d);
    return -1;
  }
  return 0;
}

void kit_lavc_close(kit_lavc_t* d) {
  if (d->ctx) avcodec_free_context(&d->ctx);
  if (d->pkt) av_packet_free(&d->pkt);
  if (d->frame) av_frame_free(&d->frame);
  *d = {};
}

int kit_lavc_send(kit_lavc_t* d, const uint8_t* data, int len, int64_t pts) {
  if (len <= 0) {
    // A repeated end of stream answers 0 without reaching the decoder again.
    if (d->draining) return 0;
    d->draining = true;
    int r = avcodec_send_packet(d->ctx, nullptr);
    return r == 0 || r == AVERROR_EOF ? 0 : -1;
  }
  if (d->draining) {
    // A drained decoder takes no more packets until it is flushed; the flush also drops its
    // reference pictures, so decoding restarts as after a seek.
    avcodec_flush_buffers(d->ctx);
    d->draining = false;
  }
  // libavcodec reads past the end of a packet: give it a padded copy.
  if (av_new_packet(d->pkt, len) < 0) return -1;
  std::memcpy(d->pkt->data, data, static_cast<size_t>(len));
  d->pkt->pts = pts;
  int r = avcodec_send_packet(d->ctx, d->pkt);
  av_packet_unref(d->pkt);
  // The padded copy is already released, so the caller must receive pictures and then send the
  // same unit again.
  if (r == AVERROR(EAGAIN)) return 1;
  return r < 0 ? -1 : 0;
}

int kit_lavc_receive(kit_lavc_t* d) {
  int r = avcodec_receive_frame(d->ctx, d->frame);
  if (r == 0) return 1;
  // During a drain 0 means that no more pictures will come; otherwise it means that the decoder
  // wants another unit.
  if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
  return -1;
}

namespace {
// Offsets are computed as ptrdiff_t so that large planes don't overflow an int and a negative
// source stride still works.
void copy_plane(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int w, int h) {
  for (int r = 0; r < h; ++r) std::memcpy(dst + static_cast<ptrdiff_t>(r) * dst_stride, src + static_cast<ptrdiff_t>(r) * src_stride, static_cast<size_t>(w));
}
}  // namespace

// Interleaves one row of Cb and Cr, 16 pairs at a time in vector registers.
void kit_interleave_row(uint8_t* __restrict d, const uint8_t* __restrict u, const uint8_t* __restrict v, int n) {
  typedef uint8_t v16 __attribute__((vector_size(16)));
  constexpr v16 lo = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
  constexpr v16 hi = {8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31};
  int c = 0;
  // With n = 20 one pass turns 16 pairs into bytes 0 to 31 of d, and the loop below writes the
  // last 4 pairs to bytes 32 to 39.
  for (; c + 16 <= n; c += 16) {
    v16 a, b;
    std::memcpy(&a, u + c, 16);
    std::memcpy(&b, v + c, 16);
#if defined(__clang__)
    (void)lo;
    (void)hi;
    // Indexes 0 to 15 choose bytes of a and 16 to 31 bytes of b, so x holds the first eight pairs
    // and y the last eight.
    v16 x = __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    v16 y = __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
#else
    v16 x = __builtin_shuffle(a, b, lo), y = __builtin_shuffle(a, b, hi);
#endif
    std::memcpy(d + 2 * c, &x, 16);
    std::memcpy(d + 2 * c + 16, &y, 16);
  }
  for (; c < n; ++c) {
    d[2 * c] = u[c];
    d[2 * c + 1] = v[c];
  }
}

void kit_copy_cbcr(const AVFrame* f, uint8_t* cbcr, int stride, int w, int h) {
  // Odd sizes round up so that the last column and row keep their chroma: 5 x 3 gives 3 pairs in 2
  // rows. Each row then takes 6 bytes, one more than the width, and the stride must allow for it.
  int cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int r = 0; r < ch; ++r)
    kit_interleave_row(cbcr + static_cast<ptrdiff_t>(r) * stride, f->data[1] + static_cast<ptrdiff_t>(r) * f->linesize[1],
                       f->data[2] + static_cast<ptrdiff_t>(r) * f->linesize[2], cw);
}

void kit_copy_nv12(const AVFrame* f, uint8_t* y, uint8_t* cbcr, int stride, int w, int h) {
  // One copy serves only when both strides equal the width; otherwise the rows go one by one, so
  // that padding bytes are neither read as picture nor written past w.
  if (f->linesize[0] == stride && w == stride)
    std::memcpy(y, f->data[0], static_cast<size_t>(stride) * static_cast<size_t>(h));
  else
    copy_plane(y, stride, f->data[0], f->linesize[0], w, h);
  kit_copy_cbcr(f, cbcr, stride, w, h);
}

void kit_copy_i420(const AVFrame* f, uint8_t* y, uint8_t* u, uint8_t* v, int y_stride, int c_stride, int w, int h) {
  copy_plane(y, y_stride, f->data[0], f->linesize[0], w, h);
  copy_plane(u, c_stride, f->data[1], f->linesize[1], (w + 1) / 2, (h + 1) / 2);
  copy_plane(v, c_stride, f->data[2], f->linesize[2], (w + 1) / 2, (h + 1) / 2);
}
