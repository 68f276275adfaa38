// "OMX.soc.audio_encoder.cdk": PCM in on port 0, the codec kit's encoded frames out on port 1.
#pragma once

#include <atomic>
#include <cstdint>

#include "omx/omx_base_filter.h"

// The event with which the encoder hands the final header block (or none) to its engine.
inline constexpr OMX_EVENTTYPE OMX_CDKAENC_EVENT_HEADER = OMX_EventDynamicResourcesAvailable;  // 7
inline constexpr uint32_t CDKAENC_WORK_SIZE = 512 * 1024;
inline constexpr uint32_t CDKAENC_HEADER_SIZE = 512;  // the WMA header block

struct omx_cdkaenc_component_Private : omx_base_filter_Private {
  int32_t codec;         // the codec kit's encoder number
  int32_t bitrate_index;
  int32_t aac_option;
  bool lib_open;
  bool open_failed;      // reported once
  std::atomic<bool> end_requested;
  bool ended;
  bool header_reserved;  // the 512 bytes before the first WMA frame are out
  uint32_t written;      // encoded bytes handed out so far
  std::atomic<uint32_t> recorded_ms;  // the kit's recorded time after the last frame
  uint32_t carry_len;    // PCM held for the next frame
  uint8_t* carry;        // four work buffers of CDKAENC_WORK_SIZE
  uint8_t* frame;
  uint8_t* encoded;
  uint8_t* gathered;
  uint8_t* header;       // the final header block, when there is one
};

OMX_ERRORTYPE omx_cdkaenc_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkaenc_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
// The encode step and the end of the stream (omx_cdkaenc_encode.cpp).
void omx_cdkaenc_encode(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input, OMX_BUFFERHEADERTYPE* output);
bool omx_cdkaenc_drain(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* output);
void omx_cdkaenc_close(omx_cdkaenc_component_Private* p);
