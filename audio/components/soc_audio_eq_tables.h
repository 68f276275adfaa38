// The equaliser's tables, each computed from its rule at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace eq_math {

constexpr double kLn10 = 2.302585092994045684;

constexpr double exp_(double x) {
  // exp(x) = exp(x / 2^k)^(2^k), the small argument by its series.
  int k = 0;
  while (x > 0.5 || x < -0.5) {
    x /= 2;
    ++k;
  }
  double term = 1, sum = 1;
  for (int n = 1; n < 30; ++n) {
    term *= x / n;
    sum += term;
  }
  while (k-- > 0) sum *= sum;
  return sum;
}
constexpr double pow10_(double x) { return exp_(x * kLn10); }
constexpr double sqrt_(double x) {
  double r = x > 1 ? x : 1;
  for (int i = 0; i < 60; ++i) r = (r + x / r) / 2;
  return r;
}
constexpr int32_t q(double v, int frac) {
  double s = v * static_cast<double>(int64_t{1} << frac);
  return static_cast<int32_t>(s < 0 ? s - 0.5 : s + 0.5);
}

}  // namespace eq_math

inline constexpr std::array<int32_t, 9> iSprt_FS_Table = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// 10^(g/40) for g = -12 to +12, Q30, index g + 12.
inline constexpr std::array<int32_t, 25> i32A = [] {
  std::array<int32_t, 25> t{};
  for (int g = -12; g <= 12; ++g) t[g + 12] = eq_math::q(eq_math::pow10_(g / 40.0), 30);
  return t;
}();

// sqrt(2) x 10^(g/80), Q30.
inline constexpr std::array<int32_t, 25> i32Sqrt2A = [] {
  std::array<int32_t, 25> t{};
  for (int g = -12; g <= 12; ++g) t[g + 12] = eq_math::q(eq_math::sqrt_(2.0) * eq_math::pow10_(g / 80.0), 30);
  return t;
}();

// 2^43 / fs.
inline constexpr std::array<int32_t, 9> i32Omega = [] {
  std::array<int32_t, 9> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<int32_t>((int64_t{1} << 43) / iSprt_FS_Table[i]);
  return t;
}();

// 1.25 / (q + 1), Q30.
inline constexpr std::array<int32_t, 50> i32IQ = [] {
  std::array<int32_t, 50> t{};
  for (int k = 0; k < 50; ++k) t[k] = eq_math::q(1.25 / (k + 1), 30);
  return t;
}();

// 10^(-k/40) in Q31 (0.5 dB steps), entry 0 = 0.
inline constexpr std::array<int32_t, 37> Igain = [] {
  std::array<int32_t, 37> t{};
  for (int k = 1; k <= 36; ++k) t[k] = eq_math::q(eq_math::pow10_(-k / 40.0), 31);
  return t;
}();

static_assert(i32A[12] == 1 << 30);
static_assert(i32Sqrt2A[12] == 1518500250);
static_assert(i32IQ[0] == 1342177280);
