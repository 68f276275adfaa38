// "OMX.soc.clocksrc": the media clock of the playback graph. Three clock output ports feed the
// video renderer (0), the ALSA sink (1) and the demuxer (2); the clock starts when its clients
// have reported their start times, answers their frame-time requests with media-time updates
// and paces early video frames in the requesting thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "omx/omx_base_source.h"
#include "components/omx_clocksrc_time.h"
#include "omx/omx_il_other.h"

inline constexpr OMX_U32 CLOCKSRC_PORTS = 3;
inline constexpr OMX_U32 CLOCKSRC_VIDEO_PORT = 0;
inline constexpr OMX_U32 CLOCKSRC_AUDIO_PORT = 1;
inline constexpr OMX_U32 CLOCKSRC_DEMUXER_PORT = 2;
// eUpdateType of a port's mediaTime when no update is pending.
inline constexpr OMX_U32 CLOCKSRC_NO_UPDATE = 0x7FFFFFFF;
// The segment check: none; a seek asked for (the clock not yet re-anchored); re-anchored after
// it (the first video frame near the clock ends the check).
inline constexpr int CLOCKSRC_SEGMENT_NONE = 0;
inline constexpr int CLOCKSRC_SEGMENT_SEEKING = 1;
inline constexpr int CLOCKSRC_SEGMENT_ANCHORED = 2;
// GetConfig index of the wall time of the last media-time reference.
inline constexpr OMX_U32 CLOCKSRC_INDEX_WALL_BASE = 0x7F000047;

struct omx_clocksrc_component_Private : omx_base_source_Private {
  OMX_TIME_CONFIG_CLOCKSTATETYPE clockState;
  OMX_TIME_CONFIG_ACTIVEREFCLOCKTYPE refClock;
  tsem_t* eventSem;  // wakes the buffer thread: an update is pending, a state change, a flush
  std::atomic<int64_t> wallBase;   // wall time (us) of the last reference
  std::atomic<int64_t> mediaBase;  // media time (us) at wallBase
  OMX_TIME_CONFIG_TIMESTAMPTYPE minStartTime;
  OMX_TIME_CONFIG_SCALETYPE scale;
  pthread_mutex_t requestMutex;  // scale changes, start times, clock state, audio requests
  pthread_mutex_t syncMutex;     // scale changes, start times, clock state, video requests
  std::atomic<uint32_t> started;
  std::atomic<int> breakSleep;
  // Set by the engine without a lock, read by the requests.
  std::atomic<uint32_t> sleepOnce;
  std::atomic<uint32_t> trickSleepMs;
  uint32_t defaultTrickSleepMs;
  std::atomic<uint32_t> noAudio;
  std::atomic<float> lastFrameSpeed;
  // The segment check after a seek: CLOCKSRC_SEGMENT_* below.
  std::atomic<int> segment;

  // The ports' mediaTime slots, written by requests and copied by the buffer thread.
  pthread_mutex_t updateMutex;
  // Passes of the buffer thread: a request returns once a pass that began after its own
  // post has ended, or at once when no buffer thread runs.
  pthread_mutex_t passMutex;
  pthread_cond_t passCond;
  uint64_t passBegun;
  uint64_t passEnded;
  bool passThreadRunning;
  // The buffer each port's client gave back, kept until the next update for it, and the lock of
  // a delivery: the buffer thread's passes and a requester's own delivery to its port
  // (omx_clocksrc_deliver_here) take it.
  pthread_mutex_t handMutex;
  OMX_BUFFERHEADERTYPE* inHand[CLOCKSRC_PORTS];
  bool counted;  // this instance holds the one-instance count
};

OMX_ERRORTYPE omx_clocksrc_component_Init(OMX_COMPONENTTYPE* component);
OMX_ERRORTYPE omx_clocksrc_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_clocksrc_component_Destructor(OMX_COMPONENTTYPE* component);

OMX_ERRORTYPE omx_clocksrc_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_clocksrc_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param);
OMX_ERRORTYPE omx_clocksrc_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_clocksrc_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config);
OMX_ERRORTYPE omx_clocksrc_component_SendCommand(OMX_HANDLETYPE component, OMX_COMMANDTYPE command, OMX_U32 param,
                                                 OMX_PTR data);

void* omx_clocksrc_BufferMgmtFunction(void* component);
// The update pending on port delivered in the requester's thread instead of a pass of the buffer
// thread, when nothing else is under way (Executing, no flush, no pass running) and the client's
// buffer is back; false when it was left to the buffer thread.
bool omx_clocksrc_deliver_here(omx_clocksrc_component_Private* p, OMX_U32 port);
void omx_clocksrc_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* header);
OMX_ERRORTYPE clocksrc_port_FlushProcessingBuffers(base_port_Record* port);
OMX_ERRORTYPE clocksrc_port_SendBufferFunction(base_port_Record* port, OMX_BUFFERHEADERTYPE* header);
