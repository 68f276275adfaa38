#include "omx_audio_coding.h"

#include <array>
#include <cstddef>

namespace {

// Index: kit codec (cdk/cdk_audio.h); -1 where the player has no coding.
constexpr std::array<int32_t, 21> conCodingOfCodec = {
    21,  // 0 AAC
    22,  // 1 MP3
    4,   // 2 AMR-NB
    32,  // 3 AC-3
    23,  // 4
    27,  // 5 MP2
    34,  // 6 DTS
    14,  // 7 QCELP
    4,   // 8 AMR-WB
    26,  // 9 WMA
    15,  // 10 EVRC
    28,  // 11 FLAC
    30,  // 12 RealAudio
    18,  // 13 G.722
    20,  // 14 G.729
    29,  // 15 APE
    2,   // 16 WAV
    -1,  // 17
    25,  // 18 Vorbis
    -1,  // 19
    -1,  // 20 BSAC
};

}  // namespace

int32_t omx_audio_coding_of_kit_codec(int codec) {
  if (codec < 0 || codec >= static_cast<int>(conCodingOfCodec.size())) return -1;
  return conCodingOfCodec[static_cast<size_t>(codec)];
}
