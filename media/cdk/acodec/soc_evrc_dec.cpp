// EVRC decoder entry (8 kHz mono).
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_adec_entry with a descriptor that selects
// conLavcDecBackend and the codec name evrc.
constexpr kit_adec_desc_t conEvrcDec = {"Evrc", &conLavcDecBackend, "evrc", nullptr, nullptr, 160, 8000, 1, 0};
}  // namespace

int SOC_EVRC_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conEvrcDec, op, handle, input, output);
}
