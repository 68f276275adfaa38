// LAME behind the MP3 encoder entry: constant bit rate, no VBR tag frame (the stream is
// written front to back).
#include <lame/lame.h>

#include "cdk/acodec/kit_aenc.h"

namespace {

// Encodes 16-bit PCM to MP3 with a LAME handle kept in the encoder's lib field, appending the
// output to the shared queue. The backend has no finish function, so kit_aenc_entry answers
// AUDIO_FINISH with -1.
lame_t state_of(kit_aenc_t* e) { return static_cast<lame_t>(e->lib); }

int lame_open(kit_aenc_t* e) {
  lame_t gf = lame_init();
  if (!gf) return -1;
  // Stored before the parameters are checked, so that a failed open still leaves the handle for
  // lame_close_state.
  e->lib = gf;
  lame_set_in_samplerate(gf, e->sample_rate);
  lame_set_out_samplerate(gf, e->sample_rate);
  lame_set_num_channels(gf, e->channels);
  lame_set_mode(gf, e->channels == 1 ? MONO : JOINT_STEREO);
  // LAME counts in kbit/s: 128000 becomes 128.
  lame_set_brate(gf, e->bitrate / 1000);
  lame_set_bWriteVbrTag(gf, 0);
  return lame_init_params(gf) < 0 ? -1 : 0;
}

int lame_encode_block(kit_aenc_t* e, const int16_t* pcm, int samples) {
  // LAME's documented worst case: 1152 samples need 1440 + 7200 = 8640 bytes.
  const size_t room = static_cast<size_t>(samples) * 5 / 4 + 7200;
  const size_t old = e->queue.size();
  e->queue.resize(old + room);
  unsigned char* out = e->queue.data() + old;
  int n;
  if (e->channels == 1) {
    n = lame_encode_buffer(state_of(e), pcm, nullptr, samples, out, static_cast<int>(room));
  } else {
    n = lame_encode_buffer_interleaved(state_of(e), const_cast<short*>(pcm), samples, out, static_cast<int>(room));
  }
  // Cuts the queue back to what was written; zero bytes is normal while LAME is still buffering,
  // and an error restores the old length.
  e->queue.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
  return n < 0 ? -1 : 0;
}

void lame_close_state(kit_aenc_t* e) {
  if (e->lib) lame_close(state_of(e));
  e->lib = nullptr;
}

}  // namespace

const kit_aenc_backend_t conLameEncBackend = {lame_open, lame_encode_block, nullptr, lame_close_state};
