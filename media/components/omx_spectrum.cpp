// Spectrum and energy of decoded PCM. The FFT is radix 2, decimation in frequency, with Q12
// twiddles; products and sums wrap at 32 bits as the device's arithmetic does, so they are
// computed in uint32_t and read back as signed.
#include "components/omx_spectrum.h"

namespace {

// cos(2 pi / 2^(9-j)) and -sin(2 pi / 2^(9-j)) in Q12, truncated toward zero.
constexpr int32_t w_real[9] = {4095, 4094, 4091, 4076, 4017, 3784, 2896, 0, -4096};
constexpr int32_t w_imag[9] = {-50, -100, -200, -401, -799, -1567, -2896, -4096, 0};

// Real part of the transform in progress, shared by both channel functions, so two calls of fft
// must not overlap in time.
int32_t x_real[SPECTRUM_FFT_SIZE];

int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// Mirrors the low nine bits, the order in which the transform leaves its bins: 1 becomes 256 and 3
// becomes 384.
uint32_t reverse9(uint32_t i) {
  uint32_t r = 0;
  for (int b = 0; b < 9; ++b) r |= ((i >> b) & 1u) << (8 - b);
  return r;
}

void power_spectrum(const int16_t* samples, uint32_t n, uint32_t* bands) {
  for (int b = 0; b < SPECTRUM_BANDS; ++b) bands[b] = 0;
  if (n < SPECTRUM_FFT_SIZE) return;
  int32_t power[SPECTRUM_FFT_SIZE];
  for (uint32_t block = 0; block < n / SPECTRUM_FFT_SIZE; ++block) {
    fft(samples + block * SPECTRUM_FFT_SIZE, power);
    const uint32_t* p = reinterpret_cast<const uint32_t*>(power);
    // Scales each bin down before adding, so that even 64 bins of at most 255 stay far inside 32
    // bits; the caller's shift then divides by the number of bins.
    auto sum23 = [p](int first, int count) {
      uint32_t s = 0;
      for (int k = first; k < first + count; ++k) s += static_cast<uint32_t>(static_cast<int32_t>(p[k]) >> 23);
      return s;
    };
    uint32_t v[SPECTRUM_BANDS];
    for (int k = 0; k < 4; ++k) v[k] = static_cast<uint32_t>(static_cast<int32_t>(p[k]) >> 23);
    // Mean of two bins in one shift. The sum is unsigned, so two bins at 0x7FFFFFFF still fit and
    // give 255.
    for (int k = 0; k < 4; ++k) v[4 + k] = (p[4 + 2 * k] + p[5 + 2 * k]) >> 24;
    v[8] = sum23(12, 4) >> 2;
    v[9] = sum23(16, 4) >> 2;
    v[10] = sum23(20, 8) >> 3;
    v[11] = sum23(28, 8) >> 3;
    v[12] = sum23(36, 8) >> 3;
    v[13] = sum23(44, 16) >> 4;
    v[14] = sum23(60, 16) >> 4;
    // The last band ends at bin 139; higher bins count in no band.
    v[15] = sum23(76, 64) >> 6;
    for (int b = 0; b < SPECTRUM_BANDS; ++b)
      if (v[b] > bands[b]) bands[b] = v[b];
  }
}

}  // namespace

void fft(const int16_t* samples, int32_t* y) {
  int32_t* x = x_real;
  for (int i = 0; i < SPECTRUM_FFT_SIZE; ++i) {
    // Two bits of headroom for the sums of the stages below.
    x[i] = samples[i] >> 2;
    // y carries the imaginary part, zero for real input, until the powers replace it at the end.
    y[i] = 0;
  }
  // Eight stages with spans from 512 down to 4; the last span of 2 needs no twiddle and is done
  // together with the power.
  for (int j = 0; j < 8; ++j) {
    const int b = 1 << (9 - j);
    const int h = b / 2;
    int32_t c = 4095, e = 0;
    for (int k = 0; k < h; ++k) {
      for (int i = k; i < SPECTRUM_FFT_SIZE; i += b) {
        const int32_t xt = x[i], xb = x[i + h], yt = y[i], yb = y[i + h];
        x[i] = add(xt, xb);
        y[i] = add(yt, yb);
        // Four bits go before the product and eight after it, together the 12 bits of the Q12
        // twiddle, which keeps the product smaller.
        const int32_t dx = sub(xt, xb) >> 4, dy = sub(yt, yb) >> 4;
        x[i + h] = sub(mul(c, dx), mul(e, dy)) >> 8;
        y[i + h] = add(mul(c, dy), mul(e, dx)) >> 8;
      }
      // Turns the twiddle by one step of this stage for the next k. Both results need the old c
      // and e, hence the temporaries.
      const int32_t c2 = sub(mul(c, w_real[j]), mul(e, w_imag[j])) >> 12;
      const int32_t e2 = add(mul(c, w_imag[j]), mul(e, w_real[j])) >> 12;
      c = c2;
      e = e2;
    }
  }
  for (int p = 0; p < SPECTRUM_FFT_SIZE / 2; ++p) {
    const int32_t x0 = x[2 * p], x1 = x[2 * p + 1], y0 = y[2 * p], y1 = y[2 * p + 1];
    const int32_t a = add(x0, x1) >> 5, b = sub(x0, x1) >> 5, c = add(y0, y1) >> 5, d = sub(y0, y1) >> 5;
    const int32_t p0 = add(mul(a, a), mul(c, c)), p1 = add(mul(b, b), mul(d, d));
    // A negative sum of squares has wrapped past the signed range and is held at the largest
    // value.
    y[2 * p] = p0 < 0 ? 0x7FFFFFFF : p0;
    y[2 * p + 1] = p1 < 0 ? 0x7FFFFFFF : p1;
  }
  for (uint32_t i = 0; i < SPECTRUM_FFT_SIZE; ++i) {
    const uint32_t r = reverse9(i);
    // Swaps a pair once, from its lower index; without the test the second visit would undo it.
    if (r > i) {
      const int32_t t = y[i];
      y[i] = y[r];
      y[r] = t;
    }
  }
}

void power_spectrum_left(const int16_t* samples, uint32_t n, uint32_t* bands) { power_spectrum(samples, n, bands); }
void power_spectrum_right(const int16_t* samples, uint32_t n, uint32_t* bands) { power_spectrum(samples, n, bands); }

void GetEnergyofVolume(const int16_t* left, const int16_t* right, uint32_t n, int channels, uint32_t* out_left,
                       uint32_t* out_right) {
  if (n == 0) return;
  // With n = 1024 the step is 102 and 11 samples are read, 0 to 1020. An n of 0 has already
  // returned, leaving the outputs as they were.
  const uint32_t step = n > 10 ? n / 10 : 1;
  auto energy = [n, step](const int16_t* s) {
    uint32_t sum = 0, count = 0;
    // The -1 maps -32768 to 32767, so both signs share one range.
    for (uint32_t i = 0; i < n; i += step, ++count) sum += static_cast<uint32_t>(s[i] >= 0 ? s[i] : -s[i] - 1);
    return sum / count;
  };
  *out_left = energy(left);
  if (channels == 2) *out_right = energy(right);
}
