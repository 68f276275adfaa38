// The audio graph of one play as the video engine builds it: demuxer, audio decoder, ALSA
// sink and media clock, with a sink that empties the video buffers. Shared by the graph
// tests and the benchmark; the caller opens the container front and keeps it open.
#pragma once

#include <memory>

#include "cdk/cdmx_types.h"
#include "omx_test_fixtures.h"

struct dmx_audio_graph {
  OmxEventRecorder rec;
  OmxTestComponent dmx, vsink, dec, clock, sink;

  dmx_audio_graph();
  // Records to the components, tunnels in the engine's order, Idle, the ALSA open, the clock
  // waiting for the sink's start time, Executing. False at the first step that failed.
  bool start(const cdmx_info_t& info, int container);
  // Waits for the sink's end of stream.
  bool wait_end(int timeoutMs);
  // Idle, then Loaded.
  bool stop();
};
