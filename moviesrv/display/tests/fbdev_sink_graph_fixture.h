// The renderer tunnelled to the media clock, for the tests that feed it frame descriptors: the
// graph's build-up and tear-down, the feeding of one descriptor and the releases it reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "omx_audio_test_support.h"

extern const ComponentListEntry conFbdevGraphComponents[];

struct FbdevSinkGraph {
  OmxEventRecorder rec;
  OmxTestComponent sink{conFbdevGraphComponents, "OMX.soc.fbdev.fbdev_sink", &rec};
  OmxTestComponent clock{conFbdevGraphComponents, "OMX.soc.clocksrc", &rec};
  std::vector<OMX_BUFFERHEADERTYPE*> headers;
  size_t sent = 0;
  std::mutex mutex;
  std::vector<int32_t> released;

  FbdevSinkGraph();
  OMX_ERRORTYPE set(OMX_U32 index, void* config);
  // Frames of frameW x frameH holding a picW x picH picture, in the given display mode.
  void configure_sink(uint32_t frameW, uint32_t frameH, uint32_t picW, uint32_t picH, bool software, uint32_t mode);
  // The clock's first port to the renderer, both to Executing.
  void start_graph();
  // Executing to Idle, then Loaded.
  void stop_graph();
  // Sends one descriptor as the video decoder does and waits until it came back.
  void feed_bytes(const void* bytes, size_t size, OMX_TICKS t, OMX_U32 flags);
  std::vector<int32_t> releases();
};
