// "OMX.soc.demuxer.cdk": the source of the video playback graph. It pulls frames through the
// container front the engine opened and hands compressed video out of port 0 and compressed
// audio out of port 1; port 2 takes the media clock's buffers and gives them straight back.
#pragma once

#include <atomic>
#include <cstdint>

#include "cdk/cdmx_types.h"
#include "omx/omx_base_source.h"
#include "omx/omx_il_other.h"

inline constexpr OMX_U32 CDKDMX_VIDEO_PORT = 0;
inline constexpr OMX_U32 CDKDMX_AUDIO_PORT = 1;
inline constexpr OMX_U32 CDKDMX_CLOCK_PORT = 2;
inline constexpr OMX_U32 CDKDMX_VIDEO_BUFFER_SIZE = 0x100000;
inline constexpr OMX_U32 CDKDMX_AUDIO_BUFFER_SIZE = 0x40000;
// Emptied headers that gather on each output port before the loop wakes (of its four; the
// decoder keeps one to work on).
inline constexpr OMX_U32 CDKDMX_GATHER = 3;
inline constexpr uint32_t CDKDMX_READ_BUFFER_SIZE = 0x100000;
inline constexpr OMX_TICKS CDKDMX_NO_SEEK = INT64_MAX;
// End-of-stream state: bit 0 audio ended, bit 1 video ended, 4 both passed on.
inline constexpr int32_t CDKDMX_EOS_AUDIO = 1;
inline constexpr int32_t CDKDMX_EOS_VIDEO = 2;
inline constexpr int32_t CDKDMX_EOS_ALL = 4;

// GetConfig answer of the extra-data indexes: {port, size, data}.
struct OMX_VENDOR_EXTRADATATYPE {
  OMX_U32 nPortIndex;
  OMX_U32 nSize;
  OMX_U8* pData;
};

struct omx_cdkdmx_component_Private : omx_base_source_Private {
  // The seek asked for, us; CDKDMX_NO_SEEK when none. Set by the configuration thread, taken
  // whole by the buffer thread, so a later request always replaces an earlier one.
  std::atomic<OMX_TICKS> seekRequest;
  char* fileName;
  size_t fileNameSize;
  int32_t videoCoding;
  int32_t audioCoding;
  tsem_t* startSem;
  std::atomic<int32_t> started;
  std::atomic<int32_t> eosState;
  cdmx_info_t info;
  cdmx_output_t out;
  cdmx_input_t request;
  cdmx_seek_t seek;
  cdmx_output_t spareOut;
  cdmx_sel_stream_t selection;
  cdmx_func_t front;
  int32_t seqHeaderFound;
  int32_t container;
  int32_t videoCodec;
  OMX_PTR noAudio;
  std::atomic<int32_t> stepMode;
  std::atomic<float> prevSpeed;
  std::atomic<float> speed;
  std::atomic<int32_t> forceSync;
  std::atomic<int32_t> scanFrameDone;
  std::atomic<int32_t> stepCount;
  std::atomic<int32_t> selectionPending;
  int32_t lastVideoMs;
  int32_t lastAudioMs;
  int32_t firstTime;
  int64_t accurateTarget;
  int32_t accurateInProgress;
  std::atomic<int32_t> accurateMode;
  std::atomic<int32_t> skipAudio;
  int32_t bothStarted;
  std::atomic<uint32_t> eosSent;  // bit 0 video port, bit 1 audio port: its EOS went out
  int64_t handedBackUs[2];        // when an ended port last gave a header back (monotonic)
  bool counted;
};

OMX_ERRORTYPE omx_cdkdmx_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkdmx_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_cdkdmx_component_Destructor(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkdmx_component_Initialize(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_cdkdmx_component_Deinit(OMX_COMPONENTTYPE* component);
void omx_cdkdmx_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* header);
// Posts a seek request (us), replacing one not yet taken.
void omx_cdkdmx_seek_post(omx_cdkdmx_component_Private* p, OMX_TICKS us);
// Takes the pending seek request and clears it in one step; CDKDMX_NO_SEEK when none.
OMX_TICKS omx_cdkdmx_seek_take(omx_cdkdmx_component_Private* p);
// Fills the seek record for the open container; -1 for containers that cannot seek.
int SetSeekParam(omx_cdkdmx_component_Private* p, int64_t ms, int seconds, int mode);

// Process-wide state shared by the component's modules (one demuxer per process).
extern int32_t FirstTimeStampFlag[2];  // [video, audio]
extern int32_t SyncFlag[2];
extern int32_t g_accurate_audio_seek_wait_flag;
extern std::atomic<int32_t> g_check_curr_step;
extern std::atomic<int32_t> g_check_prev_step;
extern std::atomic<int32_t> g_check_step_play;

// The timing log of the video reads ("%s_dmx.txt").
void cdkdmx_log_reset();
void cdkdmx_log_start(const char* prefix);
bool cdkdmx_log_running();
void cdkdmx_log_add(int64_t us);
void cdkdmx_log_flush();  // writes the file when the log runs
