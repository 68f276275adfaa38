// Set-up and design of the equaliser's bands: the cookbook biquads in fixed point.
#include <algorithm>
#include <array>
#include <cstdio>

#include "soc_audio_eq.h"
#include "soc_audio_eq_tables.h"
#include "soc_log.h"

EQBand iEQBandInst[EQ_BANDS];
EQState g_EQState;

namespace {

constexpr int kGainMax = 12;
constexpr int kUserZero = 12;  // the slider's middle is 0 dB

struct BandSetting {
  int fc, q, type, gain;
};
// All gains are 0 dB, and the filter skips bands with gain 0.
constexpr std::array<BandSetting, EQ_BANDS> conFirstDesign = {
    {{62, 9, 1, 0}, {250, 9, 1, 0}, {1000, 9, 1, 0}, {4000, 9, 1, 0}, {16000, 9, 1, 0}}};
// Modes 1-4: bands 0-3; band 4 keeps its centre, width and type with gain 0.
constexpr std::array<std::array<BandSetting, 4>, 4> conPresets = {{
    {{{100, 9, 0, 6}, {600, 4, 1, -4}, {3000, 7, 1, 4}, {12000, 9, 1, 4}}},
    {{{80, 4, 1, 5}, {220, 9, 1, 1}, {3000, 9, 1, 3}, {13000, 9, 1, 4}}},
    {{{80, 9, 0, 2}, {320, 9, 1, 2}, {3000, 6, 1, -1}, {13000, 6, 1, -3}}},
    {{{100, 9, 0, -1}, {700, 4, 1, 4}, {5000, 9, 1, -1}, {14000, 9, 2, -2}}},
}};
constexpr std::array<int, EQ_BANDS> conUserCentres = {62, 250, 1000, 4000, 16000};

int clamp_gain(int g) { return std::clamp(g, -kGainMax, kGainMax); }

// Leaves the filter states and prev_gain alone: the states carry on across a redesign, and
// EQGenCoeff_int needs the old gain for its comparison.
void set_band(EQBand& b, const BandSetting& s) {
  b.fc = s.fc;
  b.q = s.q;
  b.type = s.type;
  b.gain = clamp_gain(s.gain);
}

// Sine at the centres of 32 segments of a turn, Q30; sin_32 corrects from the nearest centre.
constexpr std::array<int32_t, 32> conSinCentres = [] {
  std::array<int32_t, 32> t{};
  // sin by its series on [-pi, pi]
  constexpr double kPi = 3.14159265358979323846;
  for (int i = 0; i < 32; ++i) {
    double x = (i + 0.5) * 2 * kPi / 32;
    // Folding the angle into [-pi, pi] keeps the series short enough for 19 further terms. Entry 0
    // is the sine of 5.625 degrees, entry 8 that of 95.625 degrees.
    if (x > kPi) x -= 2 * kPi;
    double term = x, sum = x;
    for (int n = 1; n < 20; ++n) {
      term *= -x * x / ((2 * n) * (2 * n + 1));
      sum += term;
    }
    t[i] = eq_math::q(sum, 30);
  }
  return t;
}();
constexpr int64_t kHalfPiQ30 = 1686629713;  // pi / 2 in Q30: a phase unit times this >> 30 is radians Q30

int64_t q30_mul(int64_t a, int64_t b) { return (a * b) >> 30; }

// Q31 from Q30, saturating 2^31 to the largest word.
int64_t q31_of(int32_t v) { return std::min<int64_t>(int64_t{v} * 2, 0x7FFFFFFF); }

// The quotient in Q25, moved down by shift: 4 gives Q21, 0 keeps Q25. A ratio of 1.5 with shift 4
// becomes 3145728. A zero divisor gives 0.
int32_t quotient(int64_t x, int64_t divisor, int shift) {
  if (divisor == 0) return 0;
  return static_cast<int32_t>(((x << 25) / divisor) >> shift);
}

}  // namespace

int32_t sin_32(uint32_t phase) {
  // The top five bits pick one of 32 segments, and d is the signed distance from its centre, at
  // most 2^26 or 1/64 turn. Phase 0 lies in segment 0 with d = -2^26, about -0.098 radians, which
  // brings the centre's sine back to about 0.
  uint32_t seg = phase >> 27;
  int64_t d = static_cast<int64_t>(phase) - ((int64_t{seg} << 27) + (1 << 26));
  int64_t r = (d * kHalfPiQ30) >> 30;  // radians, Q30
  // Terms to the fifth order: the low band centres sit a few thousandths of a turn from 0,
  // where a cosine error of 1e-6 would move the poles by a visible part of the band's width.
  int64_t r2 = q30_mul(r, r), r3 = q30_mul(r2, r), r4 = q30_mul(r3, r), r5 = q30_mul(r4, r);
  // The cosine of a centre is the sine a quarter turn, or eight segments, further on; the mask
  // wraps past the end of the table. The return line then applies sin(c + r) = sin c cos r + cos c
  // sin r.
  int64_t s = conSinCentres[seg], c = conSinCentres[(seg + 8) & 31];
  return static_cast<int32_t>(q30_mul(s, (int64_t{1} << 30) - r2 / 2 + r4 / 24) + q30_mul(c, r - r3 / 6 + r5 / 120));
}

// A quarter turn ahead; the unsigned sum wraps at a full turn, as the phase does.
int32_t cos_32(uint32_t phase) { return sin_32(phase + 0x40000000u); }

int soc_audio_eq_rate_index(int rate) {
  for (size_t i = 0; i < iSprt_FS_Table.size(); ++i)
    if (iSprt_FS_Table[i] == rate) return static_cast<int>(i);
  return 7;
}

// 0 gives -12 dB, 12 gives 0 and 23 gives +11. The clamp matters only for values outside the
// slider, such as 30, which gives +12.
int soc_audio_eq_user_gain(int value) { return clamp_gain(value - kUserZero); }

int EQSpecInit_int(EQBand* bands, int count, int dynamic, int stat) {
  if (count == 0) return EQ_ERR_BANDS;
  g_EQState.bands = count;
  g_EQState.dynamic = dynamic < 2 ? dynamic : 0;
  // The filter uses this as a right shift of the input: 1 is about 6 dB of headroom, 2 about 12
  // dB.
  g_EQState.stat = stat <= 2 ? stat : 0;
  for (int i = 0; i < count; ++i) {
    if (bands[i].fc < 50 || bands[i].fc > 20000) return EQ_ERR_FREQ;
    if (bands[i].q > 50) return EQ_ERR_Q;
    if (bands[i].type > 3) return EQ_ERR_TYPE;
  }
  return 0;
}

void EQBuffInit_int(EQBand* bands, int count) {
  for (int i = 0; i < count; ++i) bands[i].s1L = bands[i].s2L = bands[i].s1R = bands[i].s2R = 0;
  g_EQState.step = 0;
  // Harmless as zero, since the filter applies the factor only when step is not 0.
  g_EQState.factor = 0;
  g_EQState.down = g_EQState.up = 0;
}

void Get_Coeff_int(EQBand* band, int rate_index) {
  uint32_t phase = static_cast<uint32_t>(((int64_t{i32Omega[rate_index]} * band->fc) >> 15) << 4);
  int64_t sn = q31_of(sin_32(phase)), cs = q31_of(cos_32(phase));
  int gain = clamp_gain(band->gain);
  // The tables run from -12 to +12 dB, so the reciprocal is the mirrored entry: for +6 dB, A is at
  // index 18 and invA at index 6.
  int64_t A = i32A[gain + kGainMax], invA = i32A[kGainMax - gain];
  int64_t width = i32IQ[std::clamp(band->q, 0, static_cast<int>(i32IQ.size()) - 1)];
  int64_t w = (sn * width) >> 31;  // alpha, Q30
  int64_t one = int64_t{1} << 30;
  int64_t c30 = cs >> 1;  // cosine, Q30
  int64_t b0, b1, b2, a0, a1, a2;
  if (band->type == 0 || band->type == 2) {
    int64_t beta = (((int64_t{i32Sqrt2A[gain + kGainMax]} * width) >> 30) * sn) >> 31;  // 2 sqrt(A) alpha
    int64_t ap1 = A + one, am1 = A - one;
    // Low and high shelf differ only in the signs of the cosine terms and of b1 and a1, so one set
    // of formulas serves both.
    int64_t sign = band->type == 0 ? -1 : 1;
    b0 = q30_mul(A, ap1 + sign * q30_mul(am1, c30) + beta);
    b1 = -sign * 2 * q30_mul(A, am1 + sign * q30_mul(ap1, c30));
    b2 = q30_mul(A, ap1 + sign * q30_mul(am1, c30) - beta);
    a0 = ap1 - sign * q30_mul(am1, c30) + beta;
    a1 = sign * 2 * (am1 - sign * q30_mul(ap1, c30));
    a2 = ap1 - sign * q30_mul(am1, c30) - beta;
  } else {
    // At 0 dB A and invA are the same entry, so numerator and denominator are equal and the band
    // is flat with a gain of exactly 1.
    b0 = one + q30_mul(w, A);
    b1 = -2 * c30;
    b2 = one - q30_mul(w, A);
    a0 = one + q30_mul(w, invA);
    a1 = -2 * c30;
    a2 = one - q30_mul(w, invA);
  }
  // Stored negated, so that the filter only adds. b1 and b2 are divided by b0, which moves into g
  // and from there into the overall gain.
  band->na1 = quotient(-a1, a0, 4);
  band->na2 = quotient(-a2, a0, 4);
  band->b1 = quotient(b1, b0, 4);
  band->b2 = quotient(b2, b0, 4);
  band->g = quotient(b0, a0, 0);
}

void EQGenCoeff_int(EQBand* bands, int rate_index) {
  EQState& st = g_EQState;
  for (int i = 0; i < st.bands; ++i) {
    // A lowered band leaves more room, so the filter is asked to take back some of its reduction
    // after clips. A raised band does not set this.
    if (bands[i].gain < bands[i].prev_gain) st.up = 1;
    bands[i].prev_gain = bands[i].gain;
  }
  int64_t overall = int64_t{1} << 25;
  for (int i = 0; i < st.bands; ++i) {
    Get_Coeff_int(&bands[i], rate_index);
    overall = (overall * bands[i].g) >> 25;
  }
  st.overall = static_cast<int32_t>(overall);
  int half = iSprt_FS_Table[rate_index] / 2;
  st.filter_bands = st.bands;
  // Filtering stops at the first band whose centre reaches half the sample rate, so the centres
  // must rise with the index. For centres 62, 250, 1000, 4000 and 16000 and a half rate of 4000,
  // three bands remain.
  if (bands[0].fc >= half) {
    st.filter_bands = 0;
  } else {
    for (int i = 1; i < st.bands; ++i)
      if (bands[i].fc >= half) {
        st.filter_bands = i;
        break;
      }
  }
}

int soc_audio_eq_init() {
  for (int i = 0; i < EQ_BANDS; ++i) {
    set_band(iEQBandInst[i], conFirstDesign[i]);
    iEQBandInst[i].prev_gain = 0;
  }
  int err = EQSpecInit_int(iEQBandInst, EQ_BANDS, 1, 0);
  if (err != 0) {
    soc_log_error("EQSpecInit_int ERROR\n");
    return err;
  }
  EQBuffInit_int(iEQBandInst, EQ_BANDS);
  return 0;
}

void soc_audio_eq_mode_set(int mode, const int* user, int rate) {
  if (mode >= 1 && mode <= 4) {
    for (int i = 0; i < 4; ++i) set_band(iEQBandInst[i], conPresets[mode - 1][i]);
    iEQBandInst[4].gain = 0;
  } else if (mode == EQ_MODE_USER && user) {
    // User mode fixes centre, width and the peaking type; only the gains come from the caller, who
    // must supply EQ_BANDS values.
    for (int i = 0; i < EQ_BANDS; ++i) set_band(iEQBandInst[i], {conUserCentres[i], 9, 1, soc_audio_eq_user_gain(user[i])});
  } else {
    // An unknown mode, or user mode without values, keeps the previous design.
    return;
  }
  EQGenCoeff_int(iEQBandInst, soc_audio_eq_rate_index(rate));
}

// The bands and the state are static, so there is nothing to free.
int soc_audio_eq_deinit() { return 1; }
