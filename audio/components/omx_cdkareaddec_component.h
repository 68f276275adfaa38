// The reader-decoder, registered as "OMX.soc.demuxer.cdk_audio" in the music player's reader
// graph (APE): a source that reads a frame through the kit's container front and decodes it
// with the kit's audio decoder in one buffer step, delivering 16-bit interleaved stereo PCM.
// It reads, seeks and scans as the audio demuxer does, on whose record it builds.
#pragma once

#include <atomic>
#include <cstdint>

#include "cdk/cdk_audio.h"
#include "cdk/cdk_core.h"
#include "omx/omx_il_audio.h"
#include "omx/omx_tsem.h"
#include "omx_cdkadmx_component.h"

inline constexpr uint32_t CDKAREADDEC_PCM_BUFFER = 0x32000;      // 204800 bytes of decoder output
inline constexpr uint32_t CDKAREADDEC_CHANNEL_BUFFER = 0x19000;  // 102400 bytes per channel
inline constexpr int CDKAREADDEC_MAX_FAILURES = 4;               // consecutive, with error detection
inline constexpr int CDKAREADDEC_MAX_DRAIN = 32;                 // decodes after the last frame

struct omx_cdkareaddec_measures;

struct omx_cdkareaddec_component_Private : omx_cdkadmx_component_Private {
  omx_cdkareaddec_measures* measures;     // spectrum and energy, read by GetConfig under a lock
  OMX_AUDIO_PARAM_PCMMODETYPE pcm;        // output format (port 0)
  OMX_AUDIO_PARAM_PCMMODETYPE announced;  // port 1: its rate is the rate last announced
  tsem_t* sem;
  std::atomic<int64_t> currentTimeMs;
  int32_t libInitialised;  // the kit decoder is open
  int32_t started;         // the first buffer step started the decoder
  int16_t* pcmBuffer;
  int16_t* left;
  int16_t* right;
  cdk_core_t* core;
  int32_t formatAnnounced;
  std::atomic<int32_t> spdifMode;
  std::atomic<int32_t> extraMode;      // bit 0 energy, bit 1 spectrum
  std::atomic<int32_t> multiLanguage;  // 0 as decoded, 1 left on both, 2 right on both
  std::atomic<int32_t> errorDetect;
  int32_t stopped;   // a fatal decoder failure: nothing more is sent
  int32_t failures;  // consecutive decode failures
  // The frame being decoded: the kit hands a long frame out over several calls, and a call
  // that hands out what it kept leaves the frame's bytes unconsumed for the next one.
  uint8_t* frameData;
  uint32_t frameLeft;
  int64_t frameTimeMs;
  int64_t nextTimeMs;  // where the block after the last one starts
  int32_t draining;    // the file is read: the decoder hands out what it kept, then the end
};

OMX_ERRORTYPE omx_cdkareaddec_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkareaddec_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_cdkareaddec_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkareaddec_component_Deinit(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkareaddec_component_Initialize(OMX_COMPONENTTYPE* component);
int omx_cdkareaddec_component_LibInit(omx_cdkareaddec_component_Private* p);
void omx_cdkareaddec_component_LibDeinit(omx_cdkareaddec_component_Private* p);
void omx_cdkareaddec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* output);

// The buffer step's measures into the record GetConfig reads.
void omx_cdkareaddec_publish_measures(omx_cdkareaddec_component_Private* p, const uint32_t* spectrum,
                                      const uint32_t* energy);

// Decode timing while measuring (microseconds); the reads time into admx_performance.
extern omx_cdkadmx_timing reader_adec_performance;
