// A tunnelled source, filter and sink: a few hundred buffers through four headers per tunnel,
// with flush, mark, pause and resume, end of stream, and back to Loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "omx/omx_base_port.h"
#include "omx_test_fixtures.h"

namespace {

constexpr size_t kBlocks = 300;

template <typename P>
bool eventually(P pred, int timeoutMs = kOmxWaitMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class OmxGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OMX_SetupTunnel(source_, 0, filter_, 0), OMX_ErrorNone);
    ASSERT_EQ(OMX_SetupTunnel(filter_, 1, sink_, 0), OMX_ErrorNone);
    std::vector<omx_test_block> blocks = omx_test_numbered_blocks(kBlocks, 512);
    blocks.push_back({{}, OMX_BUFFERFLAG_EOS, 0, 0});
    omx_test_set_script(source_, 0, blocks);
    sinkState_ = omx_test_state_of(sink_);
    sinkState_->delayUs = 1000;  // keeps the stream going while the test commands it
  }

  // Sends a state to all three, downstream first, and waits for every completion.
  void all_to(OMX_STATETYPE state) {
    size_t since = rec_.mark();
    for (OMX_COMPONENTTYPE* c : {sink_.get(), filter_.get(), source_.get()})
      ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, state, nullptr), OMX_ErrorNone);
    for (OMX_COMPONENTTYPE* c : {sink_.get(), filter_.get(), source_.get()})
      ASSERT_TRUE(rec_.wait_state(c, state, kOmxWaitMs, since));
  }
  uint32_t sink_calls() { return sinkState_->calls; }

  OmxEventRecorder rec_;
  OmxTestComponent source_{g_omx_test_components, "OMX.test.source", &rec_};
  OmxTestComponent filter_{g_omx_test_components, "OMX.test.filter", &rec_};
  OmxTestComponent sink_{g_omx_test_components, "OMX.test.sink", &rec_};
  omx_test_state* sinkState_ = nullptr;
};

TEST_F(OmxGraph, StreamsWithFlushMarkPauseAndEndOfStream) {
  // At each supplier's flush completion every one of its headers must be home.
  std::atomic<int> flushesChecked{0}, flushesHome{0};
  rec_.onEvent = [&](const omx_test_event& e) {
    if (e.event != OMX_EventCmdComplete || e.data1 != OMX_CommandFlush) return;
    base_port_Record* p = omx_base_private(e.component)->ports[e.data2];
    if (!base_port_is_supplier(p)) return;
    flushesChecked++;
    if (static_cast<uint32_t>(getquenelem(p->bufferQueue)) == p->nAssignedBuffers && p->nAssignedBuffers == 4)
      flushesHome++;
  };

  all_to(OMX_StateIdle);
  all_to(OMX_StateExecuting);
  ASSERT_TRUE(eventually([&] { return sink_calls() >= 40; }));

  // Pause stops the callbacks.
  all_to(OMX_StatePause);
  uint32_t paused = sink_calls();
  usleep(150000);
  EXPECT_LE(sink_calls(), paused + 1);  // at most the call under way when the pause came

  // A flush while paused, as a seek does: every header goes home, nothing is produced meanwhile.
  for (OMX_COMPONENTTYPE* c : {sink_.get(), filter_.get(), source_.get()})
    ASSERT_EQ(c->SendCommand(c, OMX_CommandFlush, OMX_ALL, nullptr), OMX_ErrorNone);
  ASSERT_TRUE(rec_.wait_for(source_, OMX_EventCmdComplete, OMX_CommandFlush, 0));
  ASSERT_TRUE(rec_.wait_for(filter_, OMX_EventCmdComplete, OMX_CommandFlush, 1));
  ASSERT_TRUE(rec_.wait_for(sink_, OMX_EventCmdComplete, OMX_CommandFlush, 0));
  EXPECT_EQ(flushesChecked, 2);
  EXPECT_EQ(flushesHome, 2);
  usleep(50000);
  EXPECT_LE(sink_calls(), paused + 1);

  // Resume: the headers go out again.
  all_to(OMX_StateExecuting);
  ASSERT_TRUE(eventually([&] { return sink_calls() >= paused + 20; }));

  static int markData;
  OMX_MARKTYPE mark{sink_.get(), &markData};
  ASSERT_EQ(source_->SendCommand(source_, OMX_CommandMarkBuffer, 0, &mark), OMX_ErrorNone);
  EXPECT_TRUE(rec_.wait_for(sink_, OMX_EventMark, 1, 0));
  for (const omx_test_event& e : rec_.events())
    if (e.event == OMX_EventMark) {
      EXPECT_EQ(e.data, &markData);
    }
  EXPECT_EQ(rec_.count(sink_, OMX_EventBufferFlag), 0u);

  ASSERT_TRUE(rec_.wait_for(sink_, OMX_EventBufferFlag, 0, 1));
  usleep(50000);  // empty headers keep circulating after the end: none is reported again
  EXPECT_EQ(rec_.count(source_, OMX_EventBufferFlag, 0, 1), 1u);
  EXPECT_EQ(rec_.count(filter_, OMX_EventBufferFlag, 1, OMX_BUFFERFLAG_EOS), 1u);
  EXPECT_EQ(rec_.count(sink_, OMX_EventBufferFlag), 1u);
  EXPECT_EQ(rec_.count(sink_, OMX_EventError) + rec_.count(filter_, OMX_EventError) +
                rec_.count(source_, OMX_EventError),
            0u);

  all_to(OMX_StateIdle);
  {
    std::lock_guard<std::mutex> lock(sinkState_->mutex);
    // The flush drops what was under way (at most a header per place); the rest arrived whole
    // and in order.
    uint32_t last = 0;
    size_t blocks = 0;
    for (const omx_test_received& r : sinkState_->received) {
      ASSERT_EQ(r.bytes.size(), 512u);
      uint32_t seq;
      memcpy(&seq, r.bytes.data(), sizeof(seq));
      if (blocks > 0) {
        EXPECT_GT(seq, last);
      }
      EXPECT_EQ(r.timeStamp, static_cast<OMX_TICKS>(seq) * 1000);
      last = seq;
      blocks++;
    }
    EXPECT_GE(blocks, kBlocks - 12);
    EXPECT_EQ(last, kBlocks - 1);
    EXPECT_LE(sinkState_->headers.size(), 4u);  // the same headers circulate
  }
  EXPECT_LE(omx_test_state_of(source_)->headers.size(), 4u);

  all_to(OMX_StateLoaded);
  for (OMX_COMPONENTTYPE* c : {sink_.get(), filter_.get(), source_.get()}) {
    EXPECT_EQ(omx_base_private(c)->bufferThreadResult, -1);
    EXPECT_EQ(rec_.count(c, OMX_EventError), 0u) << omx_base_private(c)->name;
  }

}

// A flush while the loops run: at each supplier's completion all its headers are home, and the
// stream goes on (data under way is dropped: the source's script repeats).
TEST_F(OmxGraph, FlushWhileExecutingBringsEveryHeaderHome) {
  omx_test_state_of(source_)->repeat = true;
  std::atomic<int> home{0};
  rec_.onEvent = [&](const omx_test_event& e) {
    if (e.event != OMX_EventCmdComplete || e.data1 != OMX_CommandFlush) return;
    base_port_Record* p = omx_base_private(e.component)->ports[e.data2];
    if (base_port_is_supplier(p) && static_cast<uint32_t>(getquenelem(p->bufferQueue)) == p->nAssignedBuffers) home++;
  };
  all_to(OMX_StateIdle);
  all_to(OMX_StateExecuting);
  for (int round = 0; round < 3; round++) {
    uint32_t before = sink_calls();
    ASSERT_TRUE(eventually([&] { return sink_calls() >= before + 20; }));
    size_t since = rec_.mark();
    for (OMX_COMPONENTTYPE* c : {sink_.get(), filter_.get(), source_.get()})
      ASSERT_EQ(c->SendCommand(c, OMX_CommandFlush, OMX_ALL, nullptr), OMX_ErrorNone);
    ASSERT_TRUE(rec_.wait_for(source_, OMX_EventCmdComplete, OMX_CommandFlush, 0, kOmxWaitMs, since));
    ASSERT_TRUE(rec_.wait_for(filter_, OMX_EventCmdComplete, OMX_CommandFlush, 1, kOmxWaitMs, since));
    ASSERT_TRUE(rec_.wait_for(sink_, OMX_EventCmdComplete, OMX_CommandFlush, 0, kOmxWaitMs, since));
  }
  EXPECT_EQ(home, 6);
  all_to(OMX_StateIdle);
  all_to(OMX_StateLoaded);
  for (OMX_COMPONENTTYPE* c : {sink_.get(), filter_.get(), source_.get()}) EXPECT_EQ(rec_.count(c, OMX_EventError), 0u);
}

// Disabling both ends of a running tunnel sends every buffer home and frees it; enabling them
// again allocates anew and the stream goes on, each header posted once.
TEST(OmxTunnelPorts, DisableAndEnableWhileExecuting) {
  OmxEventRecorder rec;
  OmxTestComponent source(g_omx_test_components, "OMX.test.source", &rec);
  OmxTestComponent sink(g_omx_test_components, "OMX.test.sink", &rec);
  ASSERT_EQ(OMX_SetupTunnel(source, 0, sink, 0), OMX_ErrorNone);
  omx_test_set_script(source, 0, omx_test_numbered_blocks(8, 64));
  omx_test_state_of(source)->repeat = true;
  omx_test_state_of(sink)->delayUs = 1000;
  auto both = [&](OMX_COMMANDTYPE command, OMX_U32 param, bool state) {
    size_t since = rec.mark();
    for (OMX_COMPONENTTYPE* c : {sink.get(), source.get()})
      ASSERT_EQ(c->SendCommand(c, command, param, nullptr), OMX_ErrorNone);
    for (OMX_COMPONENTTYPE* c : {sink.get(), source.get()})
      ASSERT_TRUE(state ? rec.wait_state(c, static_cast<OMX_STATETYPE>(param), kOmxWaitMs, since)
                        : rec.wait_for(c, OMX_EventCmdComplete, command, 0, kOmxWaitMs, since));
  };
  both(OMX_CommandStateSet, OMX_StateIdle, true);
  both(OMX_CommandStateSet, OMX_StateExecuting, true);
  auto calls = [&] { return omx_test_state_of(sink)->calls.load(); };
  ASSERT_TRUE(eventually([&] { return calls() >= 10; }));

  both(OMX_CommandPortDisable, 0, false);
  base_port_Record* out = omx_base_private(source)->ports[0];
  EXPECT_EQ(out->nAssignedBuffers, 0u);
  EXPECT_EQ(omx_base_private(sink)->ports[0]->nAssignedBuffers, 0u);
  EXPECT_FALSE(omx_test_port_definition(source, 0).bEnabled);
  uint32_t disabled = calls();
  usleep(30000);
  EXPECT_EQ(calls(), disabled);

  both(OMX_CommandPortEnable, 0, false);
  EXPECT_EQ(out->nAssignedBuffers, 4u);
  ASSERT_TRUE(eventually([&] { return calls() >= disabled + 20; }));
  EXPECT_LE(omx_tsem_count(out->queueSem), 4u);
  EXPECT_EQ(omx_base_private(source)->bBufferThreadAlive, 1u);
  EXPECT_EQ(rec.count(source, OMX_EventError) + rec.count(sink, OMX_EventError), 0u);
  both(OMX_CommandStateSet, OMX_StateIdle, true);
  both(OMX_CommandStateSet, OMX_StateLoaded, true);
}

// Counts the headers a source hands on through its port.
std::atomic<int> g_handed{0};
OMX_ERRORTYPE (*g_plainReturn)(base_port_Record*, OMX_BUFFERHEADERTYPE*) = nullptr;
OMX_ERRORTYPE counting_return(base_port_Record* port, OMX_BUFFERHEADERTYPE* header) {
  g_handed++;
  return g_plainReturn(port, header);
}

// Stops right after the end of stream, again and again, with each source loop. A header that
// reaches the ended source in Idle (as a peer's flush gives it back) stays home: it is not
// handed on to cycle against the peer, so the move to Loaded frees none in flight.
TEST(OmxTunnelStop, StopRightAfterEndOfStreamKeepsEveryHeaderHome) {
  const struct {
    const char* name;
    OMX_U32 ports;
  } cases[] = {{"OMX.test.source", 1}, {"OMX.test.source2", 3}};
  for (const auto& k : cases) {
    const char* name = k.name;
    SCOPED_TRACE(name);
    OmxEventRecorder rec;
    OmxTestComponent source(g_omx_test_components, name, &rec);
    OmxTestComponent sink(g_omx_test_components, "OMX.test.sink", &rec);
    ASSERT_EQ(OMX_SetupTunnel(source, 0, sink, 0), OMX_ErrorNone);
    for (OMX_U32 port = 1; port < k.ports; port++) {
      ASSERT_EQ(source->SendCommand(source, OMX_CommandPortDisable, port, nullptr), OMX_ErrorNone);
      ASSERT_TRUE(rec.wait_for(source, OMX_EventCmdComplete, OMX_CommandPortDisable, port));
    }
    auto both = [&](OMX_STATETYPE s) {
      size_t since = rec.mark();
      // The supplier allocates and frees after its peer has begun the move; players stop the
      // source first.
      const bool sourceFirst = s == OMX_StateIdle && omx_test_get_state(source) == OMX_StateExecuting;
      for (OMX_COMPONENTTYPE* c : {sourceFirst ? source.get() : sink.get(), sourceFirst ? sink.get() : source.get()})
        ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, s, nullptr), OMX_ErrorNone);
      for (OMX_COMPONENTTYPE* c : {sink.get(), source.get()}) ASSERT_TRUE(rec.wait_state(c, s, kOmxWaitMs, since));
    };
    base_port_Record* out = omx_base_private(source)->ports[0];
    for (int round = 0; round < 20; round++) {
      SCOPED_TRACE(round);
      std::vector<omx_test_block> blocks = omx_test_numbered_blocks(6, 64);
      blocks.push_back({{}, OMX_BUFFERFLAG_EOS, 0, 0});
      omx_test_set_script(source, 0, blocks);
      size_t since = rec.mark();
      both(OMX_StateIdle);
      both(OMX_StateExecuting);
      ASSERT_TRUE(rec.wait_for(sink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, kOmxWaitMs, since));
      both(OMX_StateIdle);
      ASSERT_EQ(getquenelem(out->bufferQueue), int(out->nAssignedBuffers));
      // One header given back in Idle, still marked with the end it carried.
      auto* h = static_cast<OMX_BUFFERHEADERTYPE*>(dequeue(out->bufferQueue));
      ASSERT_NE(h, nullptr);
      h->nFlags = OMX_BUFFERFLAG_EOS;
      g_handed = 0;
      g_plainReturn = out->ReturnBufferFunction;
      out->ReturnBufferFunction = counting_return;
      ASSERT_EQ(source->FillThisBuffer(source, h), OMX_ErrorNone);
      usleep(20000);
      EXPECT_EQ(g_handed, 0);
      out->ReturnBufferFunction = g_plainReturn;
      both(OMX_StateLoaded);
    }
    for (const omx_test_event& e : rec.events())
      EXPECT_NE(e.event, OMX_EventError) << (e.component == source.get() ? "source " : "sink ") << std::hex << e.data1;
  }
}

// The two-port loops at both ends: a two-port source into a two-port sink, each port's stream
// whole and in order, one end of stream reported per port, and back to Loaded.
TEST(OmxTwoPort, TwoStreamsThroughTwoPortLoopsArriveWholeAndEndOnce) {
  OmxEventRecorder rec;
  OmxTestComponent source(g_omx_test_components, "OMX.test.source2", &rec);
  OmxTestComponent sink(g_omx_test_components, "OMX.test.sink2", &rec);
  ASSERT_EQ(source->SendCommand(source, OMX_CommandPortDisable, 2, nullptr), OMX_ErrorNone);
  ASSERT_TRUE(rec.wait_for(source, OMX_EventCmdComplete, OMX_CommandPortDisable, 2));
  for (OMX_U32 port : {0u, 1u}) {
    ASSERT_EQ(OMX_SetupTunnel(source, port, sink, port), OMX_ErrorNone);
    std::vector<omx_test_block> blocks = omx_test_numbered_blocks(100, 256);
    for (omx_test_block& b : blocks) b.timeStamp += OMX_TICKS(port) * 1000000;
    blocks.push_back({{}, OMX_BUFFERFLAG_EOS, OMX_TICKS(port) * 1000000 + 999999, 0});
    omx_test_set_script(source, int(port), blocks);
  }
  omx_test_state_of(sink)->delayUs = 200;
  auto both = [&](OMX_STATETYPE s) {
    size_t since = rec.mark();
    for (OMX_COMPONENTTYPE* c : {sink.get(), source.get()})
      ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, s, nullptr), OMX_ErrorNone);
    for (OMX_COMPONENTTYPE* c : {sink.get(), source.get()}) ASSERT_TRUE(rec.wait_state(c, s, kOmxWaitMs, since));
  };
  both(OMX_StateIdle);
  both(OMX_StateExecuting);
  ASSERT_TRUE(rec.wait_for(sink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS));
  ASSERT_TRUE(rec.wait_for(sink, OMX_EventBufferFlag, 1, OMX_BUFFERFLAG_EOS));
  usleep(30000);
  EXPECT_EQ(rec.count(sink, OMX_EventBufferFlag, 0), 1u);
  EXPECT_EQ(rec.count(sink, OMX_EventBufferFlag, 1), 1u);
  both(OMX_StateIdle);
  {
    omx_test_state* t = omx_test_state_of(sink);
    std::lock_guard<std::mutex> lock(t->mutex);
    OMX_TICKS next[2] = {0, 1000000};
    for (const omx_test_received& r : t->received) {
      if (r.bytes.empty()) continue;
      int port = r.timeStamp >= 1000000 ? 1 : 0;
      EXPECT_EQ(r.timeStamp, next[port]);
      next[port] = r.timeStamp + 1000;
    }
    EXPECT_EQ(next[0], 100 * 1000);
    EXPECT_EQ(next[1], 1000000 + 100 * 1000);
  }
  both(OMX_StateLoaded);
  EXPECT_EQ(rec.count(source, OMX_EventError) + rec.count(sink, OMX_EventError), 0u);
}

// A header the supplier no longer takes back is reported, not dropped in silence.
TEST(OmxTunnelReturn, RefusedReturnIsReported) {
  OmxEventRecorder rec;
  OmxTestComponent source(g_omx_test_components, "OMX.test.source", &rec);
  OmxTestComponent sink(g_omx_test_components, "OMX.test.sink", &rec);
  ASSERT_EQ(OMX_SetupTunnel(source, 0, sink, 0), OMX_ErrorNone);
  omx_test_set_script(source, 0, omx_test_numbered_blocks(50, 64));
  omx_test_state_of(sink)->delayUs = 20000;
  for (OMX_STATETYPE s : {OMX_StateIdle, OMX_StateExecuting}) {
    size_t since = rec.mark();
    for (OMX_COMPONENTTYPE* c : {sink.get(), source.get()})
      ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, s, nullptr), OMX_ErrorNone);
    for (OMX_COMPONENTTYPE* c : {sink.get(), source.get()}) ASSERT_TRUE(rec.wait_state(c, s, kOmxWaitMs, since));
  }
  ASSERT_TRUE(eventually([&] { return omx_test_state_of(sink)->calls >= 1; }));
  ASSERT_EQ(source->SendCommand(source, OMX_CommandStateSet, OMX_StateInvalid, nullptr), OMX_ErrorNone);
  EXPECT_TRUE(rec.wait_for(sink, OMX_EventError, OMX_ErrorInvalidState, 0));
}

// A peer that refuses UseBuffer: the supplier tries 20 times, 50 ms apart.
TEST(OmxTunnelBudget, NineteenRefusalsAreWaitedOutTwentyFail) {
  for (int refusals : {19, 20}) {
    SCOPED_TRACE(refusals);
    OmxEventRecorder rec;
    auto source = std::make_unique<OmxTestComponent>(g_omx_test_components, "OMX.test.source", &rec);
    auto sink = std::make_unique<OmxTestComponent>(g_omx_test_components, "OMX.test.sink", &rec);
    ASSERT_EQ(OMX_SetupTunnel(*source, 0, *sink, 0), OMX_ErrorNone);
    omx_test_state_of(*sink)->refuseUse = refusals;
    auto start = std::chrono::steady_clock::now();
    for (OmxTestComponent* c : {sink.get(), source.get()})
      ASSERT_EQ((*c)->SendCommand(*c, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
    if (refusals == 19) {
      ASSERT_TRUE(rec.wait_state(*source, OMX_StateIdle));
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      EXPECT_GE(ms.count(), 900);
      EXPECT_LT(ms.count(), 4000);
      ASSERT_TRUE(rec.wait_state(*sink, OMX_StateIdle));
      for (OmxTestComponent* c : {sink.get(), source.get()})
        ASSERT_EQ((*c)->SendCommand(*c, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
      EXPECT_TRUE(rec.wait_state(*source, OMX_StateLoaded));
      EXPECT_TRUE(rec.wait_state(*sink, OMX_StateLoaded));
    } else {
      ASSERT_TRUE(rec.wait_error(*source, OMX_ErrorIncorrectStateTransition));
      EXPECT_EQ(omx_test_get_state(*source), OMX_StateLoaded);
      EXPECT_EQ(omx_test_get_state(*sink), OMX_StateLoaded);  // still waiting for its buffers
    }
    // Both go without a hang, whatever they are waiting for.
    auto teardown = std::chrono::steady_clock::now();
    sink.reset();
    source.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - teardown, std::chrono::seconds(2));
  }
}

}  // namespace
