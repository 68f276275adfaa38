// DTS decoder entry.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_adec_entry; the descriptor selects conDcaDecBackend and
// leaves codec name and hooks null.
constexpr kit_adec_desc_t conDtsDec = {"Dts", &conDcaDecBackend, nullptr, nullptr, nullptr, 512, 0, 0, 0};
}  // namespace

int SOC_DTS_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conDtsDec, op, handle, input, output);
}
