// The five-band fixed-point equaliser of the music player: one process-wide set of bands, each
// a second-order section designed from centre, width, type and gain; the sections' gains are
// factored into one overall gain, which the library lowers by itself in 0.5 dB steps when the
// output clips. 16-bit samples, one channel per call.
#pragma once

#include <cstdint>

// One band (14 words); states s1, s2 per channel, coefficients with b0 taken out.
struct EQBand {
  int32_t s1L, s2L;
  int32_t s1R, s2R;
  int32_t na1;  // -a1/a0, Q21
  int32_t na2;  // -a2/a0, Q21
  int32_t b1;   // b1/b0, Q21
  int32_t b2;   // b2/b0, Q21
  int32_t g;    // b0/a0, Q25
  int32_t fc;   // centre, Hz (50 to 20000)
  int32_t q;    // width index (0 to 50)
  int32_t type; // 0 low shelf, 1 peaking, 2 high shelf
  int32_t gain; // dB, -12 to +12
  int32_t prev_gain;
};
static_assert(sizeof(EQBand) == 14 * 4);

inline constexpr int EQ_BANDS = 5;
inline constexpr int EQ_MODE_USER = 5;
inline constexpr int EQ_USER_MAX = 23;  // the user values, 0 to 23; 12 is 0 dB

extern EQBand iEQBandInst[EQ_BANDS];

// Errors of EQSpecInit_int.
inline constexpr int EQ_ERR_BANDS = static_cast<int>(0x80000001u);
inline constexpr int EQ_ERR_FREQ = static_cast<int>(0x80000002u);
inline constexpr int EQ_ERR_Q = static_cast<int>(0x80000003u);
inline constexpr int EQ_ERR_TYPE = static_cast<int>(0x80000004u);

int soc_audio_eq_init();
// mode 1-4 presets, 5 the five user values; the design for `rate` Hz.
void soc_audio_eq_mode_set(int mode, const int* user, int rate);
void soc_audio_eq_filtering(int16_t* samples, int count, int channel);
int soc_audio_eq_deinit();
void total_6dB_scaling(int16_t* samples, int shift, int count);

int EQSpecInit_int(EQBand* bands, int count, int dynamic, int stat);
void EQBuffInit_int(EQBand* bands, int count);
void EQGenCoeff_int(EQBand* bands, int rate_index);
void Get_Coeff_int(EQBand* band, int rate_index);
void EQfiltering_int(int16_t* samples, int count, int channel);

// The table index of a sample rate (any rate outside the nine is 44100).
int soc_audio_eq_rate_index(int rate);
// The gain in dB of a user value (0 to 23), clamped to the tables' range.
int soc_audio_eq_user_gain(int value);

// Library state, for the component's tests and the filter.
struct EQState {
  int bands;
  int dynamic;
  int stat;
  int32_t overall;  // Q25
  int filter_bands;
  int down;
  int up;
  int step;         // 0 to 4, 0.5 dB each
  int32_t factor;   // Q31
};
extern EQState g_EQState;

// Fixed-point sine and cosine of a 32-bit phase (2^32 a turn), Q30.
int32_t sin_32(uint32_t phase);
int32_t cos_32(uint32_t phase);
