// MP3 encoder entry.
#include "cdk/acodec/kit_aenc.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_aenc_entry with conLameEncBackend, which gets no codec
// name.
constexpr kit_aenc_desc_t conMp3Enc = {"Mp3", &conLameEncBackend, nullptr};
}  // namespace

int SOC_MP3_ENC(int op, void** handle, void* input, void* output) {
  return kit_aenc_entry(&conMp3Enc, op, handle, input, output);
}
