// WMA encoder entry (WMA v2).
#include "cdk/acodec/kit_aenc.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_aenc_entry, whose descriptor selects conLavcEncBackend
// and the codec name wmav2.
constexpr kit_aenc_desc_t conWmaEnc = {"Wma", &conLavcEncBackend, "wmav2"};
}  // namespace

int SOC_WMA_ENC(int op, void** handle, void* input, void* output) {
  return kit_aenc_entry(&conWmaEnc, op, handle, input, output);
}
