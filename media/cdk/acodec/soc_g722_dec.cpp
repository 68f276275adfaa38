// G.722 decoder entry (16 kHz mono).
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_adec_entry; the descriptor selects conG722DecBackend, so
// no codec name is given.
constexpr kit_adec_desc_t conG722Dec = {"G722", &conG722DecBackend, nullptr, nullptr, nullptr, 320, 16000, 1, 0};
}  // namespace

int SOC_G722_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conG722Dec, op, handle, input, output);
}
