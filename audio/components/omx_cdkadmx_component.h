// "OMX.soc.demuxer.cdk_audio": the music player's audio-only demuxer. A source with one audio
// output: it opens the file through the kit's container front at Loaded -> Idle, announces the
// stream, and puts one compressed frame with its time stamp into every output buffer.
#pragma once

#include <atomic>
#include <cstdint>

#include "cdk/cdk_types.h"
#include "cdk/cdmx_types.h"
#include "omx/omx_base_source.h"
#include "omx/omx_il_other.h"

inline constexpr uint32_t CDKADMX_FRAME_BUFFER = 0x19000;  // 102400 bytes: the largest frame
inline constexpr uint32_t CDKADMX_PORT_BUFFER = 0x40000;
inline constexpr uint32_t CDKADMX_NAME_BUFFER = 512;
inline constexpr int CDKADMX_EOS_WAIT_US = 10000;

struct omx_cdkadmx_shared;

struct omx_cdkadmx_component_Private : omx_base_source_Private {
  omx_cdkadmx_shared* shared;  // the position request and the scan settings, under a lock
  char* fileName;
  size_t fileNameSize;
  int32_t initialised;
  int32_t audioCoding;
  cdmx_info_t info;
  cdmx_output_t out;
  cdmx_input_t request;
  cdmx_func_t front;
  bool frontOpen;
  cdmx_sel_stream_t selection;
  cdk_service_table_t table;
  int32_t container;
  uint8_t* frameBuffer;
  int32_t lastTimeMs;
  int32_t eosSent;
  int32_t kitCodec;
  bool scanEndSent;
  bool counted;
  std::atomic<int>* instances;  // the live-instance count this component holds
  std::atomic<int32_t> measureLog;   // measurement log running (set from the engine's thread)
  std::atomic<int32_t> measureTime;  // frame reads timed
};

// Timing of the frame reads while measuring (microseconds).
struct omx_cdkadmx_timing {
  int64_t max_time;
  int64_t total_time;
  uint32_t count;
};
extern omx_cdkadmx_timing admx_performance;

OMX_ERRORTYPE omx_cdkadmx_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkadmx_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_cdkadmx_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkadmx_component_Initialize(OMX_COMPONENTTYPE* component);
void omx_cdkadmx_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* output);
OMX_ERRORTYPE omx_cdkadmx_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_cdkadmx_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_cdkadmx_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_cdkadmx_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_cdkadmx_component_GetExtensionIndex(OMX_HANDLETYPE component, OMX_STRING name, OMX_INDEXTYPE* index);

// What the reader-decoder shares with the demuxer. The construction runs on a private record
// the caller allocated (of its own derived type) and holds `instances` for the component's life.
OMX_ERRORTYPE omx_cdkadmx_construct(OMX_COMPONENTTYPE* component, const char* name, std::atomic<int>& instances);
// Opens the container, publishes the stream and announces the port's coding; `function` names
// the caller in the messages. AAC below 32000 Hz is announced at twice its rate when asked.
OMX_ERRORTYPE omx_cdkadmx_open(OMX_COMPONENTTYPE* component, bool doubleAacRate, const char* function);
// A read result that ends the stream: -1, -3, and -4006 (the APE front's end of the file).
bool omx_cdkadmx_is_end(int readResult);
// Reads one frame into p->out (operation 3), timed while measuring.
int omx_cdkadmx_read_frame(omx_cdkadmx_component_Private* p);
// Seeks the container to ms with the mode (1 a position request, 0 a scan step back).
void omx_cdkadmx_seek(omx_cdkadmx_component_Private* p, int32_t ms, int32_t mode);
// Waits before a step hands back no data, so that the source loop does not spin.
void omx_cdkadmx_idle_wait();
void omx_cdkadmx_end_of_stream(OMX_BUFFERHEADERTYPE* out, OMX_U32 error = 0);

// Scan: count, counter and count mode (words 3 to 5 of 0x7F000007) with the codec's step.
struct omx_cdkadmx_scan {
  int32_t count = 1;
  int32_t counter = 1;
  int32_t countMode = 1;
  int32_t stepMs = 100;
};
// The buffer step's copy of the shared settings; a pending position request is taken.
struct omx_cdkadmx_take {
  bool seek;
  int32_t seekMs;
  omx_cdkadmx_scan scan;
};
omx_cdkadmx_take omx_cdkadmx_take_settings(omx_cdkadmx_component_Private* p);
void omx_cdkadmx_set_counter(omx_cdkadmx_component_Private* p, int32_t counter);
void omx_cdkadmx_set_scan(omx_cdkadmx_component_Private* p, const omx_cdkadmx_scan& scan);
// Scan over the frame in p->out: false when the frame is dropped or the stream ends here. A
// step back marks `out` with jumpFlags.
bool omx_cdkadmx_scan_passes(omx_cdkadmx_component_Private* p, const omx_cdkadmx_scan& s, OMX_BUFFERHEADERTYPE* out,
                             OMX_U32 jumpFlags);
