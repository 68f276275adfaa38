/*
 * Scales samples through a float gain, with a plain copy at full volume.
 */
#include "components/omx_volume_process.h"

#include <algorithm>
#include <cstring>

uint32_t omx_volume_process(const uint8_t* in, uint32_t in_len, uint8_t* out, uint32_t out_cap, float volume) {
  uint32_t len = std::min(in_len, out_cap);
  if (volume == 100.0f) {
    memcpy(out, in, len);
    return len;
  }
  float gain = volume / 100.0f;
  uint32_t samples = len / 2;
  for (uint32_t i = 0; i < samples; ++i) {
    int16_t s;
    // Copied bytewise, as the buffer may not be aligned for int16_t. At volume 50 a sample of -5
    // becomes -2.
    memcpy(&s, in + 2 * i, 2);
    // volume lies in 0..100, so the product stays inside the 16-bit range.
    int16_t r = int16_t(float(s) * gain);
    memcpy(out + 2 * i, &r, 2);
  }
  if (len & 1) out[len - 1] = in[len - 1];
  return len;
}
