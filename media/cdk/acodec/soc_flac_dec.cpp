// FLAC decoder entry.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_adec_entry; the descriptor selects conFlacDecBackend and
// leaves codec name and hooks null.
constexpr kit_adec_desc_t conFlacDec = {"Flac", &conFlacDecBackend, nullptr, nullptr, nullptr, 4096, 0, 0, 0};
}  // namespace

int SOC_FLAC_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conFlacDec, op, handle, input, output);
}
