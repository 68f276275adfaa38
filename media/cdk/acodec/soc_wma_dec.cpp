// WMA decoder entry: the format tag picks the decoder (v1, v2, Pro, Lossless, Voice); packets
// are whole blocks of the stream's alignment.
#include "cdk/acodec/kit_adec.h"
#include "cdk/acodec/kit_audio_entries.h"

namespace {

const char* pick(const kit_adec_t* d) {
  switch (d->tag) {
    case 0x000A: return "wmavoice";
    case 0x0160: return "wmav1";
    case 0x0161: return "wmav2";
    case 0x0162: return "wmapro";
    case 0x0163: return "wmalossless";
    default: return nullptr;
  }
}

constexpr kit_adec_desc_t conWmaDec = {
    "Wma", &conLavcDecBackend, nullptr, pick, nullptr, 2048, 0, 0, KIT_ADEC_BLOCKS | KIT_ADEC_NEEDS_BLOCK};

}  // namespace

int SOC_WMA_DEC(int op, void** handle, void* input, void* output) {
  return kit_adec_entry(&conWmaDec, op, handle, input, output);
}
