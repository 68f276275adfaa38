// The audio demuxer's buffer step: one frame per output buffer, position requests, scan and
// the end of the stream.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "omx_cdkadmx_component.h"
#include "omx/omx_component_util.h"
#include "soc_log.h"

namespace {

constexpr auto priv_of = omx_component_private<omx_cdkadmx_component_Private>;

void end_of_stream(OMX_BUFFERHEADERTYPE* out) {
  out->nFlags |= OMX_BUFFERFLAG_EOS;
  out->nEOSErrorCode = 0;
}

// The source loop asks again at once for a buffer without data: a step that hands back none
// waits first, so an idle demuxer does not spin.
void idle_wait() { usleep(CDKADMX_EOS_WAIT_US); }

// false when the frame is dropped (scan) or the stream ends here.
bool scan_passes(omx_cdkadmx_component_Private* p, const omx_cdkadmx_scan& s, OMX_BUFFERHEADERTYPE* out) {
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
    cdmx_seek_t seek = {int32_t(-back), 0};
    cdmx_output_t ignored{};
    p->front(CDMX_SEEK, 0, &seek, &ignored);
    omx_cdkadmx_set_counter(p, 0);
    return false;
  }
  // Rewound to the start: the stream ends here.
  if (!p->scanEndSent) {
    omx_base_component_report(p, OMX_EventBufferFlag, 1, 1, nullptr);
    p->scanEndSent = true;
  }
  end_of_stream(out);
  return false;
}

}  // namespace

void omx_cdkadmx_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* out) {
  omx_cdkadmx_component_Private* p = priv_of(c);
  out->nFilledLen = 0;
  out->nOffset = 0;
  if (p->eosSent) {
    idle_wait();
    end_of_stream(out);
    return;
  }
  if (!p->initialised) {
    idle_wait();
    return;
  }
  omx_cdkadmx_take t = omx_cdkadmx_take_settings(p);
  if (t.seek) {
    cdmx_seek_t seek = {t.seekMs, 1};
    cdmx_output_t ignored{};
    p->front(CDMX_SEEK, 0, &seek, &ignored);
    out->nFlags |= OMX_BUFFERFLAG_STARTTIME;
  }
  p->out = {};
  int r = p->front(CDMX_GETSTREAM, 0, &p->request, &p->out);
  if (r == CDMX_END_FILE || r == CDMX_END_AUDIO) {
    end_of_stream(out);
    p->eosSent = 1;
    return;
  }
  // A frame the output cannot hold is treated like a read error: the next step tries again.
  if (r < 0 || p->out.length < 0 || OMX_U32(p->out.length) > out->nAllocLen || (p->out.length > 0 && !p->out.data)) {
    idle_wait();
    return;
  }
  if (!scan_passes(p, t.scan, out)) return;
  memcpy(out->pBuffer, p->out.data, size_t(p->out.length));
  out->nFilledLen = OMX_U32(p->out.length);
  out->nTimeStamp = OMX_TICKS(p->out.timestamp);
  p->lastTimeMs = p->out.timestamp;
  if (p->out.end_flag) {
    end_of_stream(out);
    p->initialised = 0;
    p->eosSent = 1;  // empty end-of-stream buffers follow every 10 ms
    soc_log_info("Bufferflag eos!!!");
  }
}
