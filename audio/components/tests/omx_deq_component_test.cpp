// The equaliser filter between a feeding client and a client that takes its output.
#include "omx_deq_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "omx/omx_vendor.h"
#include "omx_audio_test_support.h"
#include "soc_audio_eq.h"

namespace {

// The last row closes the list for the lookup by name.
const ComponentListEntry conComponents[] = {
    {3, "OMX.soc.deq.component", omx_deq_component_Init},
    {-1, "", nullptr},
};

// 262144 bytes, which is 65536 frames of 16-bit stereo.
constexpr OMX_U32 kBuffer = 0x40000;

// Interleaved stereo: a loud low tone left, a chirp right, then `odd` trailing bytes.
std::vector<uint8_t> stereo(size_t frames, size_t odd = 0) {
  // The two channels differ on purpose: swapped channels, or one filtered as the other, would show
  // in the comparison.
  std::vector<int16_t> s(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265 * 100 * i / 44100.0));
    // The phase grows with the square of i, so the tone rises by a quarter hertz per frame, from
    // 200 Hz to 450 Hz at frame 1000. Even at the end of a full buffer, about 16.6 kHz, it stays
    // below half the sample rate.
    s[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(2 * 3.14159265 * (200 + i / 8.0) * i / 44100.0));
  }
  // All bytes start as 0x5A and the samples overwrite all but the last `odd` ones. These form no
  // whole frame, and the filter has to pass them on unchanged.
  std::vector<uint8_t> b(s.size() * 2 + odd, 0x5A);
  memcpy(b.data(), s.data(), s.size() * 2);
  return b;
}

// Holds one filter with its buffers and the calls a client makes on it. The instance exists before
// the test body runs, so tests that build another must reset this one first.
class DeqTest : public ::testing::Test {
 protected:
  OmxEventRecorder rec;
  OmxTestComponent deq{conComponents, "OMX.soc.deq.component", &rec};
  std::vector<OMX_BUFFERHEADERTYPE*> in, out;
  bool running = false;

  // An assertion in a helper leaves the helper only. `running` is therefore set last, so that
  // TearDown stops a filter only if it really started.
  void run() {
    ASSERT_EQ(deq.init_result(), OMX_ErrorNone);
    ASSERT_TRUE(omx_test_filter_start(rec, deq, in, out));
    running = true;
  }
  void TearDown() override {
    if (running) omx_test_filter_stop(rec, deq, in, out);
  }
  // Does not wait for the buffer to be free: a caller that uses the same `k` twice must first see
  // it returned. The size check comes before the copy, which would otherwise run past the buffer.
  void send(const std::vector<uint8_t>& data, size_t k = 0) {
    OMX_BUFFERHEADERTYPE* h = in[k % in.size()];
    ASSERT_LE(data.size(), h->nAllocLen);
    memcpy(h->pBuffer, data.data(), data.size());
    h->nFilledLen = static_cast<OMX_U32>(data.size());
    h->nOffset = 0;
    h->nFlags = 0;
    ASSERT_EQ(deq->EmptyThisBuffer(deq, h), OMX_ErrorNone);
  }
  // Returns everything put out since the start, not just the newest block, so callers compare
  // against the whole run or cut off the tail.
  std::vector<uint8_t> output(size_t outputs) {
    EXPECT_TRUE(rec.wait_done(false, outputs));
    std::vector<uint8_t> all;
    for (const auto& d : rec.done(false)) all.insert(all.end(), d.bytes.begin(), d.bytes.end());
    return all;
  }
  // The record is taken by value, so its address stays valid for the call and the caller's copy is
  // untouched.
  OMX_ERRORTYPE config(OMX_U32 index, OMX_VENDOR_AUDIOINFOTYPE a) {
    return deq->SetConfig(deq, OMX_INDEXTYPE(index), &a);
  }
  OMX_ERRORTYPE set_on(OMX_U32 on) {
    auto a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    a.nEqEnable = on;
    return config(OMX_IndexVendorConfigDeqOnOff, a);
  }
  // Sends rate and bands with every mode, so one call replaces the whole setting and nothing is
  // left over from the call before.
  OMX_ERRORTYPE set_mode(OMX_U32 mode, OMX_U32 rate, std::array<int, 5> user = {12, 12, 12, 12, 12}) {
    auto a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    a.nEqMode = mode;
    a.nSamplingRate = rate;
    for (int i = 0; i < 5; ++i) a.nEqBand[i] = user[i];
    return config(OMX_IndexVendorConfigDeqMode, a);
  }
  OMX_VENDOR_AUDIOINFOTYPE get(OMX_U32 index) {
    auto a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    EXPECT_EQ(deq->GetConfig(deq, OMX_INDEXTYPE(index), &a), OMX_ErrorNone);
    return a;
  }
};

// The library run by hand on the same input, as the component's first block runs it.
std::vector<uint8_t> reference(const std::vector<uint8_t>& input, int mode, int rate, std::array<int, 5> user) {
  // The library's calls take no handle: its state is shared by the whole process. It is reset
  // here, and no filter component may be running at the same time.
  soc_audio_eq_init();
  soc_audio_eq_mode_set(mode, user.data(), rate);
  // Division drops an incomplete frame: 16386 bytes give 4096 frames and leave 2 bytes, which
  // reach the result through the copy of the input below.
  size_t frames = input.size() / 4;
  std::vector<int16_t> l(frames), r(frames);
  for (size_t i = 0; i < frames; ++i) {
    memcpy(&l[i], &input[4 * i], 2);
    memcpy(&r[i], &input[4 * i + 2], 2);
  }
  // The last argument selects the channel, 0 for left and 1 for right, so each side keeps a filter
  // history of its own.
  soc_audio_eq_filtering(l.data(), static_cast<int>(frames), 0);
  soc_audio_eq_filtering(r.data(), static_cast<int>(frames), 1);
  std::vector<uint8_t> out = input;
  for (size_t i = 0; i < frames; ++i) {
    memcpy(&out[4 * i], &l[i], 2);
    memcpy(&out[4 * i + 2], &r[i], 2);
  }
  return out;
}

// Two ways to leave the sound alone are tried: the filter off, and on with mode 0. Both blocks
// have lengths that do not divide into whole frames.
TEST_F(DeqTest, OffAndModeZeroCopyEveryByte) {
  run();
  std::vector<uint8_t> a = stereo(1000, 3);
  send(a, 0);
  EXPECT_EQ(output(1), a);
  ASSERT_EQ(set_mode(1, 44100), OMX_ErrorNone);  // ignored while off
  EXPECT_EQ(get(OMX_IndexVendorConfigDeqMode).nEqMode, 0u);
  ASSERT_EQ(set_on(1), OMX_ErrorNone);
  ASSERT_EQ(set_mode(0, 44100), OMX_ErrorNone);
  EXPECT_EQ(get(OMX_IndexVendorConfigDeqOnOff).nEqEnable, 1u);
  std::vector<uint8_t> b = stereo(777, 1);
  send(b, 1);
  // The output collects both blocks, so the expected bytes do too: 4003 of the first, then 3109 of
  // the second.
  std::vector<uint8_t> want = a;
  want.insert(want.end(), b.begin(), b.end());
  EXPECT_EQ(output(2), want);
}

// The bytes sent are the same in each case and only the announced format changes, so the filter
// must decide by the announcement. The last case returns to 16-bit stereo and shows that filtering
// comes back.
TEST_F(DeqTest, PcmOfAnotherFormatPassesThroughInEveryMode) {
  run();
  ASSERT_EQ(set_on(1), OMX_ErrorNone);
  ASSERT_EQ(set_mode(2, 44100), OMX_ErrorNone);
  struct Case {
    OMX_U32 bits, channels;
    bool filtered;
  };
  size_t outputs = 0;
  std::vector<uint8_t> want;
  for (Case c : {Case{24, 2, false}, Case{16, 6, false}, Case{16, 2, true}}) {
    auto pcm = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
    pcm.nBitPerSample = c.bits;
    pcm.nChannels = c.channels;
    ASSERT_EQ(deq->SetConfig(deq, OMX_INDEXTYPE(OMX_IndexVendorConfigPcmFormat), &pcm), OMX_ErrorNone);
    std::vector<uint8_t> a = stereo(600);
    send(a, outputs);
    // The count goes up before the wait, so the first round waits for one output and the third for
    // three. The line above still used the old count to pick the buffer.
    std::vector<uint8_t> got = output(++outputs);
    // Earlier blocks are in front, so the block of this round is the last 2400 bytes.
    std::vector<uint8_t> last(got.end() - a.size(), got.end());
    EXPECT_EQ(last == a, !c.filtered) << c.bits << " bits, " << c.channels << " channels";
  }
}

TEST_F(DeqTest, PresetsAndTheUserModeFilterAsTheLibraryDoes) {
  struct Case {
    int mode, rate;
    std::array<int, 5> user;
  };
  // The fixture's filter would occupy the only instance. It was never started, so TearDown has
  // nothing to stop.
  deq.reset();  // one instance at a time
  for (Case c : {Case{1, 44100, {}}, Case{4, 48000, {}}, Case{5, 44100, {0, 23, 12, 18, 6}}}) {
    SCOPED_TRACE(c.mode);
    OmxEventRecorder r;
    // A new component for each case starts with an empty filter history, as the reference does; a
    // reused one would carry on from the samples before.
    OmxTestComponent d{conComponents, "OMX.soc.deq.component", &r};
    ASSERT_EQ(d.init_result(), OMX_ErrorNone);
    std::vector<OMX_BUFFERHEADERTYPE*> i, o;
    ASSERT_TRUE(omx_test_filter_start(r, d, i, o));
    auto on = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    on.nEqEnable = 1;
    ASSERT_EQ(d->SetConfig(d, OMX_INDEXTYPE(OMX_IndexVendorConfigDeqOnOff), &on), OMX_ErrorNone);
    auto m = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
    m.nEqMode = static_cast<OMX_U32>(c.mode);
    m.nSamplingRate = static_cast<OMX_U32>(c.rate);
    for (int k = 0; k < 5; ++k) m.nEqBand[k] = c.user[k];
    ASSERT_EQ(d->SetConfig(d, OMX_INDEXTYPE(OMX_IndexVendorConfigDeqMode), &m), OMX_ErrorNone);
    std::vector<uint8_t> input = stereo(4096, 2);
    memcpy(i[0]->pBuffer, input.data(), input.size());
    i[0]->nFilledLen = static_cast<OMX_U32>(input.size());
    ASSERT_EQ(d->EmptyThisBuffer(d, i[0]), OMX_ErrorNone);
    ASSERT_TRUE(r.wait_done(false, 1));
    std::vector<uint8_t> got = r.done(false)[0].bytes;
    omx_test_filter_stop(r, d, i, o);
    // The component goes before the reference runs, because both work on the library's shared
    // state.
    d.reset();
    std::vector<uint8_t> want = reference(input, c.mode, c.rate, c.user);
    EXPECT_EQ(got, want);
    // Equality with the reference would also hold if neither changed anything, so the output must
    // differ from the input as well.
    EXPECT_NE(got, input);
  }
}

TEST_F(DeqTest, AWholePortBufferIsFilteredWithinTheChannelBuffers) {
  run();
  ASSERT_EQ(set_on(1), OMX_ErrorNone);
  ASSERT_EQ(set_mode(2, 44100), OMX_ErrorNone);
  // A quarter of the byte size in frames fills the port buffer to its last byte, the largest block
  // a client can send.
  std::vector<uint8_t> input = stereo(kBuffer / 4);
  send(input);
  std::vector<uint8_t> got = output(1);
  ASSERT_EQ(got.size(), kBuffer);
  // The last frame went through the filter as well.
  EXPECT_NE(memcmp(got.data() + kBuffer - 64, input.data() + kBuffer - 64, 64), 0);
}

TEST_F(DeqTest, ModeChangesFromAnotherThreadWhileBuffersFlow) {
  run();
  ASSERT_EQ(set_on(1), OMX_ErrorNone);
  std::thread engine([&] {
    // Modes 1 to 5 alternate with the two rates, so the 200 calls go through all ten pairs while
    // blocks are being filtered.
    for (int n = 0; n < 200; ++n) set_mode(static_cast<OMX_U32>(1 + n % 5), n % 2 ? 44100 : 48000);
  });
  std::vector<uint8_t> input = stereo(2048);
  size_t total = 0;
  for (size_t k = 0; k < 40; ++k) {
    send(input, 0);
    // The same input buffer is used each time, so it must be back before the next copy writes into
    // it.
    ASSERT_TRUE(rec.wait_done(true, k + 1));
    ASSERT_TRUE(rec.wait_done(false, k + 1));
    omx_test_done d = rec.done(false)[k];
    total += d.bytes.size();
    // Each output buffer is given back at once; otherwise the filter would run out of them before
    // 40 blocks.
    ASSERT_EQ(deq->FillThisBuffer(deq, d.header), OMX_ErrorNone);
  }
  engine.join();
  // Which mode meets which block depends on timing, so only the amount is checked: 40 blocks of
  // 8192 bytes, none lost or cut.
  EXPECT_EQ(total, 40 * input.size());
}

// The filter is never started here, as indexes, port definitions and the instance limit are
// available in Loaded.
TEST_F(DeqTest, ExtensionsPortsAndOneInstance) {
  OMX_INDEXTYPE index{};
  EXPECT_EQ(deq->GetExtensionIndex(deq, const_cast<char*>("OMX.soc.index.config.deq.onoff"), &index), OMX_ErrorNone);
  // The vendor indexes of OpenMAX IL start at 0x7F000000, and on/off and mode sit next to each
  // other at 0x14 and 0x15.
  EXPECT_EQ(OMX_U32(index), 0x7F000014u);
  EXPECT_EQ(deq->GetExtensionIndex(deq, const_cast<char*>("OMX.soc.index.config.deq.mode"), &index), OMX_ErrorNone);
  EXPECT_EQ(OMX_U32(index), 0x7F000015u);
  EXPECT_EQ(deq->GetExtensionIndex(deq, const_cast<char*>("OMX.soc.index.config.deq.other"), &index),
            OMX_ErrorBadParameter);
  EXPECT_EQ(omx_test_port_definition(deq, 0).nBufferSize, kBuffer);
  EXPECT_EQ(omx_test_port_definition(deq, 1).nBufferSize, kBuffer);
  auto pcm = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
  pcm.nPortIndex = 1;
  ASSERT_EQ(deq->GetParameter(deq, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorNone);
  EXPECT_EQ(pcm.nChannels, 2u);
  EXPECT_EQ(pcm.nBitPerSample, 16u);
  pcm.nPortIndex = 2;
  EXPECT_EQ(deq->GetParameter(deq, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorBadPortIndex);

  OmxEventRecorder r2;
  OmxTestComponent second{conComponents, "OMX.soc.deq.component", &r2};
  EXPECT_EQ(second.init_result(), OMX_ErrorInsufficientResources);
  // The refused instance and the first one are both gone before the third is made, which shows
  // that destroying the holder frees the place for a new one.
  second.reset();
  deq.reset();
  OmxTestComponent third{conComponents, "OMX.soc.deq.component", &r2};
  EXPECT_EQ(third.init_result(), OMX_ErrorNone);
}

}  // namespace
