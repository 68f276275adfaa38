// libdca behind the DTS entry: one frame per call, downmixed by the library to stereo.
#include <cstdint>

extern "C" {
#include <dca.h>
}

#include "cdk/acodec/kit_adec.h"

namespace {

// Decodes DTS with a libdca state kept in the decoder's lib field from open to close.
// kit_decode_sync_frame is given the sync and decode callbacks, and each decoded block goes to the
// pending PCM through kit_pcm_put_float_block.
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

int dca_sync(kit_adec_t* d, uint8_t* at, int* rate) {
  int flags = 0, bitrate = 0, frame_length = 0;
  return dca_syncinfo(state_of(d), at, &flags, rate, &bitrate, &frame_length);
}

int dca_decode(kit_adec_t* d, uint8_t* at, int rate) {
  // The flags go in as the wanted layout and come back as the one libdca produces, which is why
  // the channel count is read from them afterwards.
  int flags = DCA_STEREO | DCA_ADJUST_LEVEL;
  level_t level = 1;
  if (dca_frame(state_of(d), at, &flags, &level, 0) != 0) return -1;
  // A null callback turns off libdca's dynamic range compression.
  dca_dynrng(state_of(d), nullptr, nullptr);
  const int channels = (flags & DCA_CHANNEL_MASK) == DCA_MONO ? 1 : 2;
  const int blocks = dca_blocks_num(state_of(d));
  // Each block holds 256 samples per channel, so a 512-sample frame takes two rounds.
  for (int b = 0; b < blocks; ++b) {
    if (dca_block(state_of(d)) != 0) return -1;
    if (kit_pcm_put_float_block(d, dca_samples(state_of(d)), channels, rate) < 0) return -1;
  }
  return 0;
}

constexpr kit_sync_frame_ops_t conDcaFrames = {14, dca_sync, dca_decode};

int dca_decode_frame(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  return kit_decode_sync_frame(d, conDcaFrames, data, len, consumed);
}

}  // namespace

const kit_adec_backend_t conDcaDecBackend = {dca_open, dca_decode_frame, dca_flush_state, dca_close_state};
