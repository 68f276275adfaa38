// AAC decoder entry: ADTS frames through the parser, raw frames with their configuration.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
constexpr kit_adec_desc_t conAacDec = {"Aac", &conLavcDecBackend, "aac", nullptr, nullptr, 1024, 0, 0, KIT_ADEC_PARSE};
}  // namespace

int SOC_AAC_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conAacDec, op, handle, input, output);
}
