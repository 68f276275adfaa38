// AMR wide-band decoder entry. AMR-WB+ (other rates than 16 kHz) has no library on this
// system, so its init fails.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {

const char* pick(const kit_adec_t* d) { return d->sample_rate == 16000 ? "amrwb" : nullptr; }

constexpr kit_adec_desc_t conAwpDec = {"Awp", &conLavcDecBackend, nullptr, pick, nullptr, 320, 16000, 1, 0};

}  // namespace

int SOC_AWP_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conAwpDec, op, handle, input, output);
}
