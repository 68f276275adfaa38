// The state machine: every transition from every state, with its event, final state and
// whether a buffer thread runs; then the commands around it (flush without a buffer thread,
// port numbers, unknown commands).
#include <gtest/gtest.h>

#include "omx/omx_base_component.h"
#include "omx_test_fixtures.h"

namespace {

struct Transition {
  OMX_STATETYPE from;
  OMX_U32 to;
  OMX_ERRORTYPE result;  // OMX_ErrorNone: CmdComplete; else the error event's code
  OMX_STATETYPE final;
  bool bufferThread;
};

constexpr OMX_STATETYPE L = OMX_StateLoaded, I = OMX_StateIdle, E = OMX_StateExecuting, P = OMX_StatePause,
                        W = OMX_StateWaitForResources, X = OMX_StateInvalid;
constexpr OMX_ERRORTYPE OK = OMX_ErrorNone, SAME = OMX_ErrorSameState, BAD = OMX_ErrorIncorrectStateTransition,
                        INV = OMX_ErrorInvalidState;

constexpr Transition kTransitions[] = {
    {L, L, SAME, L, false}, {L, I, OK, I, true},    {L, W, OK, W, false},   {L, E, BAD, L, false},
    {L, P, BAD, L, false},  {L, X, INV, X, false},  {L, 6, BAD, L, false},

    {I, I, SAME, I, true},  {I, L, OK, L, false},   {I, E, OK, E, true},    {I, P, OK, P, true},
    {I, W, BAD, I, true},   {I, X, INV, X, false},  {I, 6, BAD, I, true},

    {E, E, SAME, E, true},  {E, I, OK, I, true},    {E, P, OK, P, true},    {E, L, BAD, E, true},
    {E, W, BAD, E, true},   {E, X, INV, X, false},

    {P, P, SAME, P, true},  {P, E, OK, E, true},    {P, I, OK, I, true},    {P, L, BAD, P, true},
    {P, W, BAD, P, true},   {P, X, INV, X, false},

    {W, W, SAME, W, false}, {W, L, OK, L, false},   {W, I, OK, I, false},   {W, E, BAD, W, false},
    {W, P, BAD, W, false},  {W, X, INV, X, false},
};

bool buffer_thread_runs(OMX_HANDLETYPE c) { return omx_base_private(c)->bufferThreadResult == 0; }

// Brings a fresh test sink (one untunnelled input port) to a state.
void reach(OmxEventRecorder& rec, OmxTestComponent& c, OMX_STATETYPE state,
           std::vector<OMX_BUFFERHEADERTYPE*>& buffers) {
  switch (state) {
    case OMX_StateLoaded:
      return;
    case OMX_StateWaitForResources:
      ASSERT_TRUE(omx_test_set_state(rec, c, W));
      return;
    case OMX_StateInvalid:
      ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, X, nullptr), OMX_ErrorNone);
      ASSERT_TRUE(rec.wait_error(c, INV));
      return;
    default:
      ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, I, nullptr), OMX_ErrorNone);
      buffers = omx_test_allocate(c, 0);
      ASSERT_EQ(buffers.size(), 4u);
      ASSERT_TRUE(rec.wait_state(c, I));
      if (state == E || state == P) {
        ASSERT_TRUE(omx_test_set_state(rec, c, state));
      }
      return;
  }
}

TEST(OmxStateMachine, EveryTransitionOfTheTable) {
  for (const Transition& t : kTransitions) {
    SCOPED_TRACE(testing::Message() << "from " << t.from << " to " << t.to);
    OmxEventRecorder rec;
    OmxTestComponent c(g_omx_test_components, "OMX.test.sink", &rec);
    ASSERT_EQ(c.init_result(), OMX_ErrorNone);
    std::vector<OMX_BUFFERHEADERTYPE*> buffers;
    reach(rec, c, t.from, buffers);
    rec.clear();

    ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, t.to, nullptr), OMX_ErrorNone);
    // Loaded to Idle waits for the client's buffers, Idle to Loaded for their release.
    if (t.from == L && t.to == I) buffers = omx_test_allocate(c, 0);
    if (t.from == I && t.to == L) omx_test_free(c, 0, buffers);
    if (t.result == OK)
      EXPECT_TRUE(rec.wait_state(c, static_cast<OMX_STATETYPE>(t.to)));
    else
      EXPECT_TRUE(rec.wait_error(c, t.result));
    EXPECT_EQ(rec.events().size(), 1u);
    EXPECT_EQ(omx_test_get_state(c), t.final);
    EXPECT_EQ(buffer_thread_runs(c), t.bufferThread);
  }
}

TEST(OmxStateMachine, InvalidComponentRefusesEveryCommand) {
  OmxEventRecorder rec;
  OmxTestComponent c(g_omx_test_components, "OMX.test.sink", &rec);
  std::vector<OMX_BUFFERHEADERTYPE*> buffers;
  reach(rec, c, X, buffers);
  for (OMX_COMMANDTYPE command : {OMX_CommandStateSet, OMX_CommandFlush, OMX_CommandPortEnable})
    EXPECT_EQ(c->SendCommand(c, command, 0, nullptr), OMX_ErrorInvalidState);
}

// Flush completes with nobody to hand-shake with: no buffer thread in Loaded, none after
// WaitForResources to Idle.
TEST(OmxStateMachine, FlushWithoutBufferThreadCompletes) {
  for (bool viaWaitForResources : {false, true}) {
    OmxEventRecorder rec;
    OmxTestComponent c(g_omx_test_components, "OMX.test.sink", &rec);
    if (viaWaitForResources) {
      ASSERT_TRUE(omx_test_set_state(rec, c, W));
      ASSERT_TRUE(omx_test_set_state(rec, c, I));
      ASSERT_FALSE(buffer_thread_runs(c));
    }
    ASSERT_EQ(c->SendCommand(c, OMX_CommandFlush, 0, nullptr), OMX_ErrorNone);
    EXPECT_TRUE(rec.wait_for(c, OMX_EventCmdComplete, OMX_CommandFlush, 0));
  }
}

TEST(OmxStateMachine, CommandPortNumbersAndKinds) {
  OmxEventRecorder rec;
  OmxTestComponent c(g_omx_test_components, "OMX.test.source2", &rec);  // three ports
  ASSERT_EQ(c.init_result(), OMX_ErrorNone);
  for (OMX_COMMANDTYPE command : {OMX_CommandFlush, OMX_CommandPortDisable, OMX_CommandPortEnable,
                                  OMX_CommandMarkBuffer})
    EXPECT_EQ(c->SendCommand(c, command, 7, nullptr), OMX_ErrorBadPortIndex);
  EXPECT_EQ(c->SendCommand(c, static_cast<OMX_COMMANDTYPE>(5), 0, nullptr), OMX_ErrorUnsupportedIndex);

  ASSERT_EQ(c->SendCommand(c, OMX_CommandFlush, OMX_ALL, nullptr), OMX_ErrorNone);
  ASSERT_TRUE(rec.wait_for(c, OMX_EventCmdComplete, OMX_CommandFlush, 2));
  std::vector<OMX_U32> ports;
  for (const omx_test_event& e : rec.events()) ports.push_back(e.data2);
  EXPECT_EQ(ports, (std::vector<OMX_U32>{0, 1, 2}));
}

}  // namespace

namespace {

// Executing, Idle, Pause, Executing: the component takes buffers again (the transition marker
// of Executing to Idle does not outlive it).
TEST(OmxStateMachine, BuffersAcceptedAfterIdlePauseExecuting) {
  OmxEventRecorder rec;
  OmxTestComponent c(g_omx_test_components, "OMX.test.sink", &rec);
  std::vector<OMX_BUFFERHEADERTYPE*> buffers;
  reach(rec, c, E, buffers);
  for (OMX_STATETYPE s : {I, P, E}) ASSERT_TRUE(omx_test_set_state(rec, c, s));
  buffers[0]->nFilledLen = 0;
  EXPECT_EQ(c->EmptyThisBuffer(c, buffers[0]), OMX_ErrorNone);
  EXPECT_TRUE(rec.wait_done(true, 1));
}

// A move to Invalid ends a Loaded-to-Idle that waits for buffers nobody will give.
TEST(OmxStateMachine, InvalidBreaksAWaitForBuffers) {
  OmxEventRecorder rec;
  OmxTestComponent c(g_omx_test_components, "OMX.test.sink", &rec);
  ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, I, nullptr), OMX_ErrorNone);
  ASSERT_EQ(c->SendCommand(c, OMX_CommandStateSet, X, nullptr), OMX_ErrorNone);
  EXPECT_TRUE(rec.wait_error(c, OMX_ErrorPortUnpopulated));
  EXPECT_TRUE(rec.wait_error(c, INV));
  EXPECT_EQ(omx_test_get_state(c), X);
}

}  // namespace
