// Test fixtures: event recorder, test components and their table, client-buffer helpers.
#include "omx_test_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "omx/omx_base_filter.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_base_sink.h"
#include "omx/omx_base_source.h"
#include "sys/soc_mem.h"

// ---- Event recorder ----

OmxEventRecorder::OmxEventRecorder() {
  // The callbacks are static functions, so the table carries no recorder. The recorder's address
  // travels separately as the application pointer, and each callback casts it back.
  callbacks_.EventHandler = event_handler;
  callbacks_.EmptyBufferDone = empty_done;
  callbacks_.FillBufferDone = fill_done;
}

OMX_ERRORTYPE OmxEventRecorder::event_handler(OMX_HANDLETYPE c, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 d1,
                                              OMX_U32 d2, OMX_PTR data) {
  auto* self = static_cast<OmxEventRecorder*>(app);
  omx_test_event e{c, event, d1, d2, data};
  // The hook runs before the lock is taken, so it may call the recorder's own locking methods. It
  // also runs before the event is stored: whoever sees the event in the list knows the hook has
  // returned.
  if (self->onEvent) self->onEvent(e);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->events_.push_back(e);
  self->cond_.notify_all();
  return OMX_ErrorNone;
}

// Takes a snapshot of the header and its bytes at the moment of the callback, because the header
// can be refilled or freed afterwards while the test still inspects the record.
void OmxEventRecorder::record_done(OMX_HANDLETYPE c, OMX_BUFFERHEADERTYPE* h, bool input) {
  omx_test_done d{c, h, {}, h->nFlags, h->nEOSErrorCode, h->nTimeStamp};
  // The payload starts at nOffset, not at the buffer's start: offset 16 with length 100 copies
  // bytes 16 to 115. An empty or missing buffer gives an empty vector.
  if (h->pBuffer != nullptr && h->nFilledLen > 0)
    d.bytes.assign(h->pBuffer + h->nOffset, h->pBuffer + h->nOffset + h->nFilledLen);
  // The bytes are copied before locking, so waiting threads are held up only for the push.
  std::lock_guard<std::mutex> lock(mutex_);
  (input ? emptied_ : filled_).push_back(std::move(d));
  cond_.notify_all();
}

OMX_ERRORTYPE OmxEventRecorder::empty_done(OMX_HANDLETYPE c, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
  static_cast<OmxEventRecorder*>(app)->record_done(c, h, true);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE OmxEventRecorder::fill_done(OMX_HANDLETYPE c, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
  static_cast<OmxEventRecorder*>(app)->record_done(c, h, false);
  return OMX_ErrorNone;
}

// The component and event must match exactly; only the two data values accept kOmxAny as a
// wildcard.
static bool matches(const omx_test_event& e, OMX_HANDLETYPE c, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32 d2) {
  return e.component == c && e.event == event && (d1 == kOmxAny || e.data1 == d1) && (d2 == kOmxAny || e.data2 == d2);
}

// The predicate runs with mutex_ held, so it must read the lists directly and not call events(),
// count() or another locking method. It is tested before the first wait, so something recorded
// earlier is not missed. Returns false if it still fails at the timeout.
template <typename P>
bool OmxEventRecorder::wait_until(int timeoutMs, P pred) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

// Searches the recorded history from index since, not just new arrivals. With since at 3, events 0
// to 2 are ignored, which is how a caller skips an older event of the same kind.
bool OmxEventRecorder::wait_for(OMX_HANDLETYPE c, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32 d2, int timeoutMs,
                                size_t since) {
  return wait_until(timeoutMs, [&] {
    // A clear() after the mark can leave the list shorter than since; the size check keeps the
    // start iterator in range.
    return since <= events_.size() && std::any_of(events_.begin() + static_cast<long>(since), events_.end(),
                                                  [&](const omx_test_event& e) { return matches(e, c, event, d1, d2); });
  });
}

size_t OmxEventRecorder::mark() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_.size();
}

size_t OmxEventRecorder::count(OMX_HANDLETYPE c, OMX_EVENTTYPE event, OMX_U32 d1, OMX_U32 d2) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count_if(events_.begin(), events_.end(),
                                           [&](const omx_test_event& e) { return matches(e, c, event, d1, d2); }));
}

// Returns a copy, so the caller can loop over it while component threads keep adding events.
std::vector<omx_test_event> OmxEventRecorder::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

// n is the total since the last clear(), not a number of further buffers: after 3 are done,
// waiting for 2 more means passing 5.
bool OmxEventRecorder::wait_done(bool input, size_t n, int timeoutMs) {
  return wait_until(timeoutMs, [&] { return (input ? emptied_ : filled_).size() >= n; });
}

std::vector<omx_test_done> OmxEventRecorder::done(bool input) {
  std::lock_guard<std::mutex> lock(mutex_);
  return input ? emptied_ : filled_;
}

// Marks taken before this no longer fit, since indexes start again at 0.
void OmxEventRecorder::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
  emptied_.clear();
  filled_.clear();
}

// ---- Test components ----

// Each test component's record: its base's, then the test state (a C++ object of its own).
template <typename Base>
struct omx_test_Private : Base {
  // Held by pointer because the record comes from zeroed C memory and no constructor runs on it.
  omx_test_state* test;
  // Kept so that test_destructor can hand over to the base once the test's own parts are gone.
  OMX_ERRORTYPE (*baseDestructor)(OMX_COMPONENTTYPE*);
};

omx_test_state* omx_test_state_of(OMX_HANDLETYPE component) {
  // The three bases have the same layout, so test sits at the same place in each.
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  return static_cast<omx_test_Private<omx_base_sink_Private>*>(c->pComponentPrivate)->test;
}

// A field that makes just one base larger stops the build here, instead of letting the cast above
// read the wrong place.
static_assert(sizeof(omx_base_filter_Private) == sizeof(omx_base_sink_Private) &&
              sizeof(omx_base_sink_Private) == sizeof(omx_base_source_Private));

// Replaces the script and rewinds it under the lock source_fill takes, so a running source never
// pairs the new blocks with the old position.
void omx_test_set_script(OMX_HANDLETYPE component, int port, std::vector<omx_test_block> blocks) {
  omx_test_state* t = omx_test_state_of(component);
  std::lock_guard<std::mutex> lock(t->mutex);
  t->script[port] = std::move(blocks);
  t->next[port] = 0;
}

std::vector<omx_test_block> omx_test_numbered_blocks(size_t count, size_t size) {
  std::vector<omx_test_block> blocks(count);
  for (size_t i = 0; i < count; i++) {
    // At least 4 bytes, to hold the sequence number written over the front. The filler is the
    // index cut to a byte: block 300 is filled with 44, while its first four bytes still hold 300,
    // and its time stamp is 300000.
    blocks[i].bytes.assign(std::max<size_t>(size, 4), static_cast<uint8_t>(i));
    uint32_t seq = static_cast<uint32_t>(i);
    memcpy(blocks[i].bytes.data(), &seq, sizeof(seq));
    blocks[i].timeStamp = static_cast<OMX_TICKS>(i) * 1000;
  }
  return blocks;
}

static void source_fill(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* h) {
  omx_test_state* t = omx_test_state_of(c);
  // Counted even when the script has run out and the header is left untouched.
  t->calls++;
  // Any output port index other than 1 reads script 0.
  int port = h->nOutputPortIndex == 1 ? 1 : 0;
  std::lock_guard<std::mutex> lock(t->mutex);
  t->headers.insert(h);
  // An empty script still ends at the next line when repeating, since 0 is not below its size of
  // 0.
  if (t->repeat && t->next[port] >= t->script[port].size()) t->next[port] = 0;
  if (t->next[port] >= t->script[port].size()) return;
  const omx_test_block& b = t->script[port][t->next[port]++];
  // A block larger than the buffer is cut and its tail is not sent later, as the position has
  // already moved on: 5000 bytes into a 4096-byte buffer deliver 4096.
  size_t n = std::min<size_t>(b.bytes.size(), h->nAllocLen);
  // A block may carry only flags or an error code; it then has no bytes to copy.
  if (n > 0) memcpy(h->pBuffer, b.bytes.data(), n);
  h->nOffset = 0;
  h->nFilledLen = static_cast<OMX_U32>(n);
  h->nFlags = b.flags;
  h->nTimeStamp = b.timeStamp;
  h->nEOSErrorCode = b.eosError;
}

// Moves as many bytes as fit and records the progress in both headers, so an input can be used up
// over several calls. Flags and time stamps are not touched here.
static void filter_copy(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* in, OMX_BUFFERHEADERTYPE* out) {
  omx_test_state* t = omx_test_state_of(c);
  t->calls++;
  // Output is appended after what is already there. The subtraction is unsigned and relies on
  // offset plus filled length staying within nAllocLen.
  size_t room = out->nAllocLen - out->nOffset - out->nFilledLen;
  size_t n = std::min<size_t>(in->nFilledLen, room);
  // A chunk limit forces partial use: 3000 input bytes with a chunk of 1000 and enough room take
  // three calls, leaving 2000, 1000 and 0.
  if (t->chunk != 0) n = std::min<size_t>(n, t->chunk);
  memcpy(out->pBuffer + out->nOffset + out->nFilledLen, in->pBuffer + in->nOffset, n);
  out->nFilledLen += static_cast<OMX_U32>(n);
  in->nOffset += static_cast<OMX_U32>(n);
  in->nFilledLen -= static_cast<OMX_U32>(n);
  // The offset goes back to 0 only when the input is used up; before that it marks where the next
  // call continues.
  if (in->nFilledLen == 0) in->nOffset = 0;
}

static void sink_record(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* h) {
  omx_test_state* t = omx_test_state_of(c);
  // Sleeps before locking, so a test can still read or change the state while the sink is being
  // slow.
  if (t->delayUs != 0) usleep(t->delayUs);
  {
    std::lock_guard<std::mutex> lock(t->mutex);
    t->headers.insert(h);
    // The bytes are copied because the header is emptied below and its buffer can be filled again.
    t->received.push_back({h, std::vector<uint8_t>(h->pBuffer + h->nOffset, h->pBuffer + h->nOffset + h->nFilledLen),
                           h->nFlags, h->nTimeStamp});
  }
  // Raised after the entry is stored, so the count does not run ahead of the received list.
  t->calls++;
  h->nFilledLen = 0;
  h->nOffset = 0;
}

// UseBuffer that refuses as often as the test asked, as a peer not yet moving to Idle would.
static OMX_ERRORTYPE refusing_use_buffer(OMX_HANDLETYPE c, OMX_BUFFERHEADERTYPE** h, OMX_U32 port, OMX_PTR app,
                                         OMX_U32 size, OMX_U8* data) {
  omx_test_state* t = omx_test_state_of(c);
  // With refuseUse at 2, the first two calls fail and the third reaches the base. AllocateBuffer
  // is not affected.
  if (t->refusals < t->refuseUse) {
    t->refusals++;
    return OMX_ErrorIncorrectStateTransition;
  }
  return omx_base_component_UseBuffer(c, h, port, app, size, data);
}

// Tears down in dependency order: the ports, their array, the test state, then the base. It also
// serves a component whose construction stopped halfway.
template <typename Base>
static OMX_ERRORTYPE test_destructor(OMX_COMPONENTTYPE* c) {
  auto* priv = static_cast<omx_test_Private<Base>*>(c->pComponentPrivate);
  OMX_U32 ports = omx_base_component_port_count(priv);
  // The array may never have been allocated, and a port constructor that failed can leave null
  // slots from the zeroed array.
  for (OMX_U32 i = 0; priv->ports != nullptr && i < ports; i++)
    if (priv->ports[i] != nullptr) priv->ports[i]->Destructor(priv->ports[i]);
  SOC_free(priv->ports);
  // Cleared so that the base destructor does not find the freed array.
  priv->ports = nullptr;
  delete priv->test;
  priv->test = nullptr;
  // Must come last, as nothing in the record may be relied on once the base has torn it down.
  return priv->baseDestructor(c);
}

using port_ctor = OMX_ERRORTYPE (*)(OMX_COMPONENTTYPE*, base_port_Record**, OMX_U32, OMX_BOOL);

// Describes one port to build. Its number is not stored here: it is the spec's position in the
// list given to test_construct.
struct port_spec {
  int domain;
  port_ctor ctor;
  OMX_BOOL input;
};

// Builds a test component the way every component does: its whole record first, then the
// base constructor, the ports, the callback and the destructor.
template <typename Base>
static OMX_ERRORTYPE test_construct(OMX_COMPONENTTYPE* c, const char* name,
                                    OMX_ERRORTYPE (*baseCtor)(OMX_COMPONENTTYPE*, const char*),
                                    OMX_ERRORTYPE (*baseDtor)(OMX_COMPONENTTYPE*), std::initializer_list<port_spec> ports,
                                    decltype(Base::BufferMgmtCallback) callback) {
  // Allocated at the full derived size and attached before the base constructor runs, which knows
  // only the base part. The zeroed fields let the destructor tell what was never built.
  auto* priv = static_cast<omx_test_Private<Base>*>(SOC_calloc(1, sizeof(omx_test_Private<Base>)));
  if (priv == nullptr) return OMX_ErrorInsufficientResources;
  c->pComponentPrivate = priv;
  priv->baseDestructor = baseDtor;
  OMX_ERRORTYPE err = baseCtor(c, name);
  // Set before the error check, so even a failed base constructor is cleaned up through
  // test_destructor.
  priv->Destructor = test_destructor<Base>;
  if (err != OMX_ErrorNone) return err;
  priv->test = new omx_test_state;
  OMX_U32 index = 0;
  for (const port_spec& p : ports) {
    OMX_PORT_PARAM_TYPE& domain = priv->portTypes[p.domain];
    // Only the first port of a domain sets the start number, so ports of one domain must be
    // adjacent in the list. Two audio ports and a clock port give audio start 0 with count 2, and
    // the other domain start 2 with count 1.
    if (domain.nPorts == 0) domain.nStartPortNumber = index;
    domain.nPorts++;
    index++;
  }
  priv->ports = static_cast<base_port_Record**>(SOC_calloc(index, sizeof(base_port_Record*)));
  if (priv->ports == nullptr) {
    // Without an array there are no ports, so the counts are taken back to agree with it.
    for (OMX_PORT_PARAM_TYPE& domain : priv->portTypes) domain.nPorts = 0;
    return OMX_ErrorInsufficientResources;
  }
  index = 0;
  for (const port_spec& p : ports) {
    err = p.ctor(c, &priv->ports[index], index, p.input);
    // Ports built so far stay in the array for the destructor to release.
    if (err != OMX_ErrorNone) return err;
    // The clock port keeps the buffer size its constructor gave it.
    if (p.domain != OMX_PORTDOMAIN_OTHER) priv->ports[index]->portDef.nBufferSize = 4096;
    index++;
  }
  priv->BufferMgmtCallback = callback;
  c->UseBuffer = refusing_use_buffer;
  return OMX_ErrorNone;
}

constexpr port_spec kAudioIn{OMX_PORTDOMAIN_AUDIO, base_audio_port_Constructor, OMX_TRUE};
constexpr port_spec kAudioOut{OMX_PORTDOMAIN_AUDIO, base_audio_port_Constructor, OMX_FALSE};
constexpr port_spec kVideoIn{OMX_PORTDOMAIN_VIDEO, base_video_port_Constructor, OMX_TRUE};
constexpr port_spec kVideoOut{OMX_PORTDOMAIN_VIDEO, base_video_port_Constructor, OMX_FALSE};
constexpr port_spec kClockOut{OMX_PORTDOMAIN_OTHER, base_clock_port_Constructor, OMX_FALSE};

static OMX_ERRORTYPE test_source_init(OMX_COMPONENTTYPE* c) {
  return test_construct<omx_base_source_Private>(c, "OMX.test.source", omx_base_source_Constructor,
                                                 omx_base_source_Destructor, {kAudioOut}, source_fill);
}

static OMX_ERRORTYPE test_source_video_init(OMX_COMPONENTTYPE* c) {
  return test_construct<omx_base_source_Private>(c, "OMX.test.source.video", omx_base_source_Constructor,
                                                 omx_base_source_Destructor, {kVideoOut}, source_fill);
}

static OMX_ERRORTYPE test_source2_init(OMX_COMPONENTTYPE* c) {
  OMX_ERRORTYPE err = test_construct<omx_base_source_Private>(c, "OMX.test.source2", omx_base_source_Constructor,
                                                              omx_base_source_Destructor,
                                                              {kAudioOut, kAudioOut, kClockOut}, source_fill);
  // Installed only after success, because a failed construction may have left no private record to
  // write to.
  if (err == OMX_ErrorNone) omx_base_private(c)->BufferMgmtFunction = omx_base_source_twoport_BufferMgmtFunction;
  return err;
}

static OMX_ERRORTYPE test_filter_init(OMX_COMPONENTTYPE* c) {
  return test_construct<omx_base_filter_Private>(c, "OMX.test.filter", omx_base_filter_Constructor,
                                                 omx_base_filter_Destructor, {kAudioIn, kAudioOut}, filter_copy);
}

static OMX_ERRORTYPE test_sink_init(OMX_COMPONENTTYPE* c) {
  return test_construct<omx_base_sink_Private>(c, "OMX.test.sink", omx_base_sink_Constructor,
                                               omx_base_sink_Destructor, {kAudioIn}, sink_record);
}

static OMX_ERRORTYPE test_sink_video_init(OMX_COMPONENTTYPE* c) {
  return test_construct<omx_base_sink_Private>(c, "OMX.test.sink.video", omx_base_sink_Constructor,
                                               omx_base_sink_Destructor, {kVideoIn}, sink_record);
}

static OMX_ERRORTYPE test_sink2_init(OMX_COMPONENTTYPE* c) {
  OMX_ERRORTYPE err = test_construct<omx_base_sink_Private>(c, "OMX.test.sink2", omx_base_sink_Constructor,
                                                            omx_base_sink_Destructor, {kAudioIn, kAudioIn}, sink_record);
  if (err == OMX_ErrorNone) omx_base_private(c)->BufferMgmtFunction = omx_base_sink_twoport_BufferMgmtFunction;
  return err;
}

// The entry with index -1 and no init function ends the table. Each name repeats the one its init
// function passes to the constructor.
const ComponentListEntry g_omx_test_components[] = {
    {0, "OMX.test.source", test_source_init},
    {1, "OMX.test.source2", test_source2_init},
    {2, "OMX.test.filter", test_filter_init},
    {3, "OMX.test.sink", test_sink_init},
    {4, "OMX.test.source.video", test_source_video_init},
    {5, "OMX.test.sink.video", test_sink_video_init},
    {6, "OMX.test.sink2", test_sink2_init},
    {-1, "", nullptr},
};

// ---- Holder and helpers ----

OmxTestComponent::OmxTestComponent(const ComponentListEntry* list, const char* name, OmxEventRecorder* recorder) {
  const ComponentListEntry* entry = omx_component_list_find(list, name);
  // An unknown name leaves the holder without a component, which reset() accepts.
  if (entry == nullptr) return;
  c_ = static_cast<OMX_COMPONENTTYPE*>(calloc(1, sizeof(OMX_COMPONENTTYPE)));
  // The component is kept even when init fails, so the test can read the result and reset() can
  // release what was built. Callbacks are set only on success.
  result_ = entry->init(c_);
  if (result_ == OMX_ErrorNone && recorder != nullptr) c_->SetCallbacks(c_, recorder->callbacks(), recorder);
}

void OmxTestComponent::reset() {
  if (c_ == nullptr) return;
  // The pointer is still null if init gave up before the base constructor ran, for instance when
  // the record could not be allocated; the base function is then called directly.
  if (c_->ComponentDeInit != nullptr)
    c_->ComponentDeInit(c_);
  else
    omx_base_component_ComponentDeInit(c_);
  // The struct came from calloc in the constructor, so it is freed here, after its contents were
  // torn down. Clearing the pointer makes a second reset do nothing.
  free(c_);
  c_ = nullptr;
}

OMX_STATETYPE omx_test_get_state(OMX_HANDLETYPE component) {
  // If the query fails, the caller gets a value that equals no real state.
  OMX_STATETYPE state = OMX_StateMax;
  static_cast<OMX_COMPONENTTYPE*>(component)->GetState(component, &state);
  return state;
}

bool omx_test_set_state(OmxEventRecorder& rec, OMX_HANDLETYPE component, OMX_STATETYPE state) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  // Marked before sending, since the event may arrive before SendCommand returns. On a second move
  // to Idle, the first Idle event lies before the mark and is not taken for the new one.
  size_t since = rec.mark();
  return c->SendCommand(c, OMX_CommandStateSet, state, nullptr) == OMX_ErrorNone &&
         rec.wait_state(c, state, kOmxWaitMs, since);
}

// The query's result is not reported. If it fails and writes nothing, the buffer count is 0 and
// omx_test_allocate returns no headers.
OMX_PARAM_PORTDEFINITIONTYPE omx_test_port_definition(OMX_HANDLETYPE component, OMX_U32 port) {
  OMX_PARAM_PORTDEFINITIONTYPE def{};
  setHeader(&def, sizeof(def));
  def.nPortIndex = port;
  static_cast<OMX_COMPONENTTYPE*>(component)->GetParameter(component, OMX_IndexParamPortDefinition, &def);
  return def;
}

std::vector<OMX_BUFFERHEADERTYPE*> omx_test_allocate(OMX_HANDLETYPE component, OMX_U32 port) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  OMX_PARAM_PORTDEFINITIONTYPE def = omx_test_port_definition(component, port);
  std::vector<OMX_BUFFERHEADERTYPE*> headers;
  for (OMX_U32 i = 0; i < def.nBufferCountActual; i++) {
    OMX_BUFFERHEADERTYPE* h = nullptr;
    // Stops at the first refusal and returns what it got, so a caller that needs them all must
    // compare the size.
    if (c->AllocateBuffer(c, &h, port, nullptr, def.nBufferSize) != OMX_ErrorNone) break;
    headers.push_back(h);
  }
  return headers;
}

bool omx_test_filter_start(OmxEventRecorder& rec, OMX_HANDLETYPE component, std::vector<OMX_BUFFERHEADERTYPE*>& in,
                           std::vector<OMX_BUFFERHEADERTYPE*>& out) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  // Sent without waiting: Idle is reached only after both ports have their buffers, so waiting
  // here would time out.
  bool sent = c->SendCommand(c, OMX_CommandStateSet, OMX_StateIdle, nullptr) == OMX_ErrorNone;
  in = omx_test_allocate(c, 0);
  out = omx_test_allocate(c, 1);
  bool idle = rec.wait_state(c, OMX_StateIdle);
  bool executing = omx_test_set_state(rec, c, OMX_StateExecuting);
  // Gives the filter its output buffers at once; the inputs stay with the test, which decides when
  // to send them. A failed step does not stop the later ones and shows up in the result.
  for (OMX_BUFFERHEADERTYPE* h : out) c->FillThisBuffer(c, h);
  return sent && idle && executing;
}

void omx_test_filter_stop(OmxEventRecorder& rec, OMX_HANDLETYPE component, std::vector<OMX_BUFFERHEADERTYPE*>& in,
                          std::vector<OMX_BUFFERHEADERTYPE*>& out) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  omx_test_set_state(rec, c, OMX_StateIdle);
  // Again sent without waiting, because Loaded is reached only once the buffers below are
  // released.
  c->SendCommand(c, OMX_CommandStateSet, OMX_StateLoaded, nullptr);
  omx_test_free(c, 0, in);
  omx_test_free(c, 1, out);
  rec.wait_state(c, OMX_StateLoaded);
}

void omx_test_free(OMX_HANDLETYPE component, OMX_U32 port, std::vector<OMX_BUFFERHEADERTYPE*>& headers) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  for (OMX_BUFFERHEADERTYPE* h : headers) c->FreeBuffer(c, port, h);
  // Emptied so that the freed headers cannot be used or freed again through this vector.
  headers.clear();
}
