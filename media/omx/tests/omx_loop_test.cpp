// The buffer loops driven by the client on untunnelled ports: flags through the filter, end of
// stream in filter, sink and source, the two-port source's flags, and a flush with a held input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "omx_test_fixtures.h"

namespace {

constexpr OMX_U32 kEOS = OMX_BUFFERFLAG_EOS;

// A component in Executing with the client's buffers on its ports.
class OmxClientRun {
 public:
  OmxClientRun(const char* name, std::vector<OMX_U32> ports, std::vector<OMX_U32> disabled = {})
      : c(g_omx_test_components, name, &rec) {
    for (OMX_U32 p : disabled) {
      EXPECT_EQ(c->SendCommand(c, OMX_CommandPortDisable, p, nullptr), OMX_ErrorNone);
      EXPECT_TRUE(rec.wait_for(c, OMX_EventCmdComplete, OMX_CommandPortDisable, p));
    }
    EXPECT_EQ(c->SendCommand(c, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
    for (OMX_U32 p : ports) buffers[p] = omx_test_allocate(c, p);
    EXPECT_TRUE(rec.wait_state(c, OMX_StateIdle));
    EXPECT_TRUE(omx_test_set_state(rec, c, OMX_StateExecuting));
  }
  // Sends input buffer i with the given content.
  void empty(size_t i, OMX_U32 len, OMX_U32 flags, OMX_U32 eosError = 0) {
    OMX_BUFFERHEADERTYPE* h = buffers[0][i];
    memset(h->pBuffer, 0x5A, len);
    h->nFilledLen = len;
    h->nOffset = 0;
    h->nFlags = flags;
    h->nEOSErrorCode = eosError;
    ASSERT_EQ(c->EmptyThisBuffer(c, h), OMX_ErrorNone);
  }
  void fill(OMX_U32 port, size_t i) {
    OMX_BUFFERHEADERTYPE* h = buffers[port][i];
    h->nFilledLen = 0;
    ASSERT_EQ(c->FillThisBuffer(c, h), OMX_ErrorNone);
  }

  OmxEventRecorder rec;
  OmxTestComponent c;
  std::vector<OMX_BUFFERHEADERTYPE*> buffers[3];
};

struct FlagCase {
  OMX_U32 len;
  OMX_U32 flags;
  OMX_U32 outFlags;  // flags of the output that carries it
};

TEST(OmxFilterLoop, FlagsPassedOnOnlyAlone) {
  OmxClientRun run("OMX.test.filter", {0, 1});
  const FlagCase cases[] = {
      {10, OMX_BUFFERFLAG_SYNCFRAME, OMX_BUFFERFLAG_SYNCFRAME},
      {10, 0, 0},  // the header that carried 0x20 comes back clean
      {10, OMX_BUFFERFLAG_STARTTIME, OMX_BUFFERFLAG_STARTTIME},
      {10, OMX_BUFFERFLAG_SYNCFRAME | OMX_BUFFERFLAG_STARTTIME, 0},
      {10, OMX_BUFFERFLAG_DECODEONLY, 0},
  };
  run.fill(1, 0);
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(i);
    run.empty(0, cases[i].len, cases[i].flags);
    ASSERT_TRUE(run.rec.wait_done(false, i + 1));
    ASSERT_TRUE(run.rec.wait_done(true, i + 1));
    omx_test_done out = run.rec.done(false)[i];
    EXPECT_EQ(out.bytes.size(), cases[i].len);
    EXPECT_EQ(out.flags, cases[i].outFlags);
    EXPECT_EQ(run.rec.done(true)[i].flags, cases[i].flags == cases[i].outFlags ? 0u : cases[i].flags);
    run.fill(1, 0);
  }
  EXPECT_EQ(run.rec.count(run.c, OMX_EventBufferFlag), 0u);
}

TEST(OmxFilterLoop, EmptyEndOfStreamCarriesItsCodeOnce) {
  OmxClientRun run("OMX.test.filter", {0, 1});
  run.fill(1, 0);
  run.empty(0, 0, kEOS, OMX_ErrorVendorAudioCodecOpenFailed);
  ASSERT_TRUE(run.rec.wait_done(false, 1));
  omx_test_done out = run.rec.done(false)[0];
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ(out.flags, kEOS);
  EXPECT_EQ(out.eosError, static_cast<OMX_U32>(OMX_ErrorVendorAudioCodecOpenFailed));
  ASSERT_TRUE(run.rec.wait_for(run.c, OMX_EventBufferFlag, 1, kEOS));
  ASSERT_TRUE(run.rec.wait_done(true, 1));
  EXPECT_EQ(run.rec.done(true)[0].eosError, 0u);

  run.fill(1, 0);
  run.empty(1, 0, kEOS);  // a second end before the next start is not reported
  ASSERT_TRUE(run.rec.wait_done(false, 2));
  EXPECT_EQ(run.rec.count(run.c, OMX_EventBufferFlag), 1u);
}

// The end-of-stream input whose last data went into the output: the output keeps that data.
TEST(OmxFilterLoop, EndOfStreamWithDataArrivesWithItsData) {
  for (uint32_t chunk : {0u, 4u}) {
    SCOPED_TRACE(chunk);
    OmxClientRun run("OMX.test.filter", {0, 1});
    omx_test_state_of(run.c)->chunk = chunk;
    for (size_t i = 0; i < 4; i++) run.fill(1, i);
    run.empty(0, 10, kEOS, OMX_ErrorVendorDecodingFailed);
    ASSERT_TRUE(run.rec.wait_for(run.c, OMX_EventBufferFlag, 1, kEOS));
    ASSERT_TRUE(run.rec.wait_done(true, 1));
    std::vector<omx_test_done> outs = run.rec.done(false);
    ASSERT_FALSE(outs.empty());
    size_t bytes = 0;
    for (const omx_test_done& o : outs) bytes += o.bytes.size();
    EXPECT_EQ(bytes, 10u);
    EXPECT_EQ(outs.back().flags, kEOS);
    EXPECT_FALSE(outs.back().bytes.empty());
    EXPECT_EQ(outs.back().eosError, static_cast<OMX_U32>(OMX_ErrorVendorDecodingFailed));
  }
}

TEST(OmxFilterLoop, FlushReturnsTheHeldInputBeforeCompleting) {
  OmxClientRun run("OMX.test.filter", {0, 1});
  std::atomic<long> inputsBackAtCompletion{-1};
  run.rec.onEvent = [&](const omx_test_event& e) {
    if (e.event == OMX_EventCmdComplete && e.data1 == OMX_CommandFlush)
      inputsBackAtCompletion = static_cast<long>(run.rec.done(true).size());
  };
  run.empty(0, 10, 0);  // no output to pair with: the loop holds it
  usleep(20000);
  ASSERT_EQ(run.c->SendCommand(run.c, OMX_CommandFlush, 0, nullptr), OMX_ErrorNone);
  ASSERT_TRUE(run.rec.wait_for(run.c, OMX_EventCmdComplete, OMX_CommandFlush, 0));
  EXPECT_EQ(inputsBackAtCompletion, 1);
  EXPECT_EQ(run.rec.done(true)[0].bytes.size(), 10u);
}

TEST(OmxSinkLoop, HeadersAreCheckedBeforeUse) {
  OmxClientRun run("OMX.test.sink", {0});
  EXPECT_EQ(run.c->EmptyThisBuffer(run.c, nullptr), OMX_ErrorBadParameter);
  OMX_BUFFERHEADERTYPE copy = *run.buffers[0][0];
  copy.nSize = 80;
  EXPECT_EQ(run.c->EmptyThisBuffer(run.c, &copy), OMX_ErrorBadParameter);
  copy = *run.buffers[0][0];
  copy.nInputPortIndex = 7;
  EXPECT_EQ(run.c->EmptyThisBuffer(run.c, &copy), OMX_ErrorBadPortIndex);
  copy.nOutputPortIndex = 0;
  EXPECT_EQ(run.c->FillThisBuffer(run.c, &copy), OMX_ErrorBadPortIndex);  // an input port
  EXPECT_TRUE(run.rec.done(true).empty());
}

// The sink reports an end of stream alone, with the buffer's code; producers send it alone.
TEST(OmxSinkLoop, EndOfStreamAloneIsReported) {
  OmxClientRun run("OMX.test.sink", {0});
  run.empty(0, 0, kEOS, 0);
  run.empty(1, 0, kEOS | OMX_BUFFERFLAG_SYNCFRAME);
  run.empty(2, 0, kEOS, OMX_ErrorVendorDecodingFailed);
  ASSERT_TRUE(run.rec.wait_done(true, 3));
  EXPECT_EQ(run.rec.count(run.c, OMX_EventBufferFlag, 0, 1), 1u);
  EXPECT_EQ(run.rec.count(run.c, OMX_EventBufferFlag, OMX_ErrorVendorDecodingFailed, 1), 1u);
  EXPECT_EQ(run.rec.count(run.c, OMX_EventBufferFlag), 2u);
}

TEST(OmxSourceLoop, EndOfStreamGoesOutEmpty) {
  OmxClientRun run("OMX.test.source", {0});
  omx_test_set_script(run.c, 0, {{{1, 2, 3, 4}, 0, 0, 0}, {{}, kEOS, 0, 0}});
  run.fill(0, 0);
  run.fill(0, 1);
  ASSERT_TRUE(run.rec.wait_done(false, 2));
  std::vector<omx_test_done> outs = run.rec.done(false);
  EXPECT_EQ(outs[0].bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_TRUE(outs[1].bytes.empty());
  EXPECT_EQ(outs[1].flags, kEOS);
  EXPECT_TRUE(run.rec.wait_for(run.c, OMX_EventBufferFlag, 0, 1));
}

// Two-port source: an empty header goes out with exactly LASTKEYFRAME, not with more.
TEST(OmxSourceLoop, TwoPortPassesLastKeyFrameAlone) {
  OmxClientRun run("OMX.test.source2", {1}, {0, 2});
  omx_test_set_script(run.c, 1,
                      {{{}, OMX_BUFFERFLAG_LASTKEYFRAME, 0, 0},
                       {{}, OMX_BUFFERFLAG_LASTKEYFRAME | kEOS, 0, 0},
                       {{7, 7, 7}, 0, 0, 0}});
  run.fill(1, 0);
  ASSERT_TRUE(run.rec.wait_done(false, 1));
  run.fill(1, 0);  // gets 0x201: held, and filled again at the next round
  usleep(50000);
  EXPECT_EQ(run.rec.done(false).size(), 1u);
  run.fill(1, 1);
  ASSERT_TRUE(run.rec.wait_done(false, 2));
  std::vector<omx_test_done> outs = run.rec.done(false);
  EXPECT_EQ(outs[0].flags, static_cast<OMX_U32>(OMX_BUFFERFLAG_LASTKEYFRAME));
  EXPECT_TRUE(outs[0].bytes.empty());
  EXPECT_EQ(outs[1].bytes, (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(run.rec.count(run.c, OMX_EventBufferFlag), 0u);
}

// An untunnelled clock port hands a buffer straight back unless the component is paused.
TEST(OmxClockPort, UntunnelledBufferComesBackAtOnce) {
  OmxClientRun run("OMX.test.source2", {2}, {0, 1});
  ASSERT_EQ(run.buffers[2].size(), 1u);
  run.fill(2, 0);
  EXPECT_TRUE(run.rec.wait_done(false, 1));
  ASSERT_TRUE(omx_test_set_state(run.rec, run.c, OMX_StatePause));
  run.fill(2, 0);
  usleep(20000);
  EXPECT_EQ(run.rec.done(false).size(), 1u);
}

}  // namespace
