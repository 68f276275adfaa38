// The kit's APE file entry.
#include "cdk/kit/kit_audio.h"

namespace {
constexpr kit_audio_format_t conAPEFormat = {"ape", 5};
}

int SOC_APE_DMX(int op, void** handle, void* input, void* output) {
  return kit_audio_entry(&conAPEFormat, op, handle, input, output);
}
