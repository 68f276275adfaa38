// Test fixtures for components built on the framework: an event recorder with time-outs, a
// scripted source, a copying filter, a recording sink, and a component table naming them.
// Every wait takes a time-out, so no test can hang.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "omx/omx_core.h"

constexpr OMX_U32 kOmxAny = 0xFFFFFFFE;  // wildcard for an event's data words
constexpr int kOmxWaitMs = 5000;

struct omx_test_event {
  OMX_HANDLETYPE component;
  OMX_EVENTTYPE event;
  OMX_U32 data1;
  OMX_U32 data2;
  OMX_PTR data;
};

// A buffer as it came back to the client (copied at the callback).
struct omx_test_done {
  OMX_HANDLETYPE component;
  OMX_BUFFERHEADERTYPE* header;
  std::vector<uint8_t> bytes;
  OMX_U32 flags;
  OMX_U32 eosError;
  OMX_TICKS timeStamp;
};

// Records every event and buffer-done callback of the components it is given to.
class OmxEventRecorder {
 public:
  OmxEventRecorder();
  OMX_CALLBACKTYPE* callbacks() { return &callbacks_; }

  // True once an event matching the pattern has been recorded (kOmxAny matches any data),
  // looking at the events from number since on (see mark()).
  bool wait_for(OMX_HANDLETYPE c, OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2, int timeoutMs = kOmxWaitMs,
                size_t since = 0);
  bool wait_state(OMX_HANDLETYPE c, OMX_STATETYPE state, int timeoutMs = kOmxWaitMs, size_t since = 0) {
    return wait_for(c, OMX_EventCmdComplete, OMX_CommandStateSet, state, timeoutMs, since);
  }
  // Number of events so far: waits from here on ignore what came before.
  size_t mark();
  bool wait_error(OMX_HANDLETYPE c, OMX_ERRORTYPE error, int timeoutMs = kOmxWaitMs) {
    return wait_for(c, OMX_EventError, error, kOmxAny, timeoutMs);
  }
  size_t count(OMX_HANDLETYPE c, OMX_EVENTTYPE event, OMX_U32 data1 = kOmxAny, OMX_U32 data2 = kOmxAny);
  std::vector<omx_test_event> events();
  // Waits until at least n buffers came back through EmptyBufferDone (input) or FillBufferDone.
  bool wait_done(bool input, size_t n, int timeoutMs = kOmxWaitMs);
  std::vector<omx_test_done> done(bool input);
  void clear();
  // Runs on the component's thread for every event, before it is recorded.
  std::function<void(const omx_test_event&)> onEvent;

 private:
  static OMX_ERRORTYPE event_handler(OMX_HANDLETYPE, OMX_PTR, OMX_EVENTTYPE, OMX_U32, OMX_U32, OMX_PTR);
  static OMX_ERRORTYPE empty_done(OMX_HANDLETYPE, OMX_PTR, OMX_BUFFERHEADERTYPE*);
  static OMX_ERRORTYPE fill_done(OMX_HANDLETYPE, OMX_PTR, OMX_BUFFERHEADERTYPE*);
  void record_done(OMX_HANDLETYPE c, OMX_BUFFERHEADERTYPE* h, bool input);
  template <typename P>
  bool wait_until(int timeoutMs, P pred);

  OMX_CALLBACKTYPE callbacks_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<omx_test_event> events_;
  std::vector<omx_test_done> emptied_;
  std::vector<omx_test_done> filled_;
};

// One buffer the test source produces.
struct omx_test_block {
  std::vector<uint8_t> bytes;
  OMX_U32 flags = 0;
  OMX_TICKS timeStamp = 0;
  OMX_U32 eosError = 0;
};

// What the test sink's callback saw.
struct omx_test_received {
  OMX_BUFFERHEADERTYPE* header;
  std::vector<uint8_t> bytes;
  OMX_U32 flags;
  OMX_TICKS timeStamp;
};

// Knobs and records of a test component, reached with omx_test_state_of.
struct omx_test_state {
  std::mutex mutex;
  std::vector<omx_test_block> script[2];  // per output port of a source
  size_t next[2] = {0, 0};
  std::vector<omx_test_received> received;  // sink
  std::set<OMX_BUFFERHEADERTYPE*> headers;  // every header the callback saw
  std::atomic<uint32_t> calls{0};           // callbacks so far
  std::atomic<uint32_t> delayUs{0};         // sink: time spent per buffer
  std::atomic<uint32_t> chunk{0};           // filter: most bytes moved per call (0: all that fit)
  std::atomic<bool> repeat{false};          // source: start the script over at its end
  std::atomic<int> refuseUse{0};            // UseBuffer answers OMX_ErrorIncorrectStateTransition this often
  std::atomic<int> refusals{0};
};

// "OMX.test.source" (one audio output), "OMX.test.source2" (audio outputs 0 and 1, clock
// output 2, two-port loop), "OMX.test.filter" (audio in 0, out 1), "OMX.test.sink" (audio in 0),
// and the video variants "OMX.test.source.video", "OMX.test.sink.video".
extern const ComponentListEntry g_omx_test_components[];

omx_test_state* omx_test_state_of(OMX_HANDLETYPE component);
void omx_test_set_script(OMX_HANDLETYPE component, int port, std::vector<omx_test_block> blocks);
// Blocks of size bytes whose first four bytes hold their sequence number.
std::vector<omx_test_block> omx_test_numbered_blocks(size_t count, size_t size);

// A component created from a table, destroyed (ComponentDeInit, free) with the holder.
class OmxTestComponent {
 public:
  OmxTestComponent() = default;
  OmxTestComponent(const ComponentListEntry* list, const char* name, OmxEventRecorder* recorder);
  ~OmxTestComponent() { reset(); }
  OmxTestComponent(const OmxTestComponent&) = delete;
  OmxTestComponent& operator=(const OmxTestComponent&) = delete;
  OMX_COMPONENTTYPE* get() const { return c_; }
  OMX_COMPONENTTYPE* operator->() const { return c_; }
  operator OMX_HANDLETYPE() const { return c_; }
  OMX_ERRORTYPE init_result() const { return result_; }
  void reset();

 private:
  OMX_COMPONENTTYPE* c_ = nullptr;
  OMX_ERRORTYPE result_ = OMX_ErrorComponentNotFound;
};

OMX_STATETYPE omx_test_get_state(OMX_HANDLETYPE component);
// Sends a state command and waits for its completion.
bool omx_test_set_state(OmxEventRecorder& rec, OMX_HANDLETYPE component, OMX_STATETYPE state);
// Client buffers of an untunnelled port: allocates the port's nBufferCountActual buffers.
std::vector<OMX_BUFFERHEADERTYPE*> omx_test_allocate(OMX_HANDLETYPE component, OMX_U32 port);
void omx_test_free(OMX_HANDLETYPE component, OMX_U32 port, std::vector<OMX_BUFFERHEADERTYPE*>& headers);
OMX_PARAM_PORTDEFINITIONTYPE omx_test_port_definition(OMX_HANDLETYPE component, OMX_U32 port);
// An untunnelled filter (input port 0, output port 1) to Executing with client buffers on both
// ports, every output buffer handed to it; false when a state change fails.
bool omx_test_filter_start(OmxEventRecorder& rec, OMX_HANDLETYPE component, std::vector<OMX_BUFFERHEADERTYPE*>& in,
                           std::vector<OMX_BUFFERHEADERTYPE*>& out);
// The filter back to Idle and Loaded, its buffers freed.
void omx_test_filter_stop(OmxEventRecorder& rec, OMX_HANDLETYPE component, std::vector<OMX_BUFFERHEADERTYPE*>& in,
                          std::vector<OMX_BUFFERHEADERTYPE*>& out);
