// The audio demuxer's buffer step: one frame per output buffer, position requests, scan and
// the end of the stream.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "omx_cdkadmx_component.h"
#include "omx/omx_component_util.h"
#include "soc_log.h"

namespace {

constexpr auto priv_of = omx_component_private<omx_cdkadmx_component_Private>;

int64_t now_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

bool omx_cdkadmx_is_end(int readResult) {
  return readResult == CDMX_END_FILE || readResult == CDMX_END_AUDIO || readResult == CDMX_END_AUDIO_FILE;
}

void omx_cdkadmx_end_of_stream(OMX_BUFFERHEADERTYPE* out, OMX_U32 error) {
  out->nFlags |= OMX_BUFFERFLAG_EOS;
  out->nEOSErrorCode = error;
}

// The source loop asks again at once for a buffer without data: a step that hands back none
// waits first, so an idle demuxer does not spin.
void omx_cdkadmx_idle_wait() { usleep(CDKADMX_EOS_WAIT_US); }

void omx_cdkadmx_seek(omx_cdkadmx_component_Private* p, int32_t ms, int32_t mode) {
  cdmx_seek_t seek = {ms, mode};
  cdmx_output_t ignored{};
  p->front(CDMX_SEEK, 0, &seek, &ignored);
}

int omx_cdkadmx_read_frame(omx_cdkadmx_component_Private* p) {
  p->out = {};
  if (!p->measureTime) return p->front(CDMX_GETSTREAM, 0, &p->request, &p->out);
  const int64_t start = now_us();
  int r = p->front(CDMX_GETSTREAM, 0, &p->request, &p->out);
  const int64_t took = now_us() - start;
  admx_performance.max_time = std::max(admx_performance.max_time, took);
  admx_performance.total_time += took;
  ++admx_performance.count;
  return r;
}

bool omx_cdkadmx_scan_passes(omx_cdkadmx_component_Private* p, const omx_cdkadmx_scan& s, OMX_BUFFERHEADERTYPE* out,
                             OMX_U32 jumpFlags) {
  if (s.count <= 1) return true;
  if (s.countMode == 1) {
    if (s.counter > 1) {
      omx_cdkadmx_set_counter(p, s.counter - 1);
      return false;
    }
    omx_cdkadmx_set_counter(p, s.count);
    return true;
  }
  if (s.counter == 0) {
    omx_cdkadmx_set_counter(p, s.count);
    return true;
  }
  int64_t back = int64_t(s.stepMs) * s.counter;
  if (back < p->out.timestamp) {
    omx_cdkadmx_seek(p, int32_t(-back), 0);
    omx_cdkadmx_set_counter(p, 0);
    out->nFlags |= jumpFlags;
    return false;
  }
  // Rewound to the start: the stream ends here.
  if (!p->scanEndSent) {
    omx_base_component_report(p, OMX_EventBufferFlag, 1, 1, nullptr);
    p->scanEndSent = true;
  }
  omx_cdkadmx_end_of_stream(out);
  return false;
}

void omx_cdkadmx_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* out) {
  omx_cdkadmx_component_Private* p = priv_of(c);
  out->nFilledLen = 0;
  out->nOffset = 0;
  if (p->eosSent) {
    omx_cdkadmx_idle_wait();
    omx_cdkadmx_end_of_stream(out);
    return;
  }
  if (!p->initialised) {
    omx_cdkadmx_idle_wait();
    return;
  }
  omx_cdkadmx_take t = omx_cdkadmx_take_settings(p);
  if (t.seek) {
    omx_cdkadmx_seek(p, t.seekMs, 1);
    out->nFlags |= OMX_BUFFERFLAG_STARTTIME;
  }
  int r = omx_cdkadmx_read_frame(p);
  if (omx_cdkadmx_is_end(r)) {
    omx_cdkadmx_end_of_stream(out);
    p->eosSent = 1;
    return;
  }
  // A frame the output cannot hold is treated like a read error: the next step tries again.
  if (r < 0 || p->out.length < 0 || OMX_U32(p->out.length) > out->nAllocLen || (p->out.length > 0 && !p->out.data)) {
    omx_cdkadmx_idle_wait();
    return;
  }
  if (!omx_cdkadmx_scan_passes(p, t.scan, out, 0)) return;
  memcpy(out->pBuffer, p->out.data, size_t(p->out.length));
  out->nFilledLen = OMX_U32(p->out.length);
  out->nTimeStamp = OMX_TICKS(p->out.timestamp);
  p->lastTimeMs = p->out.timestamp;
  if (p->out.end_flag) {
    omx_cdkadmx_end_of_stream(out);
    p->initialised = 0;
    p->eosSent = 1;  // empty end-of-stream buffers follow every 10 ms
    soc_log_info("Bufferflag eos!!!\n");
  }
}
