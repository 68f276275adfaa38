// EVRC encoder entry: no library on this system encodes EVRC, so its init fails.
#include "cdk/acodec/kit_aenc.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
constexpr kit_aenc_desc_t conEvrcEnc = {"Evrc", nullptr, nullptr};
}  // namespace

int SOC_EVRC_ENC(int op, void** handle, void* input, void* output) {
  return kit_aenc_entry(&conEvrcEnc, op, handle, input, output);
}
