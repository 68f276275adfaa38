// The kit's AAC file entry.
#include "cdk/kit/kit_audio.h"

namespace {
constexpr kit_audio_format_t conAACFormat = {"aac", 0};
}

int SOC_AAC_DMX(int op, void** handle, void* input, void* output) {
  return kit_audio_entry(&conAACFormat, op, handle, input, output);
}
