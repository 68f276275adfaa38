// The ALSA sink's side of the media clock: start time, audio reference at sync points and
// speed changes, and one media-time request every fifteen buffers whose answer may drop the
// buffer.
#include <cstdio>
#include <cstring>

#include "components/omx_alsasink_component.h"
#include "omx/omx_base_port_kinds.h"
#include "components/omx_clocksrc_time.h"
#include "components/omx_sem_wait.h"
#include "soc_log.h"

namespace {

// Buffers handled since the last media-time request (one sink exists at a time).
std::atomic<uint32_t> g_mediaTimeCounter{0};

// The clock answers a request before its SetConfig returns; this bounds the wait for an
// answer that is not coming (stopped clock, speed below 1, a frame exactly on time).
constexpr unsigned conAnswerWaitMs = 100;

void clock_set(omx_alsasink_component_Private* p, OMX_INDEXTYPE index, OMX_PTR config) {
  OMX_COMPONENTTYPE* clock = p->ports[ALSASINK_CLOCK_PORT]->hPeer;
  OMX_ERRORTYPE err = clock->SetConfig(clock, index, config);
  if (err != OMX_ErrorNone)
    soc_log_error("Error %08x In OMX_SetConfig in func=%s \n", unsigned(err), "omx_alsasink_component_ClockPortHandleFunction");
}

void set_reference(omx_alsasink_component_Private* p, OMX_U32 port, OMX_TICKS timestamp) {
  OMX_TIME_CONFIG_TIMESTAMPTYPE t{};
  setHeader(&t, sizeof t);
  t.nPortIndex = port;
  t.nTimestamp = timestamp;
  clock_set(p, OMX_IndexConfigTimeCurrentAudioReference, &t);
}

bool flushing(omx_alsasink_component_Private* p) {
  return p->ports[ALSASINK_AUDIO_PORT]->bFlushing || p->ports[ALSASINK_CLOCK_PORT]->bFlushing;
}

// Takes the clock's update from the clock port, waiting up to wait_ms for it; null when none.
OMX_BUFFERHEADERTYPE* take_update(omx_alsasink_component_Private* p, unsigned wait_ms) {
  base_port_Record* port = p->ports[ALSASINK_CLOCK_PORT];
  if (!omx_tsem_down_ms(port->queueSem, wait_ms)) return nullptr;
  return static_cast<OMX_BUFFERHEADERTYPE*>(dequeue(port->bufferQueue));
}

// A speed change back to 1.0 re-anchors the clock on this buffer.
const OMX_TIME_MEDIATIMETYPE* act_on_update(omx_alsasink_component_Private* p, OMX_BUFFERHEADERTYPE* update,
                                            OMX_TICKS timestamp) {
  if (checkHeader(update, sizeof(OMX_BUFFERHEADERTYPE)) != OMX_ErrorNone) {
    soc_log_info("crashed output buffer!!\n");
    return nullptr;
  }
  const auto* m = reinterpret_cast<const OMX_TIME_MEDIATIMETYPE*>(update->pBuffer);
  if (m->eUpdateType == OMX_TIME_UpdateScaleChanged && m->xScale == 0x10000)
    set_reference(p, p->ports[ALSASINK_CLOCK_PORT]->nPeerPort, timestamp);
  return m;
}

void give_back(omx_alsasink_component_Private* p, OMX_BUFFERHEADERTYPE* update) {
  base_port_Record* port = p->ports[ALSASINK_CLOCK_PORT];
  port->ReturnBufferFunction(port, update);
}

// Takes a queued update, if any, acts on it and gives it back.
void take_pending(omx_alsasink_component_Private* p, OMX_TICKS timestamp) {
  if (OMX_BUFFERHEADERTYPE* update = take_update(p, 0)) {
    act_on_update(p, update, timestamp);
    give_back(p, update);
  }
}

}  // namespace

int omx_alsasink_component_ClockPortHandleFunction(omx_alsasink_component_Private* p, OMX_BUFFERHEADERTYPE* header) {
  base_port_Record* clock_port = p->ports[ALSASINK_CLOCK_PORT];
  int32_t factor = p->timestampFactor;
  header->nTimeStamp = header->nTimeStamp * factor;

  if (header->nFlags == OMX_BUFFERFLAG_STARTTIME) {
    if (p->playback_handle) snd_pcm_reset(p->playback_handle);
    fprintf(stderr, "ALSA:  OMX_BUFFERFLAG_STARTTIME Arrived Timestamp= %lld \n", (long long)header->nTimeStamp);
    header->nFlags = 0;
    // An update still queued here would hold the clock's start pass: take it first.
    take_pending(p, header->nTimeStamp);
    OMX_TIME_CONFIG_TIMESTAMPTYPE start{};
    setHeader(&start, sizeof start);
    start.nPortIndex = clock_port->nPeerPort;
    start.nTimestamp = header->nTimeStamp;
    clock_set(p, OMX_IndexConfigTimeClientStartTime, &start);
    if (!flushing(p)) take_pending(p, header->nTimeStamp);
  }
  if (header->nFlags == OMX_BUFFERFLAG_SYNCFRAME) {
    if (p->playback_handle) snd_pcm_reset(p->playback_handle);
    fprintf(stderr, "ALSA:  OMX_BUFFERFLAG_SYNCFRAME Arrived Timestamp [%lld] nFilledLen [%d]\n",
            (long long)header->nTimeStamp, int(header->nFilledLen));
    header->nFlags = 0;
    set_reference(p, 1, header->nTimeStamp);
    g_mediaTimeCounter = 0;
  }
  take_pending(p, header->nTimeStamp);

  uint32_t counter = ++g_mediaTimeCounter;
  if (factor <= 1 && counter < ALSASINK_REQUEST_EVERY) return 1;
  g_mediaTimeCounter = 0;
  if (flushing(p) || p->transientState == TRANSIENT_EXECUTING_TO_IDLE) return 1;

  base_clock_port_Record* cp = reinterpret_cast<base_clock_port_Record*>(clock_port);
  cp->request.nPortIndex = clock_port->nPeerPort;
  cp->request.pClientPrivate = nullptr;
  cp->request.nMediaTimestamp = header->nTimeStamp;
  cp->request.nOffset = 100;
  clock_set(p, OMX_IndexConfigTimeMediaTimeRequest, &cp->request);
  if (flushing(p) || p->transientState == TRANSIENT_EXECUTING_TO_IDLE) return 1;

  OMX_BUFFERHEADERTYPE* answer = take_update(p, conAnswerWaitMs);
  if (answer == nullptr) return 1;  // no answer: play
  int play = 1;
  if (const OMX_TIME_MEDIATIMETYPE* m = act_on_update(p, answer, header->nTimeStamp)) {
    bool due = m->nOffset <= 0 || m->nOffset == OMX_CLOCK_LATE_OFFSET;
    if (m->eUpdateType == OMX_TIME_UpdateRequestFulfillment && due) play = 0;
  }
  give_back(p, answer);
  return play;
}
