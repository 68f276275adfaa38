// Decoded samples into the decoder's pending PCM: 16-bit interleaved, downmixed to at most two
// channels by libswresample (the WAV family keeps its channels).
#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "cdk/acodec/kit_adec.h"

// Converts decoded samples of whatever format and layout to 16-bit interleaved PCM and appends
// them to the decoder's pending buffer. This record caches the resampler with the parameters it
// was built for, so kit_pcm_put rebuilds it only when one of them changes. kit_pcm_put_raw
// bypasses the conversion but shares the buffer, and both drop pending bytes when the output
// format changes, so the buffer never mixes formats.
struct kit_pcm_convert_t {
  SwrContext* swr = nullptr;
  int in_format = -1, in_channels = 0, in_rate = 0, out_channels = 0;
};

namespace {

int open_convert(kit_pcm_convert_t* c, int format, int channels, int rate, int out_channels) {
  // The old converter goes first and the parameters are recorded only on success; after a failure
  // swr is null, which makes the next kit_pcm_put try again.
  swr_free(&c->swr);
  AVChannelLayout in_layout, out_layout;
  av_channel_layout_default(&in_layout, channels);
  av_channel_layout_default(&out_layout, out_channels);
  // Input and output rates are equal, so only the sample format and the channel count change.
  int r = swr_alloc_set_opts2(&c->swr, &out_layout, AV_SAMPLE_FMT_S16, rate, &in_layout,
                              static_cast<AVSampleFormat>(format), rate, 0, nullptr);
  av_channel_layout_uninit(&in_layout);
  av_channel_layout_uninit(&out_layout);
  if (r < 0 || swr_init(c->swr) < 0) {
    swr_free(&c->swr);
    return -1;
  }
  c->in_format = format;
  c->in_channels = channels;
  c->in_rate = rate;
  c->out_channels = out_channels;
  return 0;
}

}  // namespace

// Interleaved input needs just one plane pointer, planar input one per channel. An empty block
// succeeds without touching the output format.
int kit_pcm_put(kit_adec_t* d, const uint8_t* const* planes, int av_format, int channels, int samples, int rate) {
  if (samples <= 0) return 0;
  if (channels <= 0 || rate <= 0) return -1;
  if (!d->convert) d->convert = new kit_pcm_convert_t;
  kit_pcm_convert_t* c = d->convert;
  const int out_channels = (d->desc->flags & KIT_ADEC_KEEP_LAYOUT) ? channels : std::min(channels, 2);
  if (!c->swr || c->in_format != av_format || c->in_channels != channels || c->in_rate != rate ||
      c->out_channels != out_channels) {
    if (open_convert(c, av_format, channels, rate, out_channels) < 0) return -1;
  }
  // A change of format drops what was not handed out in the old one.
  if (out_channels != d->out_channels || rate != d->out_rate || d->out_bits != 16) {
    d->pending.clear();
    d->pending_pos = 0;
  }
  d->out_channels = out_channels;
  d->out_rate = rate;
  d->out_bits = 16;
  const size_t frame = static_cast<size_t>(out_channels) * 2;
  const size_t old = d->pending.size();
  // Grows the buffer for the full block, then trims it to what the converter returned; 1024 stereo
  // samples reserve 4096 bytes.
  d->pending.resize(old + static_cast<size_t>(samples) * frame);
  uint8_t* out = d->pending.data() + old;
  int got = swr_convert(c->swr, &out, samples, const_cast<const uint8_t**>(planes), samples);
  if (got < 0) {
    d->pending.resize(old);
    return -1;
  }
  d->pending.resize(old + static_cast<size_t>(got) * frame);
  return 0;
}

// The second channel starts 256 floats after the first; for mono that pointer is formed but not
// read.
int kit_pcm_put_float_block(kit_adec_t* d, const float* samples, int channels, int rate) {
  constexpr int kBlock = 256;
  const uint8_t* planes[2] = {reinterpret_cast<const uint8_t*>(samples),
                              reinterpret_cast<const uint8_t*>(samples + kBlock)};
  return kit_pcm_put(d, planes, AV_SAMPLE_FMT_FLTP, channels, kBlock, rate);
}

void kit_pcm_put_raw(kit_adec_t* d, const uint8_t* data, size_t frames, int channels, int bits, int rate) {
  if (channels != d->out_channels || bits != d->out_bits || rate != d->out_rate) {
    d->pending.clear();
    d->pending_pos = 0;
  }
  d->out_channels = channels;
  d->out_bits = bits;
  d->out_rate = rate;
  // The data must already be interleaved, with bits a multiple of 8: 100 stereo frames of 24 bits
  // copy 600 bytes.
  d->pending.insert(d->pending.end(), data, data + frames * static_cast<size_t>(channels) * (bits / 8));
}

// Does nothing when no conversion ever took place, and the cleared pointer allows a repeated call.
void kit_pcm_free(kit_adec_t* d) {
  if (!d->convert) return;
  swr_free(&d->convert->swr);
  delete d->convert;
  d->convert = nullptr;
}
