// AC-3 decoder entry.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_adec_entry with a constant descriptor that selects
// conA52DecBackend without a codec name.
constexpr kit_adec_desc_t conA52Dec = {"A52", &conA52DecBackend, nullptr, nullptr, nullptr, 1536, 0, 0, 0};
}  // namespace

int SOC_A52_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conA52Dec, op, handle, input, output);
}
