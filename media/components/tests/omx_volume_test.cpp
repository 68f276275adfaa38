// The volume filter between a feeding client and a client that takes its output.
#include <gtest/gtest.h>

#include <memory>

#include "omx_audio_test_support.h"
#include "components/omx_volume_component.h"

namespace {

// Drives the volume component through its OpenMAX entry points as a client would and looks at what
// its output port returns. The fixture's run() brings it to Executing with the outputs already
// queued, send() hands over one input, and output() waits for the recorder to see the filled
// buffers. TearDown() walks the states back and frees the buffers, but only after a completed
// run(). The tests of settings alone skip run() and work on the component in its Loaded state.
const ComponentListEntry conComponents[] = {
    {3, "OMX.soc.volume.component", omx_volume_component_Init},
    {-1, "", nullptr},
};

// Passed to SetConfig and GetConfig together with an OMX_AUDIO_CONFIG_VOLUMETYPE record.
constexpr OMX_INDEXTYPE conVolume = OMX_INDEXTYPE(0x04000028);

class VolumeTest : public ::testing::Test {
 protected:
  // Declared before vol, which keeps a pointer to it: members are destroyed in reverse order, so
  // the recorder outlives the component.
  OmxEventRecorder rec;
  OmxTestComponent vol{conComponents, "OMX.soc.volume.component", &rec};
  std::vector<OMX_BUFFERHEADERTYPE*> in, out;
  bool running = false;

  // Input buffers of in_size bytes (at least the port's size), outputs of the port's size.
  void run(OMX_U32 in_size = 0x40000) {
    ASSERT_EQ(vol.init_result(), OMX_ErrorNone);
    // The move to Idle completes only when the ports have their buffers, so the command goes
    // first, the allocations follow, and the wait comes last.
    ASSERT_EQ(vol->SendCommand(vol, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
    for (int i = 0; i < 4; ++i) {
      OMX_BUFFERHEADERTYPE* h = nullptr;
      ASSERT_EQ(vol->AllocateBuffer(vol, &h, 0, nullptr, in_size), OMX_ErrorNone);
      in.push_back(h);
    }
    out = omx_test_allocate(vol, 1);
    ASSERT_TRUE(rec.wait_state(vol, OMX_StateIdle));
    ASSERT_TRUE(omx_test_graph_state(rec, {vol}, OMX_StateExecuting));
    for (OMX_BUFFERHEADERTYPE* h : out) ASSERT_EQ(vol->FillThisBuffer(vol, h), OMX_ErrorNone);
    // Reached only if no assertion above returned early; otherwise TearDown() leaves the component
    // alone.
    running = true;
  }
  void TearDown() override {
    if (!running) return;
    EXPECT_TRUE(omx_test_graph_state(rec, {vol}, OMX_StateIdle));
    // The move to Loaded completes once the buffers are freed, so it is requested before the frees
    // and awaited after them.
    ASSERT_EQ(vol->SendCommand(vol, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
    omx_test_free(vol, 0, in);
    omx_test_free(vol, 1, out);
    EXPECT_TRUE(rec.wait_state(vol, OMX_StateLoaded));
  }

  // Always uses the first input buffer, so len must fit in it and a second call needs that buffer
  // back first.
  void send(const void* data, OMX_U32 len) {
    memcpy(in[0]->pBuffer, data, len);
    in[0]->nFilledLen = len;
    in[0]->nOffset = 0;
    in[0]->nFlags = 0;
    ASSERT_EQ(vol->EmptyThisBuffer(vol, in[0]), OMX_ErrorNone);
  }
  // What came out, joined, once `outputs` output buffers are back.
  std::vector<uint8_t> output(size_t outputs) {
    // A timeout is recorded as a failure but does not stop the test; the bytes gathered so far are
    // still returned.
    EXPECT_TRUE(rec.wait_done(false, outputs));
    std::vector<uint8_t> all;
    for (const auto& d : rec.done(false)) all.insert(all.end(), d.bytes.begin(), d.bytes.end());
    return all;
  }
  OMX_ERRORTYPE set_volume(OMX_S32 v) {
    OMX_AUDIO_CONFIG_VOLUMETYPE c{};
    setHeader(&c, sizeof c);
    c.sVolume.nValue = v;
    return vol->SetConfig(vol, conVolume, &c);
  }
};

// No volume is set, so this also pins the starting volume as one that leaves data unchanged,
// including the odd fifth byte.
TEST_F(VolumeTest, FullVolumeCopiesEveryByte) {
  run();
  const uint8_t data[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
  send(data, 5);
  EXPECT_EQ(output(1), std::vector<uint8_t>(data, data + 5));
}

TEST_F(VolumeTest, HalfVolumeHalvesTowardZero) {
  run();
  ASSERT_EQ(set_volume(50), OMX_ErrorNone);
  const int16_t data[3] = {1000, -1000, 3};
  send(data, sizeof data);
  std::vector<uint8_t> got = output(1);
  ASSERT_EQ(got.size(), sizeof data);
  int16_t s[3];
  memcpy(s, got.data(), sizeof s);
  EXPECT_EQ(s[0], 500);
  EXPECT_EQ(s[1], -500);
  EXPECT_EQ(s[2], 1);
}

// The input is 262144 + 1024 bytes: the first output must be filled completely and the second
// carries the last 1024 bytes.
TEST_F(VolumeTest, InputLargerThanAnOutputFillsTwoOutputs) {
  run(0x40000 + 1024);
  ASSERT_EQ(set_volume(50), OMX_ErrorNone);
  std::vector<int16_t> data((0x40000 + 1024) / 2);
  // The conversion wraps above 32767, so negative samples are covered too: index 40000 becomes
  // -25536 and is expected as -12768.
  for (size_t i = 0; i < data.size(); ++i) data[i] = int16_t(i);
  send(data.data(), OMX_U32(data.size() * 2));
  std::vector<uint8_t> got = output(2);
  ASSERT_EQ(got.size(), data.size() * 2);
  std::vector<int16_t> samples(data.size());
  memcpy(samples.data(), got.data(), got.size());
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(samples[i], int16_t(data[i] / 2)) << i;
  ASSERT_EQ(rec.done(false)[0].bytes.size(), 0x40000u);
}

// The refused values 101 and -1 must leave the earlier 37 in place. GetConfig receives a zeroed
// record, so the size and the range read back come from the component.
TEST_F(VolumeTest, VolumeOutsideZeroToHundredIsRefused) {
  ASSERT_EQ(vol.init_result(), OMX_ErrorNone);
  ASSERT_EQ(set_volume(37), OMX_ErrorNone);
  EXPECT_EQ(set_volume(101), OMX_ErrorBadParameter);
  EXPECT_EQ(set_volume(-1), OMX_ErrorBadParameter);
  OMX_AUDIO_CONFIG_VOLUMETYPE c{};
  ASSERT_EQ(vol->GetConfig(vol, conVolume, &c), OMX_ErrorNone);
  EXPECT_EQ(c.nSize, 28u);
  EXPECT_EQ(c.bLinear, OMX_TRUE);
  EXPECT_EQ(c.sVolume.nValue, 37);
  EXPECT_EQ(c.sVolume.nMin, 0);
  EXPECT_EQ(c.sVolume.nMax, 100);
}

TEST_F(VolumeTest, PcmAnswerIsLittleEndianSixteenBitStereo) {
  ASSERT_EQ(vol.init_result(), OMX_ErrorNone);
  // The record starts big-endian so that the little-endian answer must have been written by the
  // component.
  OMX_AUDIO_PARAM_PCMMODETYPE pcm = omx_test_pcm(0, 0, 0, OMX_EndianBig);
  pcm.nPortIndex = 2;
  EXPECT_EQ(vol->GetParameter(vol, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorBadPortIndex);
  pcm.nPortIndex = 1;
  ASSERT_EQ(vol->GetParameter(vol, OMX_IndexParamAudioPcm, &pcm), OMX_ErrorNone);
  EXPECT_EQ(pcm.eEndian, OMX_EndianLittle);
  EXPECT_EQ(pcm.nBitPerSample, 16u);
  EXPECT_EQ(pcm.nChannels, 2u);
}

// A plain TEST, because the fixture would already hold an instance of its own.
TEST(VolumeAlone, OneInstanceAtATimeAndANewOneAfterIt) {
  omx_test_expect_one_instance(conComponents, "OMX.soc.volume.component");
}

}  // namespace
