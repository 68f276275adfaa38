// BSAC decoder entry: no library on this system decodes BSAC, so its init fails.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {
constexpr kit_adec_desc_t conBsacDec = {"Bsac", nullptr, nullptr, nullptr, nullptr, 1024, 0, 0, 0};
}  // namespace

int SOC_BSAC_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conBsacDec, op, handle, input, output);
}
