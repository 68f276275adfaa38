// liba52 behind the AC-3 entry: one sync frame per call, downmixed by the library to stereo.
#include <cstdint>

extern "C" {
#include <a52dec/a52.h>
}

#include "cdk/acodec/kit_adec.h"

namespace {

// An AC-3 sync frame carries six blocks of 256 samples per channel, 1536 in all.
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

// Gives the frame's length in bytes, or 0 when no valid header starts here, which makes
// kit_decode_sync_frame move on by one byte.
int a52_sync(kit_adec_t*, uint8_t* at, int* rate) {
  int flags = 0, bitrate = 0;
  return a52_syncinfo(at, &flags, rate, &bitrate);
}

int a52_decode(kit_adec_t* d, uint8_t* at, int rate) {
  // Going in, flags name the wanted layout; a52_frame writes back the one it will really produce.
  // A52_ADJUST_LEVEL lets the library lower the level so that the downmix does not clip.
  int flags = static_cast<int>(d->params[0] == 1 ? A52_MONO : A52_STEREO) | A52_ADJUST_LEVEL;
  sample_t level = 1;
  if (a52_frame(state_of(d), at, &flags, &level, 0) != 0) return -1;
  // A null callback turns dynamic range compression off. It has to follow a52_frame, which turns
  // it on again for every frame.
  if (d->input->drc_mode == 0) a52_dynrng(state_of(d), nullptr, nullptr);
  // Counted from the returned flags, because a mono stream stays mono even when stereo was asked
  // for.
  const int channels = (flags & A52_CHANNEL_MASK) == A52_MONO ? 1 : 2;
  for (int b = 0; b < kBlocks; ++b) {
    if (a52_block(state_of(d)) != 0) return -1;
    if (kit_pcm_put_float_block(d, a52_samples(state_of(d)), channels, rate) < 0) return -1;
  }
  return 0;
}

// a52_syncinfo reads 7 bytes, so the search never calls it with fewer.
constexpr kit_sync_frame_ops_t conA52Frames = {7, a52_sync, a52_decode};

int a52_decode_frame(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  return kit_decode_sync_frame(d, conA52Frames, data, len, consumed);
}

}  // namespace

const kit_adec_backend_t conA52DecBackend = {a52_open, a52_decode_frame, a52_flush_state, a52_close_state};
