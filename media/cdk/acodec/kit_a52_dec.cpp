// liba52 behind the AC-3 entry: one sync frame per call, downmixed by the library to stereo.
#include <algorithm>
#include <cstdint>

extern "C" {
#include <a52dec/a52.h>
}

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "kit_adec.h"

namespace {

constexpr uint32_t kHeaderBytes = 7;
constexpr int kBlockSamples = 256;
constexpr int kBlocks = 6;

a52_state_t* state_of(kit_adec_t* d) { return static_cast<a52_state_t*>(d->lib); }

int a52_open(kit_adec_t* d) {
  d->lib = a52_init(0);
  return d->lib ? 0 : -1;
}

void a52_close_state(kit_adec_t* d) {
  if (d->lib) a52_free(state_of(d));
  d->lib = nullptr;
}

void a52_flush_state(kit_adec_t*) {}

int a52_decode_frame(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  *consumed = 0;
  // Look for a sync frame; bytes before it are dropped.
  while (len - *consumed >= kHeaderBytes) {
    int flags = 0, rate = 0, bitrate = 0;
    uint8_t* at = const_cast<uint8_t*>(data + *consumed);
    const int size = a52_syncinfo(at, &flags, &rate, &bitrate);
    if (size <= 0) {
      ++*consumed;
      continue;
    }
    if (static_cast<uint32_t>(size) > len - *consumed) return KIT_AUDIO_MORE_DATA;
    flags = static_cast<int>(d->params[0] == 1 ? A52_MONO : A52_STEREO) | A52_ADJUST_LEVEL;
    sample_t level = 1;
    if (a52_frame(state_of(d), at, &flags, &level, 0) != 0) {
      *consumed += static_cast<uint32_t>(size);
      return -1;
    }
    if (d->input->drc_mode == 0) a52_dynrng(state_of(d), nullptr, nullptr);
    *consumed += static_cast<uint32_t>(size);
    const int channels = (flags & A52_CHANNEL_MASK) == A52_MONO ? 1 : 2;
    for (int b = 0; b < kBlocks; ++b) {
      if (a52_block(state_of(d)) != 0) return -1;
      const sample_t* s = a52_samples(state_of(d));
      const uint8_t* planes[2] = {reinterpret_cast<const uint8_t*>(s),
                                  reinterpret_cast<const uint8_t*>(s + kBlockSamples)};
      if (kit_pcm_put(d, planes, AV_SAMPLE_FMT_FLTP, channels, kBlockSamples, rate) < 0) return -1;
    }
    return 0;
  }
  return KIT_AUDIO_MORE_DATA;
}

}  // namespace

const kit_adec_backend_t conA52DecBackend = {a52_open, a52_decode_frame, a52_flush_state, a52_close_state};
