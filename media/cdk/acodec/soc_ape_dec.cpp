// APE decoder entry: long frames are handed out in parts.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
constexpr kit_adec_desc_t conApeDec = {"Ape", &conLavcDecBackend, "ape", nullptr, nullptr, 4608, 0, 0, 0};
}  // namespace

int SOC_APE_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conApeDec, op, handle, input, output);
}
