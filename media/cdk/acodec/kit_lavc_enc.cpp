// libavcodec behind the AAC and WMA encoder entries. AAC frames go out with ADTS headers, so
// the stream stands on its own; the WMA finish operation writes the stream description and the
// finish value into the 512-byte header.
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "cdk/acodec/kit_aenc.h"

namespace {

// Encodes PCM through libavcodec, with the context, the frame and the packet kept together behind
// the encoder's lib field. Open settles the block size and, for AAC, the rate index that later
// headers use. Each block is converted to planar float and sent, then drain moves the finished
// packets to the queue, putting an ADTS header before each AAC one. Finish builds its header from
// the open context, so it has to come before close.
struct lavc_enc_t {
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  bool adts = false;
  int rate_index = 0;
};

lavc_enc_t* state_of(kit_aenc_t* e) { return static_cast<lavc_enc_t*>(e->lib); }

// The position in this table is the frequency index written to the ADTS header, so the order must
// not change; 44100 gives 4.
constexpr int conAdtsRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

void lavc_enc_close(kit_aenc_t* e) {
  lavc_enc_t* s = state_of(e);
  if (!s) return;
  avcodec_free_context(&s->ctx);
  av_frame_free(&s->frame);
  av_packet_free(&s->pkt);
  delete s;
  e->lib = nullptr;
}

int lavc_enc_open(kit_aenc_t* e) {
  const AVCodec* codec = avcodec_find_encoder_by_name(e->desc->lavc_encoder);
  if (!codec) return KIT_AUDIO_NO_BACKEND;
  lavc_enc_t* s = new lavc_enc_t;
  // Attached before anything can fail, so that lavc_enc_close frees a half-built state.
  e->lib = s;
  s->ctx = avcodec_alloc_context3(codec);
  s->frame = av_frame_alloc();
  s->pkt = av_packet_alloc();
  if (!s->ctx || !s->frame || !s->pkt) return -1;
  s->ctx->sample_rate = e->sample_rate;
  av_channel_layout_default(&s->ctx->ch_layout, e->channels);
  s->ctx->bit_rate = e->bitrate;
  s->ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  if (avcodec_open2(s->ctx, codec, nullptr) < 0) return -1;
  // An encoder with a fixed frame length overrides the caller's block size, and init reports the
  // new value back.
  if (s->ctx->frame_size > 0) e->samples_per_channel = s->ctx->frame_size;
  s->adts = codec->id == AV_CODEC_ID_AAC;
  if (s->adts) {
    s->rate_index = -1;
    for (int i = 0; i < 13; ++i)
      if (conAdtsRates[i] == e->sample_rate) s->rate_index = i;
    // A rate missing from the table cannot be expressed by an index, so open fails.
    if (s->rate_index < 0) return -1;
  }
  return 0;
}

// The length field counts the 7 header bytes too and is split over three bytes. For 200 payload
// bytes in stereo at 44100 Hz, len is 207 and h[2] to h[5] become 0x50, 0x80, 0x19 and 0xFF.
void put_adts(kit_aenc_t* e, lavc_enc_t* s, size_t payload) {
  const size_t len = payload + 7;
  const uint8_t h[7] = {0xFF, 0xF1, static_cast<uint8_t>(0x40 | (s->rate_index << 2) | (e->channels >> 2)),
                        static_cast<uint8_t>(((e->channels & 3) << 6) | (len >> 11)),
                        static_cast<uint8_t>(len >> 3), static_cast<uint8_t>(((len & 7) << 5) | 0x1F), 0xFC};
  e->queue.insert(e->queue.end(), h, h + 7);
}

// Having no packet ready is a success, because the encoder may hold back output until it has seen
// more input.
int drain(kit_aenc_t* e, lavc_enc_t* s) {
  for (;;) {
    int r = avcodec_receive_packet(s->ctx, s->pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) return -1;
    if (s->adts) put_adts(e, s, static_cast<size_t>(s->pkt->size));
    e->queue.insert(e->queue.end(), s->pkt->data, s->pkt->data + s->pkt->size);
    av_packet_unref(s->pkt);
  }
}

int lavc_enc_block(kit_aenc_t* e, const int16_t* pcm, int samples) {
  lavc_enc_t* s = state_of(e);
  AVFrame* f = s->frame;
  // The encoder may still hold a reference to the previous samples, so each block gets a new
  // buffer.
  av_frame_unref(f);
  f->format = AV_SAMPLE_FMT_FLTP;
  f->nb_samples = samples;
  f->sample_rate = e->sample_rate;
  if (av_channel_layout_copy(&f->ch_layout, &s->ctx->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0) return -1;
  for (int c = 0; c < e->channels; ++c) {
    float* out = reinterpret_cast<float*>(f->extended_data[c]);
    // Picks channel c out of the interleaved input and scales it to the range from -1 up to just
    // under 1; 16384 becomes 0.5.
    for (int i = 0; i < samples; ++i) out[i] = static_cast<float>(pcm[i * e->channels + c]) / 32768.0f;
  }
  if (avcodec_send_frame(s->ctx, f) < 0) return -1;
  return drain(e, s);
}

void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Header: a WAVEFORMATEX with the encoder's extra data, then the finish value (the stream's
// byte count), zero padded to 512 bytes.
void lavc_enc_finish(kit_aenc_t* e, int32_t value) {
  lavc_enc_t* s = state_of(e);
  e->header.assign(CDK_AENC_WMA_HEADER_SIZE, 0);
  uint8_t* h = e->header.data();
  // Extra data of 400 bytes or more is left out; the longest accepted, 399 bytes, ends at offset
  // 417, well before the finish value at 508.
  const int extra = s->ctx->extradata_size > 0 && s->ctx->extradata_size < 400 ? s->ctx->extradata_size : 0;
  put_le(h, static_cast<uint32_t>(s->ctx->codec_tag ? s->ctx->codec_tag : 0x0161), 2);
  put_le(h + 2, static_cast<uint32_t>(e->channels), 2);
  put_le(h + 4, static_cast<uint32_t>(e->sample_rate), 4);
  put_le(h + 8, static_cast<uint32_t>(e->bitrate / 8), 4);
  put_le(h + 12, static_cast<uint32_t>(s->ctx->block_align), 2);
  put_le(h + 14, 16, 2);
  put_le(h + 16, static_cast<uint32_t>(extra), 2);
  if (extra) std::memcpy(h + 18, s->ctx->extradata, static_cast<size_t>(extra));
  put_le(h + CDK_AENC_WMA_HEADER_SIZE - 4, static_cast<uint32_t>(value), 4);
}

}  // namespace

const kit_aenc_backend_t conLavcEncBackend = {lavc_enc_open, lavc_enc_block, lavc_enc_finish, lavc_enc_close};
