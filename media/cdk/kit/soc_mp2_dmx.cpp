// The kit's MP2 file entry (the MPEG audio demuxer reads every layer).
#include "cdk/kit/kit_audio.h"

namespace {
constexpr kit_audio_format_t conMP2Format = {"mp3", 2};
}

int SOC_MP2_DMX(int op, void** handle, void* input, void* output) {
  return kit_audio_entry(&conMP2Format, op, handle, input, output);
}
