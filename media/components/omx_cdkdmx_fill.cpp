// The demuxer's buffer callback: one frame per header, with the seek, scan, step and
// accurate-seek paths, end-of-stream handling and the start and sync marks.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "cdk/cdmx_front.h"
#include "soc_log.h"
#include "sys/soc_measure.h"
#include "components/omx_cdkdmx_component.h"
#include "omx/omx_base_port.h"
#include "omx/omx_component_util.h"

namespace {

constexpr unsigned conWaitUs = 100000;
constexpr unsigned conEndWaitUs = 10000;
constexpr int conSeqSearchFrames = 101;

int64_t now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

bool scanning(float speed) { return speed >= 2.0f || speed <= -2.0f; }

int get_stream(omx_cdkdmx_component_Private* p, cdmx_output_t* out) {
  return p->front(CDMX_GETSTREAM, 0, &p->request, out);
}

void end_all(omx_cdkdmx_component_Private* p, OMX_BUFFERHEADERTYPE* h) {
  p->eosState = CDKDMX_EOS_ALL;
  h->nFlags = OMX_BUFFERFLAG_EOS;
}

// Marks what a read failure ended; false for codes the step does not know.
void mark_end(omx_cdkdmx_component_Private* p, int r) {
  if (r == CDMX_END_AUDIO || r == CDMX_END_AUDIO_FILE)
    p->eosState |= CDKDMX_EOS_AUDIO;
  else if (r == CDMX_END_VIDEO)
    p->eosState |= CDKDMX_EOS_VIDEO;
  else if (r == CDMX_END_FILE)
    p->eosState = CDKDMX_EOS_ALL;
}

// Looks for the codec's sequence start; the patterns never run past the frame's end.
bool has_sequence_header(int codec, const uint8_t* d, int len) {
  if (!d) return false;
  for (int i = 0; i + 4 <= len; ++i) {
    if (d[i] != 0 || d[i + 1] != 0) continue;
    if (codec == STD_MPEG2 && d[i + 2] == 1 && d[i + 3] == 0xB3) return true;
    if (codec == STD_VC1 && d[i + 2] == 1 && d[i + 3] == 0x0F) return true;
    if (codec == STD_H264 && i + 5 <= len && d[i + 2] == 0 && d[i + 3] == 1 && (d[i + 4] & 0x1F) == 7) return true;
  }
  return false;
}

const char* seq_message(int codec) {
  return codec == STD_MPEG2 ? "[OMX_CDKDMX]:MPEG2 Seq HDR found~!!! \n"
         : codec == STD_H264 ? "[OMX_CDKDMX]:AVC Seq HDR found~!!! \n"
                             : "[OMX_CDKDMX]:VC1 Seq HDR found~!!! \n";
}

// Executing and not on the way to Idle: a wait that outlived the change to Idle would hold its
// buffer while the state change waits for it.
bool running(const omx_cdkdmx_component_Private* p) {
  return p->state == OMX_StateExecuting && p->transientState != TRANSIENT_EXECUTING_TO_IDLE;
}

// The video waits of a call: step mode, pause, scan confirmation, forced sync.
void video_waits(omx_cdkdmx_component_Private* p, OMX_BUFFERHEADERTYPE* h) {
  if (p->stepMode) {
    while (p->stepMode && g_check_curr_step == g_check_prev_step && running(p)) usleep(conWaitUs);
    g_check_prev_step = g_check_curr_step.load();
    if (g_check_step_play) {
      h->nFlags = OMX_BUFFERFLAG_SYNCFRAME;
      g_check_step_play = 0;
    }
  }
  while (p->speed == 0.0f && running(p)) {
    if (p->stepCount != 0) {
      p->speed = 1.0f;
      break;
    }
    usleep(conWaitUs);
  }
  if (!p->scanFrameDone)
    while ((p->speed >= 2.0f || p->speed < 0.0f) && !p->scanFrameDone && running(p))
      usleep(conWaitUs);
  if (p->forceSync) {
    p->forceSync = 0;
    SyncFlag[1] = 1;
  }
}

enum seek_result { SEEK_RETURN, SEEK_FRAME, SEEK_NONE };

// Seek path. Every exit clears the request; a container that cannot seek reads on.
seek_result seek_path(omx_cdkdmx_component_Private* p, OMX_BUFFERHEADERTYPE* h) {
  const OMX_TICKS us = omx_cdkdmx_seek_take(p);
  if (us == CDKDMX_NO_SEEK) return SEEK_NONE;
  int64_t ms = us / 1000;
  if (SetSeekParam(p, ms, 0, 1) < 0) return SEEK_NONE;
  soc_log_info("[OMX CDKDMX]:Input Seek Time:%d \n", int(p->seek.time_ms));
  int r = p->front(CDMX_SEEK, 0, &p->seek, nullptr);
  if (r < 0) {
    end_all(p, h);
    soc_log_error("[OMX_CDKDMX] Seek Error Occurred!! code:%d \n", r);
    return SEEK_RETURN;
  }
  if ((r = get_stream(p, &p->out)) < 0) {
    end_all(p, h);
    soc_log_error("[OMX_CDKDMX]After Seek Get Stream Error Occurred!! code:%d \n", r);
    return SEEK_RETURN;
  }
  if (p->accurateMode) {
    p->accurateTarget = ms;
    p->accurateInProgress = 1;
    if (ms < p->out.timestamp) {
      int64_t again = int64_t(p->out.timestamp) - 1;
      SetSeekParam(p, again, 0, 1);
      r = p->front(CDMX_SEEK, 0, &p->seek, nullptr);
      if (r == -1 || r == -2 || r == -3) {
        end_all(p, h);
        return SEEK_RETURN;
      }
      if (r < 0) {
        soc_log_error("[OMX_CDKDMX] Seek Error : %d\n", r);
        p->accurateInProgress = 0;
        g_accurate_audio_seek_wait_flag = 0;
        return SEEK_RETURN;
      }
      if (p->bothStarted != 1) SOC_CDK_ADD_SeqHDR();
      if ((r = get_stream(p, &p->out)) < 0) {
        end_all(p, h);
        soc_log_error("[OMX_CDKDMX]After Seek Get Stream Error Occurred!! code:%d \n", r);
        return SEEK_RETURN;
      }
    }
    if (p->bothStarted == 1)
      SyncFlag[0] = 1;
    else
      FirstTimeStampFlag[0] = 0;
  } else if (p->bothStarted == 1) {
    SyncFlag[0] = SyncFlag[1] = 1;
  }
  soc_log_info("[OMX_CDKDMX]: Seek TimeStamp :%d \n", int(p->out.timestamp));
  return SEEK_FRAME;
}

bool scan_path(omx_cdkdmx_component_Private* p, OMX_BUFFERHEADERTYPE* h, bool video) {
  if (!video) {
    h->nFilledLen = 1;
    h->nOffset = 0;
    h->nFlags = OMX_BUFFERFLAG_DECODEONLY;
    return true;
  }
  int64_t target = p->lastVideoMs + (p->speed >= 2.0f ? 10 : -10);
  if (target < 0) {
    end_all(p, h);
    soc_log_info("[OMX_CDKDMX]Handling Scale Input Time is minus value ");
    return false;
  }
  SetSeekParam(p, target, 0, 1);
  int r = p->front(CDMX_SEEK, 0, &p->seek, nullptr);
  if (r < 0) {
    p->scanFrameDone = 1;
    end_all(p, h);
    soc_log_error("[OMX_CDKDMX]HandlingFastScan : VIDEO :Seek Error code:%d \n", r);
    return false;
  }
  if ((r = get_stream(p, &p->out)) < 0) {
    p->scanFrameDone = 1;
    end_all(p, h);
    soc_log_error("[OMX_CDKDMX]HandlingFastScan : VIDEO :Get Stream Error code:%d \n", r);
    return false;
  }
  SyncFlag[0] = 1;
  p->scanFrameDone = 0;
  return true;
}

// Drops frames until one holds the codec's sequence header; false when none came.
bool search_sequence_header(omx_cdkdmx_component_Private* p, OMX_BUFFERHEADERTYPE* h) {
  for (int n = 0; n < conSeqSearchFrames; ++n) {
    int r;
    while ((r = get_stream(p, &p->out)) >= 0 && p->out.length == 0)
      soc_log_info("[OMX_CDKDMX] Demuxer Output Len is zero, so do GET_STREAM again ");
    if (r < 0) {
      mark_end(p, r);
      h->nFlags = OMX_BUFFERFLAG_EOS;
      return false;
    }
    if (has_sequence_header(p->videoCodec, p->out.data, p->out.length)) {
      soc_log_info("%s", seq_message(p->videoCodec));
      soc_log_info("[OMX_CDKDMX]: Seq Hdr Searched~ !!!! \n");
      p->seqHeaderFound = 1;
      return true;
    }
    soc_log_info("[OMX_CDKDMX]: Seq Hdr not found~!!!! \n");
  }
  soc_log_info("[OMX_CDKDMX]:Seq Hdr not found during searching over 100 Frame ~!!!! \n");
  return false;
}

bool normal_read(omx_cdkdmx_component_Private* p, OMX_BUFFERHEADERTYPE* h, bool video) {
  int64_t t0 = 0;
  if (video) {
    t0 = now_us();
    if (cdkdmx_log_running()) SOC_fSetVideoFlag(1);
  }
  int r = get_stream(p, &p->out);
  if (r < 0) {
    mark_end(p, r);
    h->nFlags = OMX_BUFFERFLAG_EOS;
    return false;
  }
  if (video) {
    while (p->out.length < 12) {
      if ((r = get_stream(p, &p->out)) < 0) {
        mark_end(p, r);
        soc_log_error("[OMX_CDKDMX]Err Get Stream !! Err:%d[%d] \n", r, 0);
        return false;
      }
    }
  } else if (p->speed != 1.0f) {
    while (p->lastVideoMs > p->lastAudioMs) {
      if ((r = get_stream(p, &p->out)) < 0) {
        mark_end(p, r == CDMX_END_AUDIO ? r : CDMX_END_FILE);
        soc_log_error("[OMX_CDKDMX] HandlingScale Err Get Stream !! Err:%d[%d] \n", r, 1);
        return false;
      }
      p->lastAudioMs = p->out.timestamp;
    }
  }
  if (video && cdkdmx_log_running()) {
    SOC_fSetVideoFlag(0);
    cdkdmx_log_add(now_us() - t0);
  }
  if (uint32_t(p->out.length) > CDKDMX_READ_BUFFER_SIZE)
    std::fprintf(stderr, "[OMX_CDKDMX]: Buffer Overflow ~ [%d]!!!!! \n", int(p->out.length));
  return true;
}

// After the video reached the accurate target: audio before it is dropped.
bool accurate_reached(omx_cdkdmx_component_Private* p) {
  p->accurateInProgress = 0;
  g_accurate_audio_seek_wait_flag = 0;
  if (p->bothStarted == 1)
    SyncFlag[1] = 1;
  else
    FirstTimeStampFlag[1] = 0;
  p->request.wanted_type = CDMX_TYPE_AUDIO;
  do {
    int r = get_stream(p, &p->spareOut);
    if (r < 0) {
      mark_end(p, r == CDMX_END_AUDIO ? r : CDMX_END_FILE);
      soc_log_error("[OMX_CDKDMX] HandlingScale Err Get Stream !! Err:%d[%d] \n", r, 1);
      return false;
    }
  } while (p->spareOut.timestamp <= p->accurateTarget);
  p->request.wanted_type = CDMX_TYPE_VIDEO;
  std::fprintf(stderr, "START DISPLAYING FOR ACCURATE SEEK TIME [%lld][%d]\n", (long long)p->accurateTarget,
               int(p->out.timestamp));
  return true;
}

}  // namespace

namespace {

void fill_one(omx_cdkdmx_component_Private* p, OMX_BUFFERHEADERTYPE* h) {
  if (!p->started) {
    if (p->state != OMX_StateExecuting) return;
    tsem_down(p->startSem);
    tsem_up(p->startSem);
  }
  base_port_Record* clock = p->ports[CDKDMX_CLOCK_PORT];
  if (omx_tsem_count(clock->queueSem) > 0) {
    tsem_down(clock->queueSem);
    auto* b = static_cast<OMX_BUFFERHEADERTYPE*>(dequeue(clock->bufferQueue));
    if (b) clock->ReturnBufferFunction(clock, b);
  }
  h->nFilledLen = 0;
  h->nOffset = 0;
  h->nFlags = 0;
  const bool video = h->nOutputPortIndex == CDKDMX_VIDEO_PORT;
  const int stream = video ? 0 : 1;
  if (p->skipAudio && !video) {
    usleep(conEndWaitUs);  // the skipped branch cycles its buffers slowly
    h->nFilledLen = 1;
    return;
  }
  if (FirstTimeStampFlag[0] == 1 && FirstTimeStampFlag[1] == 1) p->bothStarted = 1;
  int32_t eos = p->eosState;
  if (eos == CDKDMX_EOS_ALL) {
    usleep(conEndWaitUs);
    h->nFlags = OMX_BUFFERFLAG_EOS;
    return;
  }
  if ((eos & 3) == 3) {
    h->nFlags = OMX_BUFFERFLAG_EOS;
    p->eosState = CDKDMX_EOS_ALL;
    return;
  }
  if (video) {
    p->request.wanted_type = CDMX_TYPE_VIDEO;
  } else {
    // A seek is taken on the video header; an audio header coming round first stays empty
    // until then, or it would carry a frame from before the seek (an ended video port takes
    // no seek, so the audio reads on).
    const bool seekPending = p->seekRequest.load() != CDKDMX_NO_SEEK && !(p->eosSent & 1u);
    if (g_accurate_audio_seek_wait_flag || seekPending) return;
    p->request.wanted_type = CDMX_TYPE_AUDIO;
  }
  if (video) video_waits(p, h);
  if (p->container == CONTAINER_TYPE_TS && p->selectionPending) {
    p->selectionPending = 0;
    int r = p->front(CDMX_SEL_STREAM, 0, &p->selection, &p->info);
    if (r < 0) {
      soc_log_error("[OMX_CDKDMX] [Err:%4d] demuxer select stream\n", r);
      p->front(CDMX_CLOSE, 0, nullptr, nullptr);
      return;
    }
  }
  bool go;
  if (video && p->seekRequest.load() != CDKDMX_NO_SEEK) {
    seek_result r = seek_path(p, h);
    go = r == SEEK_NONE ? normal_read(p, h, video) : r == SEEK_FRAME;
  } else if (scanning(p->speed)) {
    go = scan_path(p, h, video);
    if (!video) return;  // the audio header goes out empty-marked, nothing read
  } else if (video && !p->seqHeaderFound) {
    go = search_sequence_header(p, h);
  } else {
    go = normal_read(p, h, video);
  }
  if (!go) return;

  if (!p->accurateInProgress && p->seqHeaderFound && video && p->stepCount != 0) {
    if (--p->stepCount == 0) p->speed = 0.0f;
  }
  // A frame longer than the header or than the read request is dropped.
  if (p->out.length < 0 || uint32_t(p->out.length) > h->nAllocLen ||
      uint32_t(p->out.length) > CDKDMX_READ_BUFFER_SIZE) {
    std::fprintf(stderr, "[OMX_CDKDMX]In %s Buffer Size=%d less than Pkt size=%d buffer=%p port_index=%d \n",
                 "omx_cdkdmx_component_BufferMgmtCallback", int(h->nAllocLen), int(p->out.length),
                 static_cast<void*>(h), int(h->nOutputPortIndex));
    return;
  }
  if (p->firstTime == -1) {
    p->firstTime = p->out.timestamp;
    soc_log_info("[OMX_CDKDMX] Video Start Time:%d \n", int(p->firstTime));
  }
  if (p->out.length > 0) std::memcpy(h->pBuffer, p->out.data, size_t(p->out.length));
  h->nFilledLen = OMX_U32(p->out.length);
  h->nTimeStamp = OMX_TICKS(p->out.timestamp) * 1000;
  if (video) {
    h->fPlaySpeed = p->speed;
    p->lastVideoMs = p->out.timestamp;
  } else {
    p->lastAudioMs = p->out.timestamp;
  }
  bool accurate = p->accurateMode && p->accurateInProgress;
  if (accurate) {
    if (video && p->out.timestamp >= p->accurateTarget) {
      if (!accurate_reached(p)) return;
    } else {
      if (!video && p->out.timestamp >= p->accurateTarget) g_accurate_audio_seek_wait_flag = 1;
      h->nFlags |= OMX_BUFFERFLAG_DECODEONLY;
    }
  }
  if (!(accurate && !video) && FirstTimeStampFlag[stream] == 0) {
    h->nFlags |= OMX_BUFFERFLAG_STARTTIME;
    FirstTimeStampFlag[stream] = 1;
    std::fprintf(stderr, "[OMX_CDKDMX]: Send OMX_BUFFERFLAG_STARTTIME[%d] :%lld\n", int(h->nOutputPortIndex),
                 (long long)h->nTimeStamp);
  }
  if (SyncFlag[stream] == 1) {
    h->nFlags |= OMX_BUFFERFLAG_SYNCFRAME;
    SyncFlag[stream] = 0;
  }
}

}  // namespace

void omx_cdkdmx_seek_post(omx_cdkdmx_component_Private* p, OMX_TICKS us) { p->seekRequest.store(us); }

OMX_TICKS omx_cdkdmx_seek_take(omx_cdkdmx_component_Private* p) { return p->seekRequest.exchange(CDKDMX_NO_SEEK); }

// Each port sends one EOS buffer; after it the port's headers go back empty and unflagged, at
// most one per 10 ms, so an ended branch neither cycles EOS buffers nor spins while the other
// stream plays on, yet the decoder that lent them (it supplies the tunnel) gets them home when
// it leaves Executing before the demuxer does. Only when both have ended does the loop come
// round at once, and the 10 ms pause keeps that idle.
void omx_cdkdmx_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* h) {
  auto* p = omx_component_private<omx_cdkdmx_component_Private>(c);
  const bool video = h->nOutputPortIndex == CDKDMX_VIDEO_PORT;
  const uint32_t bit = video ? 1u : 2u;
  if (p->eosSent & bit) {
    h->nFilledLen = 0;
    h->nFlags = 0;
    if (p->eosSent == 3) usleep(conEndWaitUs);
    if ((p->eosState & 3) == 3) p->eosState = CDKDMX_EOS_ALL;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t us = int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    int64_t& last = p->handedBackUs[video ? 0 : 1];
    if (us - last >= int64_t(conEndWaitUs)) {
      last = us;
      p->handBackEmpty |= 1u << h->nOutputPortIndex;
    }
    return;
  }
  fill_one(p, h);
  if (h->nFlags & OMX_BUFFERFLAG_EOS) p->eosSent |= bit;
}
