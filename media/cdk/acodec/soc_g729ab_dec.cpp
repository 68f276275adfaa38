// G.729 A/B decoder entry (8 kHz mono).
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_adec_entry with a descriptor that selects
// conLavcDecBackend and the codec name g729.
constexpr kit_adec_desc_t conG729abDec = {"G729ab", &conLavcDecBackend, "g729", nullptr, nullptr, 80, 8000, 1, 0};
}  // namespace

int SOC_G729AB_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conG729abDec, op, handle, input, output);
}
