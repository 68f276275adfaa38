#include "components/omx_spectrum.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<int16_t> sine(uint32_t n, double periods_per_512, double amplitude) {
  std::vector<int16_t> s(n);
  for (uint32_t i = 0; i < n; ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * periods_per_512 * i / 512.0)));
  return s;
}

std::vector<uint32_t> bands(const std::vector<int16_t>& s) {
  std::vector<uint32_t> b(SPECTRUM_BANDS, 0xDEAD);
  power_spectrum_left(s.data(), static_cast<uint32_t>(s.size()), b.data());
  return b;
}

}  // namespace

TEST(Spectrum, BandsOfKnownBlocks) {
  // Short input gives zero bands (not left as they were).
  EXPECT_EQ(bands(std::vector<int16_t>(511, 20000)), std::vector<uint32_t>(SPECTRUM_BANDS, 0));

  // Full-scale DC overflows bin 0, which saturates: band 0 reads 255.
  std::vector<uint32_t> dc = bands(std::vector<int16_t>(512, 32767));
  EXPECT_EQ(dc[0], 255u);

  // Eight periods per block peak in bin 8, which is band 6.
  std::vector<uint32_t> tone = bands(sine(512, 8, 20000));
  int peak = 0;
  for (int b = 1; b < SPECTRUM_BANDS; ++b)
    if (tone[b] > tone[peak]) peak = b;
  EXPECT_EQ(peak, 6);
  EXPECT_GT(tone[6], 0u);

  // Two blocks: each band keeps the larger of the two blocks' values.
  std::vector<int16_t> two = sine(512, 8, 2000);
  std::vector<int16_t> loud = sine(512, 8, 20000);
  two.insert(two.end(), loud.begin(), loud.end());
  EXPECT_EQ(bands(two), tone);
  std::vector<int16_t> reversed(loud);
  std::vector<int16_t> quiet = sine(512, 8, 2000);
  reversed.insert(reversed.end(), quiet.begin(), quiet.end());
  EXPECT_EQ(bands(reversed), tone);
  uint32_t right[SPECTRUM_BANDS];
  power_spectrum_right(reversed.data(), static_cast<uint32_t>(reversed.size()), right);
  EXPECT_EQ(std::vector<uint32_t>(right, right + SPECTRUM_BANDS), tone);
}

TEST(Spectrum, FftMatchesADoublePrecisionDft) {
  // A tone between bins with some noise-like second component.
  std::vector<int16_t> s(512);
  for (int i = 0; i < 512; ++i)
    s[i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 37.0 * i / 512) +
                                            3000 * std::cos(2 * M_PI * 101.0 * i / 512)));
  int32_t power[512];
  fft(s.data(), power);
  // The fixed-point transform is unscaled on samples / 4 and divides by 32 at the end.
  int peak = 0;
  for (int k = 0; k < 512; ++k)
    if (power[k] > power[peak]) peak = k;
  auto dft_power = [&](int k) {
    double re = 0, im = 0;
    for (int i = 0; i < 512; ++i) {
      re += s[i] * std::cos(2 * M_PI * k * i / 512);
      im -= s[i] * std::sin(2 * M_PI * k * i / 512);
    }
    return (re * re + im * im) / (128.0 * 128.0);
  };
  EXPECT_TRUE(peak == 37 || peak == 512 - 37) << peak;
  // Truncated Q12 twiddles shrink as they turn: powers come out a few percent low.
  for (int k : {37, 101, 475, 411}) {
    const double want = dft_power(k);
    EXPECT_NEAR(power[k], want * 0.95, want * 0.07) << "bin " << k;
  }
  EXPECT_LT(power[60], dft_power(37) / 1000);
}

TEST(Energy, SamplesTakenAndMagnitudes) {
  struct Case {
    std::vector<int16_t> left;
    uint32_t want;
  };
  std::vector<int16_t> spread(1152, 0);
  for (uint32_t i = 0; i <= 1150; i += 115) spread[i] = 1100;  // the 11 positions taken
  std::vector<int16_t> off_grid(1152, 0);
  off_grid[1] = 30000;  // between positions: not seen
  const Case cases[] = {
      {spread, 1100},
      {off_grid, 0},
      {{10, 20, 30, -41, 50}, (10 + 20 + 30 + 40 + 50) / 5},  // N <= 10: every sample; -x-1
      {{-32768}, 32767},
  };
  for (const Case& c : cases) {
    uint32_t l = 7, r = 7;
    GetEnergyofVolume(c.left.data(), c.left.data(), static_cast<uint32_t>(c.left.size()), 1, &l, &r);
    EXPECT_EQ(l, c.want);
    EXPECT_EQ(r, 7u);  // one channel: right untouched
  }
  std::vector<int16_t> right(1152, -100);
  uint32_t l = 7, r = 7;
  GetEnergyofVolume(spread.data(), right.data(), 1152, 2, &l, &r);
  EXPECT_EQ(r, 99u);
  GetEnergyofVolume(spread.data(), right.data(), 0, 2, &l, &r);  // N = 0 writes nothing
  EXPECT_EQ(r, 99u);
}
