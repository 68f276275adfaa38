// MP3 decoder entry.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
// Passes each operation to the shared kit_adec_entry, selecting the float decoder mp3float and
// setting the KIT_ADEC_PARSE flag.
constexpr kit_adec_desc_t conMp3Dec = {"Mp3", &conLavcDecBackend, "mp3float", nullptr, nullptr, 1152, 0, 0, KIT_ADEC_PARSE};
}  // namespace

int SOC_MP3_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conMp3Dec, op, handle, input, output);
}
