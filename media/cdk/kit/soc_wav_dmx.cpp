// The kit's WAV file entry.
#include "cdk/kit/kit_audio.h"

namespace {
constexpr kit_audio_format_t conWAVFormat = {"wav", 6};
}

int SOC_WAV_DMX(int op, void** handle, void* input, void* output) {
  return kit_audio_entry(&conWAVFormat, op, handle, input, output);
}
