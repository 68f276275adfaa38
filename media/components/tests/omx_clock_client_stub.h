// A client of the media clock for tests: one clock input port (0) that records every update
// it receives and gives the buffer back, after an optional hold.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "omx/omx_core.h"
#include "omx/omx_il_other.h"

struct clock_client_update {
  OMX_TIME_MEDIATIMETYPE time;
  int64_t receivedUs;  // wall clock (gettimeofday) at arrival
};

struct clock_client_state {
  std::mutex mutex;
  std::condition_variable cond;
  std::vector<clock_client_update> updates;
  std::atomic<int> holdMs{0};  // keeps each buffer this long before giving it back
};

OMX_ERRORTYPE clock_client_stub_Init(OMX_COMPONENTTYPE* component);
clock_client_state* clock_client_state_of(OMX_HANDLETYPE component);
// Waits until the stub has received at least n updates; false after timeoutMs.
bool clock_client_wait(OMX_HANDLETYPE component, size_t n, int timeoutMs = 2000);
std::vector<clock_client_update> clock_client_updates(OMX_HANDLETYPE component);
