// Completions by what completed, under each component's lock.
#include "soc_audio_omx_done.h"

#include <chrono>

namespace {

// The counter a completion of (cmd, param) raises; null for commands not counted.
uint32_t* counter(soc_audio_done* d, OMX_U32 cmd, OMX_U32 param) {
  // A parameter past its array gives null, so callers must test the result: port 3 is counted,
  // port 4 is not.
  switch (cmd) {
    case OMX_CommandStateSet:
      return param < 8 ? &d->state[param] : nullptr;
    case OMX_CommandPortDisable:
      return param < SOC_AUDIO_DONE_PORTS ? &d->disabled[param] : nullptr;
    case OMX_CommandPortEnable:
      return param < SOC_AUDIO_DONE_PORTS ? &d->enabled[param] : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

soc_audio_done_mark soc_audio_done_mark_of(soc_audio_done* d, OMX_COMMANDTYPE cmd, OMX_U32 param) {
  std::lock_guard<std::mutex> guard(d->lock);
  uint32_t* c = counter(d, cmd, param);
  // The error count is taken with the completion count, so an error reported before the mark does
  // not end the wait.
  return {cmd, param, c ? *c : 0, d->errors};
}

OMX_ERRORTYPE soc_audio_done_wait(soc_audio_done* d, const soc_audio_done_mark& m, int ms) {
  std::unique_lock<std::mutex> guard(d->lock);
  uint32_t* c = counter(d, m.cmd, m.param);
  if (!c) return OMX_ErrorBadParameter;
  // The counts are compared for difference, so a completion that came between the mark and this
  // call ends the wait at once.
  bool done = d->changed.wait_for(guard, std::chrono::milliseconds(ms),
                                  [&] { return *c != m.seen || d->errors != m.errors; });
  // When both a completion and an error came in, the completion wins.
  if (*c != m.seen) return OMX_ErrorNone;
  if (d->errors != m.errors) return OMX_ERRORTYPE(d->error);
  return done ? OMX_ErrorNone : OMX_ErrorTimeout;
}

void soc_audio_done_event(soc_audio_done* d, OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
  {
    std::lock_guard<std::mutex> guard(d->lock);
    if (event == OMX_EventCmdComplete) {
      uint32_t* c = counter(d, data1, data2);
      if (!c) return;
      ++*c;
    } else if (event == OMX_EventError) {
      ++d->errors;
      d->error = data1;
    } else {
      return;
    }
  }
  // Notified after the inner block has released the lock, so a woken waiter can take it straight
  // away.
  d->changed.notify_all();
}

// No mark may outlive a reset: one holding seen 2 would find 0 and pass for completed.
void soc_audio_done_reset(soc_audio_done* d) {
  std::lock_guard<std::mutex> guard(d->lock);
  for (uint32_t& s : d->state) s = 0;
  for (int i = 0; i < SOC_AUDIO_DONE_PORTS; ++i) d->disabled[i] = d->enabled[i] = 0;
  d->errors = 0;
  d->error = 0;
}
