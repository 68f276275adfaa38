// The client side over real test components: creation results by table and init function, the
// two state fan-outs (orders, refusals, reported errors, a component that never completes) and
// the tunnel table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "omx/omx_base_port.h"
#include "omx/omx_client.h"
#include "omx_test_fixtures.h"
#include "sys/soc_mem.h"

namespace {

constexpr OMX_STATETYPE L = OMX_StateLoaded, W = OMX_StateWaitForResources, E = OMX_StateExecuting;

// ---- Creation ----

// A component record that only counts its life and its callbacks.
std::atomic<int> g_live{0}, g_callbacks{0};
OMX_ERRORTYPE stub_callbacks(OMX_HANDLETYPE, OMX_CALLBACKTYPE*, OMX_PTR) {
  ++g_callbacks;
  return OMX_ErrorNone;
}
OMX_ERRORTYPE stub_deinit(OMX_HANDLETYPE) {
  --g_live;
  return OMX_ErrorNone;
}
template <OMX_ERRORTYPE result>
OMX_ERRORTYPE stub_init(OMX_COMPONENTTYPE* c) {
  c->SetCallbacks = stub_callbacks;
  c->ComponentDeInit = stub_deinit;
  ++g_live;
  return result;
}

const ComponentListEntry conStubs[] = {
    {0, "OMX.stub.long.name", stub_init<OMX_ErrorUndefined>},
    {1, "OMX.stub", stub_init<OMX_ErrorNone>},
    {2, "OMX.stub.short", stub_init<OMX_ErrorInsufficientResources>},
    {3, "OMX.stub.refusing", stub_init<OMX_ErrorHardware>},
    {-1, "", nullptr},
};

TEST(OmxClientCreate, ResultsByTableAndInit) {
  struct {
    const char* name;
    bool failAllocation;
    OMX_ERRORTYPE result;
    bool handleKept, callbacksSet;
  } const cases[] = {
      {"OMX.stub", false, OMX_ErrorNone, true, true},  // the whole name, not the longer one before it
      {"OMX.stub.short", false, OMX_ErrorInsufficientResources, true, false},
      {"OMX.stub.refusing", false, OMX_ErrorComponentNotFound, false, false},
      {"OMX.stub.long", false, OMX_ErrorComponentNotFound, false, false},  // a prefix names nothing
      {"OMX.stub.long.name.x", false, OMX_ErrorComponentNotFound, false, false},
      {"OMX.stub", true, OMX_ErrorInsufficientResources, false, false},
      {"OMX.none", true, OMX_ErrorInsufficientResources, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << (c.failAllocation ? " without memory" : ""));
    g_callbacks = 0;
    OMX_HANDLETYPE h = nullptr;
    OMX_CALLBACKTYPE none{};
    if (c.failAllocation) SOC_mem_fail_nth(1);
    EXPECT_EQ(omx_client_gethandle(conStubs, c.name, &h, nullptr, &none), c.result);
    SOC_mem_fail_nth(0);
    EXPECT_EQ(h != nullptr, c.handleKept);
    EXPECT_EQ(g_callbacks.load(), c.callbacksSet ? 1 : 0);
    EXPECT_EQ(g_live.load(), c.handleKept ? 1 : 0);  // a refused component was de-initialised
    if (h) omx_client_freehandle(h);
    EXPECT_EQ(g_live.load(), 0);
  }
}

// ---- Graphs of test components ----

// A client graph whose components report to a recorder; the recorder's hook runs the client's
// common event part first, as an engine's handler does.
class OmxClientGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(omx_client_graph_init(&g_, OMX_CLIENT_SLOTS, 1));
    rec_.onEvent = [this](const omx_test_event& e) {
      for (int slot = 0; slot < g_.slots; ++slot) {
        if (g_.handle[slot] != e.component) continue;
        if (e.event == OMX_EventError || (e.event == OMX_EventCmdComplete && e.data1 == OMX_CommandStateSet)) {
          std::lock_guard<std::mutex> lock(answers_mutex_);
          answers_.push_back(slot);
        }
        omx_client_event(&g_, slot, e.event, e.data1);
      }
    };
  }
  void TearDown() override {
    constexpr int all[] = {0, 1, 2, 3, 4, 5, 6, 7};
    omx_client_free(&g_, all);
    omx_client_graph_deinit(&g_);
  }
  void create(int slot, const char* name) {
    ASSERT_EQ(omx_client_gethandle(g_omx_test_components, name, &g_.handle[slot], &rec_, rec_.callbacks()),
              OMX_ErrorNone);
  }
  // The slots whose components reported a state command's outcome since the mark, in the order
  // they did: noted in the hook before it posts the waiter (the recorder stores the event only
  // after the hook, so its order can differ from the answers').
  size_t answers_mark() {
    std::lock_guard<std::mutex> lock(answers_mutex_);
    return answers_.size();
  }
  std::vector<int> answered(size_t since, size_t expected) {
    std::vector<int> slots = answers(since);
    for (int i = 0; i < 1000 && slots.size() < expected; ++i) {
      usleep(2000);
      slots = answers(since);
    }
    return slots;
  }
  std::vector<int> answers(size_t since) {
    std::lock_guard<std::mutex> lock(answers_mutex_);
    return std::vector<int>(answers_.begin() + std::ptrdiff_t(since), answers_.end());
  }
  std::vector<OMX_STATETYPE> states(int n) {
    std::vector<OMX_STATETYPE> v;
    for (int slot = 0; slot < n; ++slot) v.push_back(g_.handle[slot] ? omx_test_get_state(g_.handle[slot]) : L);
    return v;
  }

  omx_client_graph g_{};
  OmxEventRecorder rec_;
  std::mutex answers_mutex_;
  std::vector<int> answers_;
};

// Three lone sinks (slots 0-2) move between Loaded and WaitForResources without buffers and
// refuse Executing from Loaded with an error event; slot 3 is a sink made Invalid, which refuses
// every command at once, and slot 4 is empty.
TEST_F(OmxClientGraph, FanOutsFollowTheOrderAndStopAtTheFirstRefusal) {
  for (int slot : {0, 1, 2, 3}) create(slot, "OMX.test.sink");
  auto* invalid = static_cast<OMX_COMPONENTTYPE*>(g_.handle[3]);
  ASSERT_EQ(invalid->SendCommand(invalid, OMX_CommandStateSet, OMX_StateInvalid, nullptr), OMX_ErrorNone);
  ASSERT_TRUE(rec_.wait_error(invalid, OMX_ErrorInvalidState));

  enum Form { EACH_STOP, EACH, ALL };
  constexpr OMX_ERRORTYPE BAD = OMX_ErrorIncorrectStateTransition, INV = OMX_ErrorInvalidState,
                         SAME = OMX_ErrorSameState;
  struct {
    Form form;
    std::vector<int> order;
    OMX_STATETYPE state;
    OMX_ERRORTYPE result;
    std::vector<int> answered;  // in order of the answers (each form) or as a set (all form)
    std::vector<OMX_STATETYPE> after;  // slots 0-2
  } const cases[] = {
      {EACH_STOP, {2, 0, 1}, W, OMX_ErrorNone, {2, 0, 1}, {W, W, W}},
      {ALL, {1, 2, 0}, L, OMX_ErrorNone, {0, 1, 2}, {L, L, L}},
      // A reported error ends the stopping form at its slot; the other form goes on and
      // answers the last result.
      {EACH_STOP, {1, 0, 2}, E, BAD, {1}, {L, L, L}},
      {EACH, {1, 0, 2}, E, BAD, {1, 0, 2}, {L, L, L}},
      {ALL, {0, 1, 2}, E, BAD, {0, 1, 2}, {L, L, L}},
      // A command refused at once (Invalid slot 3, empty slot 4).
      {EACH_STOP, {0, 3, 1}, W, INV, {0}, {W, L, L}},
      {EACH, {0, 3, 1}, L, SAME, {0, 1}, {L, L, L}},  // the last result: slot 1 was already Loaded
      {EACH_STOP, {2, 4, 0}, W, OMX_ErrorInvalidComponent, {2}, {L, L, W}},
      {ALL, {0, 4, 3, 1}, W, INV, {0, 1}, {W, W, W}},  // the last refusal; the others still changed
      {ALL, {0, 1, 2}, L, OMX_ErrorNone, {0, 1, 2}, {L, L, L}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "form " << c.form << " to " << c.state << " case "
                                    << (&c - cases));
    // A stray post on the refusing slot: the all form must not wait for a command never taken.
    tsem_up(g_.sem[3]);
    size_t since = answers_mark();
    OMX_ERRORTYPE r = c.form == ALL ? omx_client_state_all(&g_, c.order, c.state)
                                    : omx_client_state_each(&g_, c.order, c.state, c.form == EACH_STOP);
    EXPECT_EQ(r, c.result);
    std::vector<int> got = answered(since, c.answered.size());
    if (c.form == ALL) std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.answered);
    EXPECT_EQ(states(3), c.after);
    EXPECT_EQ(g_.sem[3]->count, 1u);
    tsem_reset(g_.sem[3]);
    for (int slot = 0; slot < OMX_CLIENT_SLOTS; ++slot) {
      EXPECT_EQ(g_.in_flight[slot].load(), 0) << slot;
      EXPECT_EQ(g_.cmd_error[slot].load(), 0u) << slot;
    }
  }
}

// A lone sink never reaches Idle without buffers: the wait ends at its bound, nothing stays in
// flight, and the stopping fan-out commands nobody after it.
TEST_F(OmxClientGraph, AComponentThatNeverCompletesTimesOut) {
  create(0, "OMX.test.sink");
  create(1, "OMX.test.sink");
  constexpr int order[] = {0, 1};
  EXPECT_EQ(omx_client_state_each(&g_, order, OMX_StateIdle, true), OMX_ErrorTimeout);
  EXPECT_EQ(g_.in_flight[0].load(), 0);
  EXPECT_EQ(omx_test_get_state(g_.handle[1]), L);
  EXPECT_EQ(rec_.count(g_.handle[1], OMX_EventCmdComplete) + rec_.count(g_.handle[1], OMX_EventError), 0u);
  // The all form takes a bound per slot of its order.
  constexpr unsigned seconds[] = {1, 1};
  constexpr int second[] = {1};
  EXPECT_EQ(omx_client_state_all(&g_, second, OMX_StateIdle, seconds), OMX_ErrorTimeout);
  EXPECT_EQ(g_.in_flight[1].load(), 0);
}

// The tunnels in order, the first refusal returned and the rest left alone.
TEST_F(OmxClientGraph, TunnelTableStopsAtTheFirstRefusal) {
  create(0, "OMX.test.source");
  create(1, "OMX.test.filter");
  create(2, "OMX.test.sink");
  create(3, "OMX.test.sink.video");
  auto port = [this](int slot, int index) { return omx_base_private(g_.handle[slot])->ports[index]; };

  constexpr omx_client_tunnel refused[] = {{0, 0, 1, 0}, {1, 1, 3, 0}, {1, 1, 2, 0}};  // audio to video
  EXPECT_EQ(omx_client_tunnels(&g_, refused), OMX_ErrorPortsNotCompatible);
  EXPECT_EQ(port(1, 0)->hPeer, g_.handle[0]);
  EXPECT_EQ(port(1, 1)->hPeer, nullptr);  // the refused tunnel's output was cancelled
  EXPECT_EQ(port(3, 0)->hPeer, nullptr);
  EXPECT_EQ(port(2, 0)->hPeer, nullptr);  // after the refusal nothing was tried

  constexpr omx_client_tunnel chain[] = {{0, 0, 1, 0}, {1, 1, 2, 0}};
  ASSERT_EQ(omx_client_tunnels(&g_, chain), OMX_ErrorNone);
  EXPECT_EQ(port(2, 0)->hPeer, g_.handle[1]);
  // The tunnelled chain runs through both fan-outs: to Idle and Executing and back to Loaded.
  constexpr int downstream[] = {2, 1, 0};
  EXPECT_EQ(omx_client_state_all(&g_, downstream, OMX_StateIdle), OMX_ErrorNone);
  EXPECT_EQ(omx_client_state_each(&g_, downstream, OMX_StateExecuting, true), OMX_ErrorNone);
  EXPECT_EQ(omx_client_state_each(&g_, downstream, OMX_StateIdle, true), OMX_ErrorNone);
  EXPECT_EQ(omx_client_state_all(&g_, downstream, OMX_StateLoaded), OMX_ErrorNone);
  EXPECT_EQ(states(3), (std::vector<OMX_STATETYPE>{L, L, L}));
}

}  // namespace
