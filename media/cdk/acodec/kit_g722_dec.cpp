// spandsp behind the G.722 entry: 16 kHz mono, two samples per coded byte at 64 kbit/s.
#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" {
#include <spandsp.h>
#include <libavutil/samplefmt.h>
}

#include "cdk/acodec/kit_adec.h"

namespace {

// Decodes G.722 in bounded chunks and passes the samples to kit_pcm_put as 16-bit mono. The
// spandsp state in lib carries the adaptive prediction from one chunk to the next, so chunks must
// arrive in stream order.
constexpr uint32_t kChunk = 4096;  // coded bytes per call

int g722_open(kit_adec_t* d) {
  d->lib = g722_decode_init(nullptr, 64000, 0);
  d->out_rate = 16000;
  d->out_channels = 1;
  return d->lib ? 0 : -1;
}

void g722_close_state(kit_adec_t* d) {
  if (d->lib) g722_decode_free(static_cast<g722_decode_state_t*>(d->lib));
  d->lib = nullptr;
}

// Reopening replaces the adapted state, so data after a seek is not predicted from samples before
// it.
void g722_flush_state(kit_adec_t* d) {
  g722_close_state(d);
  g722_open(d);
}

int g722_decode_chunk(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  const uint32_t n = std::min(len, kChunk);
  // A full chunk of 4096 bytes needs room for 8192 samples.
  std::vector<int16_t> pcm(n * 2);
  const int got = g722_decode(static_cast<g722_decode_state_t*>(d->lib), pcm.data(), data, static_cast<int>(n));
  *consumed = n;
  if (got < 0) return -1;
  const uint8_t* plane = reinterpret_cast<const uint8_t*>(pcm.data());
  return kit_pcm_put(d, &plane, AV_SAMPLE_FMT_S16, 1, got, 16000);
}

}  // namespace

const kit_adec_backend_t conG722DecBackend = {g722_open, g722_decode_chunk, g722_flush_state, g722_close_state};
