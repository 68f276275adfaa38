/*
 * Reads a media file through libavformat and lists the size, millisecond stamps and key flag of
 * each packet of one video and one audio stream. The streams are chosen before the packets are
 * read, and packets of other streams are dropped. If the file cannot be opened or probed, ok stays
 * false and the lists are empty, so callers should check it first.
 */
#include "cdmx_reference.h"

extern "C" {
#include <libavformat/avformat.h>
}

cdmx_ref_t cdmx_reference_read(const std::string& path, int audio_index) {
  cdmx_ref_t r;
  r.audio_index = audio_index;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return r;
  if (avformat_find_stream_info(ctx, nullptr) < 0) {
    avformat_close_input(&ctx);
    return r;
  }
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    AVMediaType t = ctx->streams[i]->codecpar->codec_type;
    if (t == AVMEDIA_TYPE_VIDEO && r.video_index < 0) r.video_index = static_cast<int>(i);
    // An index given by the caller is already 0 or more, so the search leaves it alone.
    if (t == AVMEDIA_TYPE_AUDIO && r.audio_index < 0) r.audio_index = static_cast<int>(i);
  }
  // libavformat counts start_time in microseconds.
  if (ctx->start_time != AV_NOPTS_VALUE) r.start_ms = ctx->start_time / 1000;
  if (r.video_index >= 0) r.video_extra_len = ctx->streams[r.video_index]->codecpar->extradata_size;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(ctx, pkt) >= 0) {
    cdmx_ref_stream_t* s = pkt->stream_index == r.video_index   ? &r.video
                           : pkt->stream_index == r.audio_index ? &r.audio
                                                                : nullptr;
    if (s) {
      AVRational tb = ctx->streams[pkt->stream_index]->time_base;
      s->sizes.push_back(pkt->size);
      // INT64_MIN marks a missing stamp. With a time base of 1/90000, 3600 becomes 40 ms.
      s->pts_ms.push_back(pkt->pts == AV_NOPTS_VALUE ? INT64_MIN : av_rescale_q(pkt->pts, tb, {1, 1000}));
      s->dts_ms.push_back(pkt->dts == AV_NOPTS_VALUE ? INT64_MIN : av_rescale_q(pkt->dts, tb, {1, 1000}));
      s->keys.push_back(pkt->flags & AV_PKT_FLAG_KEY);
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  r.ok = true;
  return r;
}
