// Level and spectrum measures of decoded 16-bit PCM, in integer arithmetic only: the energy of
// each channel and a 16-band power spectrum with peak hold over one call.
#pragma once

#include <cstdint>

inline constexpr int SPECTRUM_FFT_SIZE = 512;
inline constexpr int SPECTRUM_BANDS = 16;

// Mean magnitude of about ten samples spread over n; writes right only for two channels.
void GetEnergyofVolume(const int16_t* left, const int16_t* right, uint32_t n, int channels, uint32_t* out_left,
                       uint32_t* out_right);
// 16 band values: the peak over every whole 512-sample block of the samples (zero below 512).
void power_spectrum_left(const int16_t* samples, uint32_t n, uint32_t* bands);
void power_spectrum_right(const int16_t* samples, uint32_t n, uint32_t* bands);
// Power of each of the 512 bins, natural order (fixed point, 32-bit wrapping as on the device).
void fft(const int16_t* samples, int32_t* power);
