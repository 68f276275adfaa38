// The arithmetic under the clock, the sink and the volume filter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "components/omx_alsasink_pcm.h"
#include "components/omx_clocksrc_time.h"
#include "components/omx_volume_process.h"

namespace {

// Checks the arithmetic behind the clock source, the ALSA sink and the volume filter by calling
// the functions directly and comparing the results with fixed values, without building a
// component. Most tests are plain input and output tables, so a changed rounding or sign rule
// shows up as a failed row. The breakable sleep is the exception: it is measured in real time
// against a second thread, so its results are compared within a tolerance.
TEST(ClocksrcTime, Q16ToFloat) {
  EXPECT_EQ(convert_Q16_Float(0x10000), 1.0f);
  EXPECT_EQ(convert_Q16_Float(0x8000), 0.5f);
  EXPECT_EQ(convert_Q16_Float(0x28000), 2.5f);
  EXPECT_EQ(convert_Q16_Float(-0x20000), -2.0f);
  EXPECT_EQ(convert_Q16_Float(-0x8000), -0.5f);
  EXPECT_EQ(convert_Q16_Float(0), 0.0f);
}

// The kind follows the sign of difference divided by speed, so running backwards flips it: 10000
// at -1.0 is as late as -10000 at 1.0. The wait is the quotient, as in 30000 / 2.0 = 15000. A zero
// difference gives neither a wait nor lateness.
TEST(ClocksrcTime, AnswerBySignOfDifferenceAndSpeed) {
  struct {
    int64_t difference;
    float speed;
    ClocksrcAnswerKind kind;
    int64_t wait;
  } const cases[] = {
      {-10000, 1.0f, CLOCKSRC_ANSWER_LATE, 0},  {10000, -1.0f, CLOCKSRC_ANSWER_LATE, 0},
      {0, 1.0f, CLOCKSRC_ANSWER_NONE, 0},       {30000, 1.0f, CLOCKSRC_ANSWER_WAIT, 30000},
      {30000, 2.0f, CLOCKSRC_ANSWER_WAIT, 15000}, {-30000, -2.0f, CLOCKSRC_ANSWER_WAIT, 15000},
  };
  for (const auto& c : cases) {
    ClocksrcAnswer a = clocksrc_answer(c.difference, c.speed);
    EXPECT_EQ(a.kind, c.kind) << c.difference << " at " << c.speed;
    EXPECT_EQ(a.wait_us, c.wait) << c.difference << " at " << c.speed;
  }
}

// -3 * 0.5 is -1.5 and must become -1; rounding down would give -2.
TEST(ClocksrcTime, ScaledArithmeticTruncatesTowardZero) {
  EXPECT_EQ(clocksrc_scaled(-3, 0.5f), -1);
  EXPECT_EQ(clocksrc_scaled(3, 0.5f), 1);
  EXPECT_EQ(clocksrc_divided(100, 3.0f), 33);
}

// With 0 as the second argument the sleep comes from the speed without its sign: 600 ms at 2x,
// halved at each doubling. 3x has no default and gives 0 instead of an interpolated 400, while a
// nonzero second argument is used for it as given.
TEST(ClocksrcTime, TrickSleepDefaults) {
  EXPECT_EQ(clocksrc_trick_sleep_ms(2.0f, 0), 600u);
  EXPECT_EQ(clocksrc_trick_sleep_ms(-4.0f, 0), 300u);
  EXPECT_EQ(clocksrc_trick_sleep_ms(8.0f, 0), 150u);
  EXPECT_EQ(clocksrc_trick_sleep_ms(-16.0f, 0), 75u);
  EXPECT_EQ(clocksrc_trick_sleep_ms(3.0f, 0), 0u);
  EXPECT_EQ(clocksrc_trick_sleep_ms(3.0f, 300), 300u);
}

// Uses the steady clock so that a change of the system time during a sleep cannot distort the
// result.
double ms_of(void (*fn)(int64_t, std::atomic<int>*), int64_t us, std::atomic<int>* stop) {
  auto t0 = std::chrono::steady_clock::now();
  fn(us, stop);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST(ClocksrcTime, BreakableSleepStopsAfterTheCurrentStep) {
  std::atomic<int> stop{0};
  EXPECT_NEAR(ms_of(breakable_sleep, 250000, &stop), 250, 40);
  // The flag rises at 130 ms, inside the second 100 ms step, well away from the step boundaries at
  // 100 and 200 ms.
  std::thread breaker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    stop.store(1);
  });
  // 500 ms asked, broken at 130 ms: ends after the second step plus the 0 ms remainder.
  EXPECT_NEAR(ms_of(breakable_sleep, 500000, &stop), 200, 40);
  // The thread holds a reference to stop, so it must end before stop goes out of scope.
  breaker.join();
  // The breaker stored 1, so reading 0 shows that the sleep clears the request itself and the next
  // sleep is not cut short by it.
  EXPECT_EQ(stop.load(), 0);
  EXPECT_LT(ms_of(breakable_sleep, -5, &stop), 5);
}

// Fields not set here stay zero. The defaults are signed and little-endian, so a case names only
// what differs.
OMX_AUDIO_PARAM_PCMMODETYPE pcm(OMX_U32 bits, OMX_U32 channels, OMX_ENDIANTYPE endian = OMX_EndianLittle,
                                OMX_NUMERICALDATATYPE num = OMX_NumericalDataSigned) {
  OMX_AUDIO_PARAM_PCMMODETYPE p{};
  p.nBitPerSample = bits;
  p.nChannels = channels;
  p.eEndian = endian;
  p.eNumData = num;
  return p;
}

// The 24-bit rows expect the packed three-byte formats, not 24 bits in a four-byte word. Widths
// without a row of their own, such as 12 or 0, must give UNKNOWN.
TEST(AlsasinkPcm, FormatByWidthSignAndByteOrder) {
  struct {
    OMX_AUDIO_PARAM_PCMMODETYPE p;
    snd_pcm_format_t format;
  } const cases[] = {
      {pcm(8, 2, OMX_EndianLittle, OMX_NumericalDataUnsigned), SND_PCM_FORMAT_U8},
      {pcm(8, 2), SND_PCM_FORMAT_S8},
      {pcm(16, 2), SND_PCM_FORMAT_S16_LE},
      {pcm(16, 2, OMX_EndianBig), SND_PCM_FORMAT_S16_BE},
      {pcm(24, 2), SND_PCM_FORMAT_S24_3LE},
      {pcm(24, 2, OMX_EndianBig), SND_PCM_FORMAT_S24_3BE},
      {pcm(32, 6), SND_PCM_FORMAT_S32_LE},
      {pcm(32, 1, OMX_EndianBig), SND_PCM_FORMAT_S32_BE},
      {pcm(12, 2), SND_PCM_FORMAT_UNKNOWN},
      {pcm(0, 2), SND_PCM_FORMAT_UNKNOWN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(omx_alsasink_pcm_format(c.p), c.format) << c.p.nBitPerSample << " bits, endian " << c.p.eEndian;
}

// The size is bits times channels in whole bytes: 24 * 2 / 8 = 6. One 4-bit channel is half a byte
// and gives 0, as does a channel count of 0.
TEST(AlsasinkPcm, FrameSizeZeroWhenNoWholeFrame) {
  EXPECT_EQ(omx_alsasink_frame_size(pcm(16, 2)), 4u);
  EXPECT_EQ(omx_alsasink_frame_size(pcm(24, 2)), 6u);
  EXPECT_EQ(omx_alsasink_frame_size(pcm(16, 0)), 0u);
  EXPECT_EQ(omx_alsasink_frame_size(pcm(4, 1)), 0u);
}

TEST(VolumeProcess, FullVolumeCopiesBytesIncludingAnOddLastByte) {
  const uint8_t in[5] = {1, 2, 3, 4, 5};
  uint8_t out[5] = {};
  EXPECT_EQ(omx_volume_process(in, 5, out, 5, 100.0f), 5u);
  EXPECT_EQ(memcmp(in, out, 5), 0);
}

// 32767 at half volume is 16383.5 and becomes 16383; -32768 halves exactly.
TEST(VolumeProcess, ScalesTowardZero) {
  const int16_t in[] = {1000, -1000, 3, 32767, -32768};
  int16_t out[5] = {};
  EXPECT_EQ(omx_volume_process(reinterpret_cast<const uint8_t*>(in), sizeof in, reinterpret_cast<uint8_t*>(out),
                               sizeof out, 50.0f),
            sizeof in);
  const int16_t want[] = {500, -500, 1, 16383, -16384};
  EXPECT_EQ(memcmp(out, want, sizeof want), 0);
  // out still holds the halved samples, so the zeros below prove that volume 0 writes silence and
  // still reports all ten bytes.
  EXPECT_EQ(omx_volume_process(reinterpret_cast<const uint8_t*>(in), sizeof in, reinterpret_cast<uint8_t*>(out),
                               sizeof out, 0.0f),
            sizeof in);
  for (int16_t s : out) EXPECT_EQ(s, 0);
}

// A capacity of 4 bytes holds two of the four samples, and the return value counts only those
// bytes. The 7s mark the places that must stay unwritten.
TEST(VolumeProcess, ShortOutputTakesWhatFits) {
  const int16_t in[4] = {100, 200, 300, 400};
  int16_t out[4] = {7, 7, 7, 7};
  EXPECT_EQ(omx_volume_process(reinterpret_cast<const uint8_t*>(in), 8, reinterpret_cast<uint8_t*>(out), 4, 50.0f),
            4u);
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], 100);
  EXPECT_EQ(out[2], 7);  // beyond the capacity nothing is written
}

}  // namespace
