// Vorbis decoder entry.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_adec_entry; the descriptor selects conVorbisDecBackend,
// the libvorbis backend, without a codec name.
constexpr kit_adec_desc_t conVorbisDec = {"Vorbis", &conVorbisDecBackend, nullptr, nullptr, nullptr, 1024, 0, 0, 0};
}  // namespace

int SOC_VORBIS_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conVorbisDec, op, handle, input, output);
}
