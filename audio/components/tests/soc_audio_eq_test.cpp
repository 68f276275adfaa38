// The fixed-point equaliser against a double-precision design of the same cookbook sections.
#include "soc_audio_eq.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
  double b0, b1, b2, a0, a1, a2;
};

// The same designs in double precision: peaking alpha = sin x 1.25 / (q + 1), shelves with
// 2 sqrt(A) alpha = sqrt(2) x 10^(g / 80) x 1.25 / (q + 1) x sin.
Biquad reference_design(const EQBand& b, int rate) {
  double w0 = 2 * kPi * b.fc / rate, cs = std::cos(w0), sn = std::sin(w0);
  double A = std::pow(10.0, b.gain / 40.0), width = 1.25 / (b.q + 1);
  if (b.type == 1) {
    double w = sn * width;
    return {1 + w * A, -2 * cs, 1 - w * A, 1 + w / A, -2 * cs, 1 - w / A};
  }
  double beta = std::sqrt(2.0) * std::pow(10.0, b.gain / 80.0) * width * sn;
  double s = b.type == 0 ? -1 : 1;
  return {A * ((A + 1) + s * (A - 1) * cs + beta), -s * 2 * A * ((A - 1) + s * (A + 1) * cs),
          A * ((A + 1) + s * (A - 1) * cs - beta), (A + 1) - s * (A - 1) * cs + beta,
          s * 2 * ((A - 1) - s * (A + 1) * cs), (A + 1) - s * (A - 1) * cs - beta};
}

// |H| of the bands as the library runs them, at f Hz, in dB.
double reference_db(int rate, double f) {
  std::complex<double> z = std::polar(1.0, -2 * kPi * f / rate), h = 1;
  for (int i = 0; i < EQ_BANDS; ++i) {
    if (iEQBandInst[i].gain == 0) continue;
    Biquad q = reference_design(iEQBandInst[i], rate);
    // A band at or above half the rate is not filtered, its b0/a0 stays in the overall gain.
    h *= i < g_EQState.filter_bands ? (q.b0 + q.b1 * z + q.b2 * z * z) / (q.a0 + q.a1 * z + q.a2 * z * z) : q.b0 / q.a0;
  }
  return 20 * std::log10(std::abs(h));
}

// A tone through the library, in blocks of 1024 as the component feeds it; its level after
// the filters settle, in dB against the input.
double measured_db(int rate, double f, double amplitude) {
  std::vector<int16_t> x(rate);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * f * i / rate)));
  for (size_t i = 0; i < x.size(); i += 1024) soc_audio_eq_filtering(&x[i], static_cast<int>(std::min<size_t>(1024, x.size() - i)), 0);
  double c = 0, s = 0;
  size_t from = x.size() / 2;
  for (size_t i = from; i < x.size(); ++i) {
    c += x[i] * std::cos(2 * kPi * f * i / rate);
    s += x[i] * std::sin(2 * kPi * f * i / rate);
  }
  double level = 2 * std::hypot(c, s) / static_cast<double>(x.size() - from);
  return 20 * std::log10(level / amplitude);
}

constexpr std::array<int, 5> kUserFlat = {12, 12, 12, 12, 12};

TEST(Equaliser, EveryPresetMatchesTheDoubleDesignAtItsCentres) {
  // Tolerance: the 16-bit Q13 coefficients of the bands from 1000 Hz and 16-bit output
  // rounding keep the fixed-point response within 0.15 dB of the exact one.
  const std::array<int, 5> user = {0, 6, 18, 23, 3};
  for (int rate : {44100, 48000, 22050}) {
    for (int mode = 1; mode <= 5; ++mode) {
      ASSERT_EQ(soc_audio_eq_init(), 0);
      soc_audio_eq_mode_set(mode, user.data(), rate);
      for (int band = 0; band < EQ_BANDS; ++band) {
        double f = iEQBandInst[band].fc;
        if (f >= rate / 2.0) continue;
        // The overall gain scales every band: compare to the whole chain.
        double want = reference_db(rate, f);
        double amplitude = 2000;
        EXPECT_NEAR(measured_db(rate, f, amplitude), want, 0.15) << "rate " << rate << " mode " << mode << " at " << f;
      }
      EXPECT_EQ(g_EQState.step, 0) << "no clip at this level";
    }
  }
}

TEST(Equaliser, UserValuesMapAroundTheMiddleAndEveryGainIsClamped) {
  struct Case {
    int value, gain;
  };
  for (Case c : {Case{0, -12}, Case{6, -6}, Case{12, 0}, Case{23, 11}, Case{-40, -12}, Case{99, 12}})
    EXPECT_EQ(soc_audio_eq_user_gain(c.value), c.gain) << c.value;
  ASSERT_EQ(soc_audio_eq_init(), 0);
  const std::array<int, 5> user = {0, 12, 23, -100, 1000};
  soc_audio_eq_mode_set(EQ_MODE_USER, user.data(), 44100);
  EXPECT_EQ(iEQBandInst[0].gain, -12);
  EXPECT_EQ(iEQBandInst[1].gain, 0);
  EXPECT_EQ(iEQBandInst[2].gain, 11);
  EXPECT_EQ(iEQBandInst[3].gain, -12);
  EXPECT_EQ(iEQBandInst[4].gain, 12);
  EXPECT_NEAR(measured_db(44100, 1000, 1000), reference_db(44100, 1000), 0.15);
}

TEST(Equaliser, BandsAtOrAboveHalfTheRateAreSkipped) {
  ASSERT_EQ(soc_audio_eq_init(), 0);
  const std::array<int, 5> user = {12, 12, 12, 23, 23};  // only the 4000 and 16000 Hz bands boosted
  soc_audio_eq_mode_set(EQ_MODE_USER, user.data(), 8000);
  EXPECT_EQ(g_EQState.filter_bands, 3);
  std::vector<int16_t> x(4000), y;
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  y = x;
  soc_audio_eq_filtering(y.data(), static_cast<int>(y.size()), 1);
  // The skipped bands' b0/a0 (a hair below 1 from the wrapped phase) stay in the overall gain.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1) << i;
  EXPECT_EQ(soc_audio_eq_rate_index(8000), 0);
  EXPECT_EQ(soc_audio_eq_rate_index(48000), 8);
  EXPECT_EQ(soc_audio_eq_rate_index(96000), 7);
}

TEST(Equaliser, ClipsStepTheAttenuationDownAndALowerDesignStepsBackByTwo) {
  ASSERT_EQ(soc_audio_eq_init(), 0);
  const std::array<int, 5> loud = {12, 12, 24, 12, 12};  // +12 dB at 1000 Hz
  soc_audio_eq_mode_set(EQ_MODE_USER, loud.data(), 44100);
  std::vector<int16_t> block(1024);
  auto fill = [&](double amplitude) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>(amplitude * std::sin(2 * kPi * 1000 * i / 44100.0));
  };
  std::vector<int> steps;
  for (int n = 0; n < 7; ++n) {
    fill(30000);
    soc_audio_eq_filtering(block.data(), static_cast<int>(block.size()), n % 2);
    steps.push_back(g_EQState.step);
  }
  // Each block's clips raise the step at the next block, 0.5 dB a step, at most 4 (2 dB).
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 4, 4}));

  // Quiet blocks let both channels' sections ring out; the step stays.
  for (int n = 0; n < 20; ++n) {
    fill(100);
    soc_audio_eq_filtering(block.data(), static_cast<int>(block.size()), n % 2);
  }
  EXPECT_EQ(g_EQState.step, 4);
  const std::array<int, 5> softer = {12, 12, 18, 12, 12};
  soc_audio_eq_mode_set(EQ_MODE_USER, softer.data(), 44100);
  fill(100);
  soc_audio_eq_filtering(block.data(), static_cast<int>(block.size()), 0);
  EXPECT_EQ(g_EQState.step, 2);
  fill(100);
  soc_audio_eq_filtering(block.data(), static_cast<int>(block.size()), 1);
  EXPECT_EQ(g_EQState.step, 2);
  // A new construction starts again at no attenuation.
  ASSERT_EQ(soc_audio_eq_init(), 0);
  EXPECT_EQ(g_EQState.step, 0);
  soc_audio_eq_mode_set(EQ_MODE_USER, kUserFlat.data(), 44100);
}

TEST(Equaliser, SpecChecksNameTheFirstBadField) {
  EQBand bands[2] = {};
  bands[0].fc = bands[1].fc = 1000;
  EXPECT_EQ(EQSpecInit_int(bands, 0, 1, 0), EQ_ERR_BANDS);
  EXPECT_EQ(EQSpecInit_int(bands, 2, 1, 0), 0);
  bands[1].fc = 49;
  EXPECT_EQ(EQSpecInit_int(bands, 2, 1, 0), EQ_ERR_FREQ);
  bands[1].fc = 20000;
  bands[1].q = 51;
  EXPECT_EQ(EQSpecInit_int(bands, 2, 1, 0), EQ_ERR_Q);
  bands[1].q = 50;
  bands[1].type = 4;
  EXPECT_EQ(EQSpecInit_int(bands, 2, 1, 0), EQ_ERR_TYPE);
  EXPECT_EQ(soc_audio_eq_init(), 0);
}

TEST(Equaliser, SineAndCosineOfAPhase) {
  for (uint32_t p = 0; p < 0xF0000000u; p += 0x0123457u) {
    double r = static_cast<double>(p) * 2 * kPi / 4294967296.0;
    EXPECT_NEAR(sin_32(p) / 1073741824.0, std::sin(r), 1e-8) << p;
    EXPECT_NEAR(cos_32(p) / 1073741824.0, std::cos(r), 1e-8) << p;
  }
}

}  // namespace
