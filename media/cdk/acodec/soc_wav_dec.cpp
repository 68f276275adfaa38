// WAV family decoder entry: PCM, MS and IMA ADPCM, A-law and u-law to 16-bit, 24-bit PCM
// unchanged; the stream's channels are kept.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {

const char* pick(const kit_adec_t* d) {
  switch (d->tag) {
    case 0x0001:
      switch (d->bits_per_sample) {
        case 8: return "pcm_u8";
        case 16: return "pcm_s16le";
        case 24: return "raw24";
        case 32: return "pcm_s32le";
        default: return nullptr;
      }
    case 0x0002: return "adpcm_ms";
    case 0x0006: return "pcm_alaw";
    case 0x0007: return "pcm_mulaw";
    case 0x0011: return "adpcm_ima_wav";
    default: return nullptr;
  }
}

// ADPCM block bytes from the samples per block the format's extra data starts with.
int32_t adpcm_block(const kit_adec_t* d) {
  if (d->extra.size() < 2) return 0;
  const int32_t per_block = d->extra[0] | d->extra[1] << 8;
  if (per_block < 2) return 0;
  if (d->tag == 0x0002) return (per_block - 2) * d->channels / 2 + 7 * d->channels;
  return (per_block - 1) / 8 * 4 * d->channels + 4 * d->channels;
}

// Without a given alignment, PCM takes one sample frame and ADPCM the block its extra data
// describes (plain audio files give no alignment).
int prepare(kit_adec_t* d) {
  const bool linear = d->tag == 0x0001 || d->tag == 0x0006 || d->tag == 0x0007;
  if (d->block_align == 0 && linear) {
    const int bits = d->tag == 0x0001 ? d->bits_per_sample : 8;
    d->block_align = d->channels * (bits / 8);
  }
  if (d->block_align == 0 && !linear) d->block_align = adpcm_block(d);
  return d->block_align > 0 && d->block_align <= 65535 ? 0 : -1;
}

constexpr kit_adec_desc_t conWavDec = {
    "Wav", &conLavcDecBackend, nullptr, pick, prepare, 1024, 0, 0,
    KIT_ADEC_BLOCKS | KIT_ADEC_KEEP_LAYOUT | KIT_ADEC_TAG_FIRST | KIT_ADEC_RAW24};

}  // namespace

int SOC_WAV_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conWavDec, op, handle, input, output);
}
