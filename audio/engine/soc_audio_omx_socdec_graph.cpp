// The graph's commands: one component's command with the wait for its own completion, the
// two ways of moving the graph between states, and the teardown of the components.
#include "soc_audio_omx_graph.h"

#include "soc_log.h"

namespace {

// The engine's order: parser, decoder, equaliser, sink.
constexpr int conOrder[] = {SOC_AUDIO_SLOT_PARSER, SOC_AUDIO_SLOT_DECODER, SOC_AUDIO_SLOT_EQ, SOC_AUDIO_SLOT_SINK};
// To Executing each consumer first: a producer that runs before the component it feeds has its
// buffers refused and reads on, so the frames of the refused buffers would be lost.
constexpr int conToExecuting[] = {SOC_AUDIO_SLOT_SINK, SOC_AUDIO_SLOT_EQ, SOC_AUDIO_SLOT_DECODER,
                                  SOC_AUDIO_SLOT_PARSER};

// Executing is the one target commanded sink first. Every other state, Idle and Loaded included,
// is commanded parser first.
std::span<const int> order_of(OMX_STATETYPE state) {
  return state == OMX_StateExecuting ? std::span<const int>(conToExecuting) : conOrder;
}

// Gives a wait that ran out the engine's own code; every other result passes unchanged,
// OMX_ErrorNone included.
OMX_ERRORTYPE timed_out(OMX_ERRORTYPE r) {
  return r == OMX_ErrorTimeout ? OMX_ERRORTYPE(SOC_AUDIO_ERROR_STATE_TIMEOUT) : r;
}

}  // namespace

// The head of the chain, which is the component that is given the file name. Without a parser this
// is the decoder, because a reader graph loads its file-reading component into the decoder slot.
OMX_HANDLETYPE soc_audio_omx_first(const OMX_Audio_Dec_AppPriv* e) {
  return soc_audio_omx_has_parser(e->codec) ? e->parser : e->decoder;
}

OMX_VENDOR_AUDIOINFOTYPE soc_audio_omx_info_record() {
  OMX_VENDOR_AUDIOINFOTYPE a{};
  setHeader(&a, sizeof a);
  return a;
}

// The mark is taken before the command is sent: a component may complete on its own thread before
// SendCommand returns, and a mark taken afterwards could miss that completion. A refused command
// returns at once without a wait, and an ms of 0 selects SOC_AUDIO_WAIT_MS.
OMX_ERRORTYPE soc_audio_omx_port_command(OMX_Audio_Dec_AppPriv* e, int slot, OMX_COMMANDTYPE cmd, OMX_U32 param,
                                         int ms) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(e->handle[slot]);
  if (!c) return OMX_ErrorInvalidComponent;
  soc_audio_done_mark m = soc_audio_done_mark_of(&e->done[slot], cmd, param);
  OMX_ERRORTYPE r = c->SendCommand(c, cmd, param, nullptr);
  if (r != OMX_ErrorNone) return r;
  r = soc_audio_done_wait(&e->done[slot], m, ms ? ms : SOC_AUDIO_WAIT_MS);
  if (r == OMX_ErrorTimeout) soc_log_error("%s component %d did not complete command %u (%u)\n", __func__, slot,
                                           unsigned(cmd), unsigned(param));
  return r;
}

// Each component completes, or times out, before the next one is commanded. A failure does not end
// the loop, so the rest still get the command; the caller sees the last failure, not the first.
OMX_ERRORTYPE soc_audio_omx_state_each(OMX_Audio_Dec_AppPriv* e, OMX_STATETYPE state) {
  OMX_ERRORTYPE last = OMX_ErrorNone;
  for (int slot : order_of(state)) {
    if (slot == SOC_AUDIO_SLOT_PARSER && !soc_audio_omx_has_parser(e->codec)) continue;
    if (OMX_ERRORTYPE r = soc_audio_omx_port_command(e, slot, OMX_CommandStateSet, state)) last = timed_out(r);
  }
  return last;
}

// Sends to all components before waiting for any, for transitions that tunnelled neighbours can
// only finish together. A refusal ends the sending, yet the commands already taken are still
// waited for, and the refusal is returned ahead of any failed wait.
OMX_ERRORTYPE soc_audio_omx_state_all(OMX_Audio_Dec_AppPriv* e, OMX_STATETYPE state, std::span<const int> waits_ms) {
  soc_audio_done_mark marks[SOC_AUDIO_SLOTS];
  bool sent[SOC_AUDIO_SLOTS] = {};
  OMX_ERRORTYPE refused = OMX_ErrorNone;
  for (int slot : order_of(state)) {
    if (slot == SOC_AUDIO_SLOT_PARSER && !soc_audio_omx_has_parser(e->codec)) continue;
    auto* c = static_cast<OMX_COMPONENTTYPE*>(e->handle[slot]);
    marks[slot] = soc_audio_done_mark_of(&e->done[slot], OMX_CommandStateSet, state);
    refused = c ? c->SendCommand(c, OMX_CommandStateSet, state, nullptr) : OMX_ErrorInvalidComponent;
    if (refused != OMX_ErrorNone) break;
    sent[slot] = true;
  }
  // Only commands that were taken are waited for: a refused one never completes.
  OMX_ERRORTYPE failed = OMX_ErrorNone;
  // waits_ms begins with the parser's entry, so a graph without one starts at index 1: with {1000,
  // 3000, 1000, 1000} its decoder still gets 3000. Slots beyond the end of the span get the
  // default.
  size_t w = soc_audio_omx_has_parser(e->codec) ? 0 : 1;
  for (int slot : conOrder) {
    if (slot == SOC_AUDIO_SLOT_PARSER && !soc_audio_omx_has_parser(e->codec)) continue;
    int ms = w < waits_ms.size() ? waits_ms[w] : SOC_AUDIO_WAIT_MS;
    ++w;
    // Tested after w has advanced, so a component that was never commanded still uses up its own
    // entry and the later ones keep theirs.
    if (!sent[slot]) continue;
    OMX_ERRORTYPE r = soc_audio_done_wait(&e->done[slot], marks[slot], ms);
    if (r != OMX_ErrorNone && failed == OMX_ErrorNone) {
      soc_log_error("%s component %d did not reach state %d: 0x%x\n", __func__, slot, int(state), unsigned(r));
      failed = timed_out(r);
    }
  }
  return refused != OMX_ErrorNone ? refused : failed;
}

// Yields OMX_StateInvalid when the graph has no first component.
OMX_STATETYPE soc_audio_omx_first_state(const OMX_Audio_Dec_AppPriv* e) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(soc_audio_omx_first(e));
  OMX_STATETYPE s = OMX_StateInvalid;
  if (c) c->GetState(c, &s);
  return s;
}

void soc_audio_omx_free_components(OMX_Audio_Dec_AppPriv* e) { omx_client_free(e, conOrder); }

// The value goes into nTimestamp unscaled, so these components work in milliseconds where OpenMAX
// IL counts ticks in microseconds. The decoder's time below is read back in the same unit.
OMX_ERRORTYPE soc_audio_omx_set_time(OMX_HANDLETYPE h, OMX_INDEXTYPE index, int64_t ms) {
  OMX_TIME_CONFIG_TIMESTAMPTYPE t{};
  setHeader(&t, sizeof t);
  t.nPortIndex = 0;
  t.nTimestamp = ms;
  return omx_client_set_config(h, index, &t);
}

// On failure *ms is left untouched, so the result must be tested before the time is used.
bool soc_audio_omx_decoder_time(const OMX_Audio_Dec_AppPriv* e, int64_t* ms) {
  OMX_TIME_CONFIG_TIMESTAMPTYPE t{};
  setHeader(&t, sizeof t);
  if (omx_client_get_config(e->decoder, OMX_IndexConfigTimeCurrentMediaTime, &t) != OMX_ErrorNone) return false;
  *ms = t.nTimestamp;
  return true;
}
