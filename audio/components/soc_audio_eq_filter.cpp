// Filtering one channel block: down-scaling on clips, the overall gain once per block, and the
// bands' sections in transposed direct form II with b0 taken out.
#include <algorithm>
#include <cstdint>

#include "soc_audio_eq.h"
#include "soc_audio_eq_tables.h"

namespace {

constexpr int kMaxStep = 4;
constexpr int kPreciseBelowHz = 1000;
constexpr int32_t kUnity16 = 0x10000;

// References into the band, so the subfilters write the history back to the channel that was
// chosen.
struct SectionState {
  int32_t& s1;
  int32_t& s2;
};

int16_t saturate(int32_t y, int& clips) {
  // The shifts before this call round down, so a tiny negative value arrives as -1; making it 0
  // lets a fading signal end in silence.
  if (y == -1) return 0;
  if (y > 32767) {
    ++clips;
    return 32767;
  }
  if (y < -32768) {
    ++clips;
    return -32768;
  }
  return static_cast<int16_t>(y);
}

// Centres below 1000 Hz: Q21 coefficients, 64-bit products, Q14 state.
int subfilter_asm_OD(int16_t* x, int n, const EQBand& b, SectionState st) {
  int clips = 0;
  int64_t s1 = st.s1, s2 = st.s2;
  for (int i = 0; i < n; ++i) {
    int64_t in = x[i];
    int64_t acc = s1 + (in << 14);
    // A Q21 coefficient times a sample, shifted by 7, is Q14 like the state. The feedback uses acc
    // before saturation, so a clipped output does not disturb the history.
    s1 = s2 + ((b.b1 * in) >> 7) + ((acc * b.na1) >> 21);
    s2 = ((b.b2 * in) >> 7) + ((acc * b.na2) >> 21);
    x[i] = saturate(static_cast<int32_t>(acc >> 14), clips);
  }
  st.s1 = static_cast<int32_t>(s1);
  st.s2 = static_cast<int32_t>(s2);
  return clips;
}

// Centres from 1000 Hz: the coefficients as 16-bit Q13, 32 x 16 products.
int subfilter_asm_fast_OD(int16_t* x, int n, const EQBand& b, SectionState st) {
  int clips = 0;
  // Q21 to Q13 in 16 bits, which holds coefficients from -4 to just under 4.
  const int32_t b1 = static_cast<int16_t>(b.b1 >> 8), b2 = static_cast<int16_t>(b.b2 >> 8);
  const int32_t na1 = static_cast<int16_t>(b.na1 >> 8), na2 = static_cast<int16_t>(b.na2 >> 8);
  int32_t s1 = st.s1, s2 = st.s2;
  for (int i = 0; i < n; ++i) {
    int32_t in = x[i];
    int32_t acc = s1 + (in << 13);
    s1 = s2 + b1 * in + static_cast<int32_t>(((int64_t{acc} * na1) >> 16) << 3);
    s2 = b2 * in + static_cast<int32_t>(((int64_t{acc} * na2) >> 16) << 3);
    x[i] = saturate(acc >> 13, clips);
  }
  st.s1 = s1;
  st.s2 = s2;
  return clips;
}

void total_scaling(int16_t* x, int n, int32_t g16) {
  // Clips counted here are discarded; only those of the sections lower the gain.
  int clips = 0;
  for (int i = 0; i < n; ++i) x[i] = saturate(static_cast<int32_t>((int64_t{g16} * x[i]) >> 16), clips);
}

}  // namespace

void total_6dB_scaling(int16_t* samples, int shift, int count) {
  for (int i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(samples[i] >> shift);
}

void EQfiltering_int(int16_t* samples, int count, int channel) {
  if (count <= 0) return;
  EQState& st = g_EQState;
  // Set by an earlier call, so the gain changes between blocks and not within one.
  if (st.down) {
    st.step = std::min(st.step + 1, kMaxStep);
    st.factor = Igain[st.step];
    st.down = 0;
  }
  if (st.up) {
    if (st.step > 1) st.step -= 2;
    st.factor = Igain[st.step];
    st.up = 0;
  }
  int64_t g = st.overall;
  if (st.step != 0) g = (g * st.factor) >> 31;
  // Q25 to Q16: a gain of 1 is 2^25 and becomes 65536.
  int32_t g16 = static_cast<int32_t>(g >> 9);

  if (st.stat == 1 || st.stat == 2) total_6dB_scaling(samples, st.stat, count);
  bool scaled = false;
  // A gain below 1 goes first, to give the sections headroom; one above 1 waits until after them,
  // so that it does not make them clip.
  if (g16 < kUnity16 || st.stat != 0) {
    total_scaling(samples, count, g16);
    scaled = true;
  }
  int clips = 0;
  for (int i = 0; i < st.filter_bands; ++i) {
    EQBand& b = iEQBandInst[i];
    if (b.gain == 0) continue;
    SectionState state = channel == 0 ? SectionState{b.s1L, b.s2L} : SectionState{b.s1R, b.s2R};
    // The two kernels keep their state in different formats, Q14 and Q13. The designs keep bands 0
    // and 1 below 1000 Hz and bands 2 to 4 at or above it, so a band's history stays in one
    // format.
    clips += b.fc < kPreciseBelowHz ? subfilter_asm_OD(samples, count, b, state)
                                    : subfilter_asm_fast_OD(samples, count, b, state);
  }
  if (st.dynamic && clips > 0) st.down = 1;
  if (!scaled && g16 > kUnity16) total_scaling(samples, count, g16);
}

void soc_audio_eq_filtering(int16_t* samples, int count, int channel) { EQfiltering_int(samples, count, channel); }
