// RealAudio COOK decoder entry: the decoder configuration is rebuilt from the seven codec
// parameters (version, channels, samples per frame, frame bytes, joint-stereo VLC bits,
// sub-bands, joint-stereo start), each checked first.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {

void put_be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int prepare(kit_adec_t* d) {
  const intptr_t* p = d->params;
  const intptr_t version = p[0], channels = p[1], samples = p[2], frame_bytes = p[3], vlc_bits = p[4],
                 subbands = p[5], js_start = p[6];
  if (channels < 1 || channels > 2) return -1;
  if (samples != 256 && samples != 512 && samples != 1024) return -1;
  if (frame_bytes <= 0 || frame_bytes > 65535) return -1;
  if (subbands <= 0 || subbands > 50 || js_start < 0 || js_start > subbands) return -1;
  if (vlc_bits < 0 || vlc_bits > 6) return -1;
  d->channels = static_cast<int32_t>(channels);
  d->block_align = static_cast<int32_t>(frame_bytes);
  d->extra.clear();
  put_be(d->extra, static_cast<uint32_t>(version), 4);
  put_be(d->extra, static_cast<uint32_t>(samples), 2);
  put_be(d->extra, static_cast<uint32_t>(subbands), 2);
  put_be(d->extra, 0, 4);
  put_be(d->extra, static_cast<uint32_t>(js_start), 2);
  put_be(d->extra, static_cast<uint32_t>(vlc_bits), 2);
  return 0;
}

constexpr kit_adec_desc_t conRag2Dec = {"Rag2", &conLavcDecBackend, "cook", nullptr, prepare, 1024, 0, 0, 0};

}  // namespace

int SOC_RAG2_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conRag2Dec, op, handle, input, output);
}
