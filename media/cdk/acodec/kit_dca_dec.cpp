// libdca behind the DTS entry: one frame per call, downmixed by the library to stereo.
#include <cstdint>

extern "C" {
#include <dca.h>
#include <libavutil/samplefmt.h>
}

#include "kit_adec.h"

namespace {

constexpr uint32_t kHeaderBytes = 14;
constexpr int kBlockSamples = 256;

dca_state_t* state_of(kit_adec_t* d) { return static_cast<dca_state_t*>(d->lib); }

int dca_open(kit_adec_t* d) {
  d->lib = dca_init(0);
  return d->lib ? 0 : -1;
}

void dca_close_state(kit_adec_t* d) {
  if (d->lib) dca_free(state_of(d));
  d->lib = nullptr;
}

void dca_flush_state(kit_adec_t*) {}

int dca_decode_frame(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  *consumed = 0;
  while (len - *consumed >= kHeaderBytes) {
    int flags = 0, rate = 0, bitrate = 0, frame_length = 0;
    uint8_t* at = const_cast<uint8_t*>(data + *consumed);
    const int size = dca_syncinfo(state_of(d), at, &flags, &rate, &bitrate, &frame_length);
    if (size <= 0) {
      ++*consumed;
      continue;
    }
    if (static_cast<uint32_t>(size) > len - *consumed) return KIT_AUDIO_MORE_DATA;
    flags = DCA_STEREO | DCA_ADJUST_LEVEL;
    level_t level = 1;
    if (dca_frame(state_of(d), at, &flags, &level, 0) != 0) {
      *consumed += static_cast<uint32_t>(size);
      return -1;
    }
    dca_dynrng(state_of(d), nullptr, nullptr);
    *consumed += static_cast<uint32_t>(size);
    const int channels = (flags & DCA_CHANNEL_MASK) == DCA_MONO ? 1 : 2;
    const int blocks = dca_blocks_num(state_of(d));
    for (int b = 0; b < blocks; ++b) {
      if (dca_block(state_of(d)) != 0) return -1;
      const sample_t* s = dca_samples(state_of(d));
      const uint8_t* planes[2] = {reinterpret_cast<const uint8_t*>(s),
                                  reinterpret_cast<const uint8_t*>(s + kBlockSamples)};
      if (kit_pcm_put(d, planes, AV_SAMPLE_FMT_FLTP, channels, kBlockSamples, rate) < 0) return -1;
    }
    return 0;
  }
  return KIT_AUDIO_MORE_DATA;
}

}  // namespace

const kit_adec_backend_t conDcaDecBackend = {dca_open, dca_decode_frame, dca_flush_state, dca_close_state};
