// libavcodec behind a decoder entry: the stream's parser or the container's packets split into
// frames, every frame through kit_pcm_put.
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "cdk/acodec/kit_adec.h"

namespace {

struct lavc_state_t {
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  AVBufferRef* data = nullptr;  // padded packet memory, reused while the decoder holds no reference
};

lavc_state_t* state_of(kit_adec_t* d) { return static_cast<lavc_state_t*>(d->lib); }

// Largest packet of the WAV family: whole blocks of about 16 KiB.
constexpr uint32_t kBlockPacket = 16384;
// Smallest packet memory kept: a compressed audio frame usually fits.
constexpr size_t kPacketMemory = 16384;

void lavc_close(kit_adec_t* d) {
  lavc_state_t* s = state_of(d);
  if (!s) return;
  av_parser_close(s->parser);
  avcodec_free_context(&s->ctx);
  av_packet_free(&s->pkt);
  av_frame_free(&s->frame);
  av_buffer_unref(&s->data);
  delete s;
  d->lib = nullptr;
}

int lavc_open(kit_adec_t* d) {
  const char* name = d->desc->lavc_decoder;
  if (!name && d->desc->lavc_pick) name = d->desc->lavc_pick(d);
  if (!name) return KIT_AUDIO_NO_BACKEND;
  if (std::strcmp(name, "raw24") == 0) {
    d->out_channels = d->channels;
    d->out_bits = 24;
    return 0;  // handed out unchanged, no library state
  }
  const AVCodec* codec = avcodec_find_decoder_by_name(name);
  if (!codec) return KIT_AUDIO_NO_BACKEND;
  lavc_state_t* s = new lavc_state_t;
  d->lib = s;
  s->ctx = avcodec_alloc_context3(codec);
  s->pkt = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->ctx || !s->pkt || !s->frame) return -1;
  s->ctx->sample_rate = d->sample_rate;
  av_channel_layout_default(&s->ctx->ch_layout, d->channels);
  s->ctx->block_align = d->block_align;
  s->ctx->bit_rate = d->bitrate;
  s->ctx->bits_per_coded_sample = d->bits_per_sample;
  if (!d->extra.empty()) {
    s->ctx->extradata = static_cast<uint8_t*>(av_mallocz(d->extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!s->ctx->extradata) return -1;
    std::memcpy(s->ctx->extradata, d->extra.data(), d->extra.size());
    s->ctx->extradata_size = static_cast<int>(d->extra.size());
  }
  if (avcodec_open2(s->ctx, codec, nullptr) < 0) return -1;
  // Frames with headers of their own (ADTS, MPEG audio) go through the parser; raw frames of a
  // container that gave the decoder configuration come one per packet.
  if ((d->desc->flags & KIT_ADEC_PARSE) && d->extra.empty()) {
    s->parser = av_parser_init(codec->id);
    if (!s->parser) return -1;
  }
  if (s->ctx->sample_rate > 0) d->out_rate = s->ctx->sample_rate;
  return 0;
}

// Sends one packet and hands every frame it gives to the pending PCM.
int send(kit_adec_t* d, lavc_state_t* s, const uint8_t* data, int size) {
  // The packet is copied into padded memory (the decoders read a little past its end), kept
  // from one packet to the next.
  const size_t need = static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE;
  if (s->data == nullptr || s->data->size < need || !av_buffer_is_writable(s->data)) {
    av_buffer_unref(&s->data);
    s->data = av_buffer_alloc(std::max<size_t>(need, kPacketMemory));
    if (s->data == nullptr) return -1;
  }
  std::memcpy(s->data->data, data, static_cast<size_t>(size));
  std::memset(s->data->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  // The packet lends the memory for the call: the decoder takes its own reference.
  s->pkt->buf = s->data;
  s->pkt->data = s->data->data;
  s->pkt->size = size;
  int r = avcodec_send_packet(s->ctx, s->pkt);
  s->pkt->buf = nullptr;
  av_packet_unref(s->pkt);
  if (r < 0 && r != AVERROR(EAGAIN)) return -1;
  for (;;) {
    int g = avcodec_receive_frame(s->ctx, s->frame);
    if (g == AVERROR(EAGAIN) || g == AVERROR_EOF) break;
    if (g < 0) return -1;
    const AVFrame* f = s->frame;
    int put = kit_pcm_put(d, f->extended_data, f->format, f->ch_layout.nb_channels, f->nb_samples, f->sample_rate);
    av_frame_unref(s->frame);
    if (put < 0) return -1;
  }
  return 0;
}

int raw24(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  const uint32_t frame = static_cast<uint32_t>(d->channels) * 3;
  uint32_t frames = std::min(len / frame, CDK_ADEC_MAX_SAMPLES / 4);
  kit_pcm_put_raw(d, data, frames, d->channels, 24, d->sample_rate);
  *consumed = frames * frame;
  return 0;
}

// Bytes of the next packet when the container's packets are cut here (0: wait for more).
uint32_t packet_size(const kit_adec_t* d, uint32_t len) {
  const uint32_t flags = d->desc->flags;
  if (!(flags & KIT_ADEC_BLOCKS) || d->block_align <= 0) return len;
  const uint32_t align = static_cast<uint32_t>(d->block_align);
  if (len < align) return 0;
  const uint32_t blocks = std::max<uint32_t>(1, kBlockPacket / align);
  return std::min(len / align, blocks) * align;
}

int lavc_decode(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  lavc_state_t* s = state_of(d);
  if (!s) return raw24(d, data, len, consumed);
  *consumed = 0;
  while (len > 0) {
    const uint8_t* pdata = data;
    int psize = 0;
    uint32_t took;
    if (s->parser) {
      int n = av_parser_parse2(s->parser, s->ctx, const_cast<uint8_t**>(&pdata), &psize, data,
                               static_cast<int>(std::min<uint32_t>(len, 1u << 30)), AV_NOPTS_VALUE,
                               AV_NOPTS_VALUE, 0);
      if (n < 0) return -1;
      took = static_cast<uint32_t>(n);
      if (took == 0 && psize == 0) break;
    } else {
      took = packet_size(d, len);
      if (took == 0) break;
      psize = static_cast<int>(took);
    }
    data += took;
    len -= took;
    *consumed += took;
    if (psize > 0) {
      if (send(d, s, pdata, psize) < 0) return -1;
      if (!d->pending.empty()) return 0;
    }
  }
  return 0;
}

void lavc_flush(kit_adec_t* d) {
  lavc_state_t* s = state_of(d);
  if (!s) return;
  avcodec_flush_buffers(s->ctx);
  if (s->parser) {
    // A parser cannot be reset: a new one forgets the partial frame.
    const int id = s->ctx->codec_id;
    av_parser_close(s->parser);
    s->parser = av_parser_init(id);
  }
}

}  // namespace

const kit_adec_backend_t conLavcDecBackend = {lavc_open, lavc_decode, lavc_flush, lavc_close};
