// Command completions of one component, kept by what completed (a state reached, a port
// disabled or enabled) under the component's own lock. Each waiter marks what it waits for
// before it sends the command and waits for that completion only, so two threads waiting on
// one component (the window thread for a state, the decoder's thread for a port) never take
// each other's completion.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "omx/omx_il.h"

inline constexpr int SOC_AUDIO_DONE_PORTS = 4;

struct soc_audio_done {
  std::mutex lock;
  std::condition_variable changed;
  uint32_t state[8] = {};  // completions of a state set, by state
  uint32_t disabled[SOC_AUDIO_DONE_PORTS] = {};
  uint32_t enabled[SOC_AUDIO_DONE_PORTS] = {};
  uint32_t errors = 0;  // errors reported so far
  uint32_t error = 0;   // the last one
};

// What a waiter waits for, with the counts it saw before its command.
struct soc_audio_done_mark {
  OMX_COMMANDTYPE cmd;
  OMX_U32 param;
  uint32_t seen;
  uint32_t errors;
};

// Taken before the command is sent: its completion may come before SendCommand returns.
soc_audio_done_mark soc_audio_done_mark_of(soc_audio_done* d, OMX_COMMANDTYPE cmd, OMX_U32 param);
// Waits at most ms for the marked completion: OMX_ErrorNone, the error the component reported
// meanwhile, or OMX_ErrorTimeout.
OMX_ERRORTYPE soc_audio_done_wait(soc_audio_done* d, const soc_audio_done_mark& m, int ms);
// The event handlers' part: records a completion or an error and wakes the waiters.
void soc_audio_done_event(soc_audio_done* d, OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2);
// Forgets everything recorded (a new graph).
void soc_audio_done_reset(soc_audio_done* d);
