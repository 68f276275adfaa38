// "OMX.soc.demuxer.cdk_audio": the music player's audio-only demuxer. A source with one audio
// output: it opens the file through the kit's container front at Loaded -> Idle, announces the
// stream, and puts one compressed frame with its time stamp into every output buffer.
#pragma once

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
};

OMX_ERRORTYPE omx_cdkadmx_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkadmx_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_cdkadmx_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkadmx_component_Initialize(OMX_COMPONENTTYPE* component);
void omx_cdkadmx_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* output);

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
