// AAC encoder entry (ADTS frames).
#include "cdk/acodec/kit_aenc.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_aenc_entry, whose descriptor selects conLavcEncBackend
// and the codec name aac.
constexpr kit_aenc_desc_t conAacEnc = {"Aac", &conLavcEncBackend, "aac"};
}  // namespace

int SOC_AAC_ENC(int op, void** handle, void* input, void* output) {
  return kit_aenc_entry(&conAacEnc, op, handle, input, output);
}
