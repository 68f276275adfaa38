// The kit's FLAC file entry.
#include "cdk/kit/kit_audio.h"

namespace {
constexpr kit_audio_format_t conFLACFormat = {"flac", 4};
}

int SOC_FLAC_DMX(int op, void** handle, void* input, void* output) {
  return kit_audio_entry(&conFLACFormat, op, handle, input, output);
}
