// The window's 16 spectrum bands of one channel from the decoder's 16 bins: each bin's
// frequency falls in one display band, whose sum saturates at 255.
#include "soc_audio_omx_socdec.h"

namespace {

// Bin i stands for conBinSteps[i] x (sample rate / 512) Hz.
constexpr int32_t conBinSteps[16] = {1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 28, 36, 44, 60, 76, 140};
// Display band j takes [edge j, edge j+1); the last band's upper edge is 0, so it stays empty.
constexpr int32_t conBandEdges[17] = {0,     60,    150,   400,   3500,  8000,  14000, 18000, 22000,
                                      26000, 30000, 34000, 38000, 42000, 46000, 48000, 0};

}  // namespace

void soc_audio_omx_spectrum_bins(const uint32_t in[16], int32_t sample_rate, int32_t out[16]) {
  const int32_t width = sample_rate / 512;
  for (int j = 0; j < 16; ++j) {
    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i) {
      const int32_t f = conBinSteps[i] * width;
      if (conBandEdges[j] <= f && f < conBandEdges[j + 1]) sum += in[i];
    }
    out[j] = int32_t(sum > 255 ? 255 : sum);
  }
}
