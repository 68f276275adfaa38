// "OMX.soc.audio_decoder.cdk": the filter that decodes the demuxer's compressed audio through
// the codec kit into 16-bit PCM for the ALSA sink.
#pragma once

#include <atomic>
#include <cstdint>

#include "cdk/cdk_audio.h"
#include "cdk/cdmx_types.h"
#include "omx/omx_base_filter.h"
#include "omx/omx_il.h"

inline constexpr uint32_t ADEC_HOLD_SIZE = 0x80000;    // holding buffer area
inline constexpr uint32_t ADEC_PORT_BUFFER_SIZE = 0x40000;
inline constexpr uint32_t ADEC_PCM_SIZE = CDK_ADEC_MAX_PCM_BYTES;
inline constexpr uint32_t ADEC_CHANNEL_SIZE = 102400;  // each of the left and right buffers
inline constexpr uint32_t ADEC_ROLE_PCM_DEC = 2;

// Event 7 (OMX_EventDynamicResourcesAvailable in the standard numbering) carries a frame for
// the S/PDIF output.
inline constexpr OMX_EVENTTYPE OMX_EventVendorSpdifFrame = OMX_EventDynamicResourcesAvailable;

// Event data of the S/PDIF frame event.
struct SpdifFrameInfo {
  uint32_t kind;  // 1 decoded PCM, 2 compressed frame
  uint32_t channels;
  uint32_t one;
  uint32_t sample_rate;
  uint32_t codec;
  uint32_t bits_per_sample;  // of the stream
  uint8_t* data;
  uint32_t length;
};

// GetConfig records of the measures: the standard header, then the values from word 3 on.
struct OMX_VENDOR_POWERSPECTRUMTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nBand[32];  // words 3-34: 16 bands left, then 16 right
};
static_assert(sizeof(OMX_VENDOR_POWERSPECTRUMTYPE) == 35 * 4);
struct OMX_VENDOR_ENERGYVOLUMETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nLeft;   // word 3
  OMX_U32 nRight;  // word 4
};
static_assert(sizeof(OMX_VENDOR_ENERGYVOLUMETYPE) == 5 * 4);

struct adec_performance_t {
  int64_t max_time;    // longest decode, us
  int64_t total_time;  // us
  uint32_t count;
};
extern adec_performance_t adec_performance;

struct omx_cdkadec_component_Private : omx_base_filter_Private {
  OMX_AUDIO_PARAM_PCMMODETYPE pcmParam[2];  // port 0 carries the announced output format
  uint32_t role;
  OMX_BUFFERHEADERTYPE* hold;  // pBuffer current position, nFilledLen bytes held
  uint8_t* holdArea;
  int16_t* pcmBuffer;
  int16_t* left;
  int16_t* right;
  uint32_t needInput;
  uint32_t* spectrum;  // 32 words
  uint32_t* energy;    // 2 words
  uint32_t codecOpen;
  std::atomic<OMX_TICKS> holdTimeStamp;  // the decode step writes it, the engine reads it
  uint32_t firstOutput;
  uint32_t firstInput;
  OMX_TICKS firstInputTimeStamp;
  cdmx_info_t info;
  cdk_core_t* core;
  int32_t container;
  int32_t codec;
  cdk_adec_request_t request;
  uint32_t consumed;
  uint32_t formatAnnounced;
  std::atomic<uint32_t> spdif_mode;
  std::atomic<uint32_t> drcMode;
  std::atomic<uint32_t> outputSet;
  std::atomic<uint32_t> extraMode;
  std::atomic<uint32_t> measure;
  std::atomic<uint32_t> multiLanguage;
  uint32_t openedBefore;
  std::atomic<uint32_t> skipAudio;
  std::atomic<uint32_t> errorDetect;
  std::atomic<uint32_t> failed;
  uint32_t errorCount;
  tsem_t* sem;
};

OMX_ERRORTYPE omx_cdkadec_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_cdkadec_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkadec_component_Deinit(OMX_COMPONENTTYPE* component);
// Component-table entry: the constructor with "OMX.soc.audio_decoder.cdk".
OMX_ERRORTYPE omx_cdkadec_component_Init(OMX_COMPONENTTYPE* component);

// The decode step (the filter loop's callback) and the codec's opening and closing.
void omx_cdkadec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input,
                                              OMX_BUFFERHEADERTYPE* output);
int omx_cdkadec_component_LibInit(omx_cdkadec_component_Private* priv);
void omx_cdkadec_component_LibDeinit(omx_cdkadec_component_Private* priv);
// Both PCM records to their defaults (2 channels, 16 bits, 44100 Hz, interleaved linear PCM).
void omx_cdkadec_pcm_defaults(omx_cdkadec_component_Private* priv);
