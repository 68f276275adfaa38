// The kit's MP3 file entry.
#include "cdk/kit/kit_audio.h"

namespace {
constexpr kit_audio_format_t conMP3Format = {"mp3", 1};
}

int SOC_MP3_DMX(int op, void** handle, void* input, void* output) {
  return kit_audio_entry(&conMP3Format, op, handle, input, output);
}
