// CPU time of decoding one minute of 1080p H.264 through the video decoder component (access
// units into its input port, frame descriptors out, each frame released after the next, as the
// renderer does) against libavcodec decoding the same units directly with one thread. Prints
// both and their ratio (target: at most 1.15). Runs in a fresh device root of its own and
// removes it.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "board/board.h"
#include "bench_root.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "media_fixture.h"
#include "components/omx_cdkvdec_component.h"
#include "omx/omx_core.h"
#include "soc_log.h"
#include "sys/soc_mem.h"
#include "vdec_test_util.h"

namespace {

// Decodes the same access units directly with libavcodec and then through the OMX component, and
// compares process CPU time, which sums the work of every thread. component_decode plays the
// client: its callbacks queue returned buffers in bench_client_t under one lock, and its loop
// takes the queues, refills the inputs and hands the outputs back. State changes are waited for by
// count, so the commands must keep the order Idle, Executing, Idle, Loaded.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Takes a copy, so the caller's vector keeps its run order. The vector must not be empty; seven
// values give index 3, the fourth smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long direct_decode(const std::vector<std::vector<uint8_t>>& units) {
  long frames = 0;
  vdec_test_av_decode(AV_CODEC_ID_H264, units, {}, 0, 0, [&](const AVFrame*) { ++frames; });
  return frames;
}

// The client side of the component: a queue of returned buffers under one lock.
struct bench_client_t {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
  std::vector<OMX_BUFFERHEADERTYPE*> emptied, filled;
  // Counts completed state changes, not the state itself: 1 is the first Idle, 2 Executing, 3 Idle
  // again, 4 Loaded.
  int state_done = 0;
  bool eos = false;
};

OMX_ERRORTYPE on_event(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE e, OMX_U32 d1, OMX_U32, OMX_PTR) {
  auto* b = static_cast<bench_client_t*>(app);
  pthread_mutex_lock(&b->lock);
  if (e == OMX_EventCmdComplete && d1 == OMX_CommandStateSet) ++b->state_done;
  pthread_cond_broadcast(&b->cond);
  pthread_mutex_unlock(&b->lock);
  return OMX_ErrorNone;
}
OMX_ERRORTYPE on_empty(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
  auto* b = static_cast<bench_client_t*>(app);
  pthread_mutex_lock(&b->lock);
  b->emptied.push_back(h);
  pthread_cond_broadcast(&b->cond);
  pthread_mutex_unlock(&b->lock);
  return OMX_ErrorNone;
}
OMX_ERRORTYPE on_fill(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
  auto* b = static_cast<bench_client_t*>(app);
  pthread_mutex_lock(&b->lock);
  b->filled.push_back(h);
  // Set under the same lock as the push, so the loop can't see the end flag without finding its
  // buffer in the queue.
  if (h->nFlags & OMX_BUFFERFLAG_EOS) b->eos = true;
  pthread_cond_broadcast(&b->cond);
  pthread_mutex_unlock(&b->lock);
  return OMX_ErrorNone;
}

// Since n is a running total, a change that completes before this call is not missed. The loop
// also covers wakeups caused by buffer callbacks.
void wait_state(bench_client_t* b, int n) {
  pthread_mutex_lock(&b->lock);
  while (b->state_done < n) pthread_cond_wait(&b->cond, &b->lock);
  pthread_mutex_unlock(&b->lock);
}

// Asks the port for its own buffer count and size, and the component allocates the memory; the
// headers go back through FreeBuffer on the same port.
std::vector<OMX_BUFFERHEADERTYPE*> allocate(OMX_COMPONENTTYPE* c, OMX_U32 port) {
  OMX_PARAM_PORTDEFINITIONTYPE d{};
  setHeader(&d, sizeof d);
  d.nPortIndex = port;
  c->GetParameter(c, OMX_IndexParamPortDefinition, &d);
  std::vector<OMX_BUFFERHEADERTYPE*> v(d.nBufferCountActual);
  for (auto& h : v) c->AllocateBuffer(c, &h, port, nullptr, d.nBufferSize);
  return v;
}

// Returns the number of frame descriptors received, or -1 when Init fails. Creation, state changes
// and teardown all fall inside the caller's timing.
long component_decode(const std::vector<std::vector<uint8_t>>& units, int w, int h) {
  bench_client_t b;
  OMX_CALLBACKTYPE cb = {on_event, on_empty, on_fill};
  auto* c = static_cast<OMX_COMPONENTTYPE*>(SOC_calloc(1, sizeof(OMX_COMPONENTTYPE)));
  if (omx_cdkvdec_component_Init(c) != OMX_ErrorNone) return -1;
  c->SetCallbacks(c, &cb, &b);
  cdmx_info_t info{};
  info.width = w;
  info.height = h;
  info.frame_rate = 25000;
  info.video_fourcc = cdk_fourcc("H264");
  c->SetParameter(c, OMX_IndexVendorParamCDKDMXInfo, &info);
  c->SendCommand(c, OMX_CommandStateSet, OMX_StateIdle, nullptr);
  // In OpenMAX IL the move to Idle completes only when the ports have their buffers, so allocation
  // stands between the command and the wait.
  std::vector<OMX_BUFFERHEADERTYPE*> in = allocate(c, 0), out = allocate(c, 1);
  wait_state(&b, 1);
  c->SendCommand(c, OMX_CommandStateSet, OMX_StateExecuting, nullptr);
  wait_state(&b, 2);
  for (OMX_BUFFERHEADERTYPE* o : out) c->FillThisBuffer(c, o);

  // The inputs the client holds at the moment; the full list stays in "in" for freeing at the end.
  std::vector<OMX_BUFFERHEADERTYPE*> free_in = in;
  long frames = 0;
  int32_t shown = -1;  // released after the next frame, as the renderer does
  size_t next = 0;
  bool eos_sent = false;
  for (;;) {
    pthread_mutex_lock(&b.lock);
    // Sleeps only when there is nothing to do. Once the end has been sent, free inputs no longer
    // count as work, or the loop would spin until the last frame.
    while (b.emptied.empty() && b.filled.empty() && !b.eos && (free_in.empty() || eos_sent))
      pthread_cond_wait(&b.cond, &b.lock);
    free_in.insert(free_in.end(), b.emptied.begin(), b.emptied.end());
    b.emptied.clear();
    std::vector<OMX_BUFFERHEADERTYPE*> filled;
    // The queue is taken whole and the lock dropped before any call into the component, because a
    // callback made from inside such a call would need the same lock.
    filled.swap(b.filled);
    const bool eos = b.eos;
    pthread_mutex_unlock(&b.lock);
    for (OMX_BUFFERHEADERTYPE* o : filled) {
      if (o->nFilledLen == sizeof(vdec_disp_frame_t)) {
        ++frames;
        vdec_disp_frame_t d;
        std::memcpy(&d, o->pBuffer, sizeof d);
        // With display indexes 5 and then 7, index 5 is released when 7 arrives; the last frame is
        // never released here.
        if (shown >= 0) c->SetConfig(c, OMX_IndexVendorConfigReleaseDisplayIndex, &shown);
        shown = d.disp_index;
      }
      if (!eos) c->FillThisBuffer(c, o);
    }
    if (eos) break;
    while (!free_in.empty() && !eos_sent) {
      OMX_BUFFERHEADERTYPE* i = free_in.back();
      free_in.pop_back();
      if (next < units.size()) {
        const auto& u = units[next];
        std::memcpy(i->pBuffer, u.data(), u.size());
        i->nFilledLen = static_cast<OMX_U32>(u.size());
        i->nFlags = 0;
        // OMX ticks are microseconds, so units are 40 ms apart: unit 25 is stamped 1000000, one
        // second.
        i->nTimeStamp = static_cast<OMX_TICKS>(next) * 40000;
        ++next;
      } else {
        // The end travels in an empty buffer of its own after the last unit, so three units take
        // four input buffers.
        i->nFilledLen = 0;
        i->nFlags = OMX_BUFFERFLAG_EOS;
        eos_sent = true;
      }
      i->nOffset = 0;
      c->EmptyThisBuffer(c, i);
    }
  }
  c->SendCommand(c, OMX_CommandStateSet, OMX_StateIdle, nullptr);
  wait_state(&b, 3);
  c->SendCommand(c, OMX_CommandStateSet, OMX_StateLoaded, nullptr);
  // The move to Loaded completes only when the buffers are freed, so waiting for it before these
  // loops would not end.
  for (OMX_BUFFERHEADERTYPE* i : in) c->FreeBuffer(c, 0, i);
  for (OMX_BUFFERHEADERTYPE* o : out) c->FreeBuffer(c, 1, o);
  wait_state(&b, 4);
  c->ComponentDeInit(c);
  SOC_free(c);
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : soc_test_media("bench_1080p.h264");
  vdec_test_stream_t stream;
  if (path.empty() || !vdec_test_read(path, &stream)) {
    std::fprintf(stderr, "no sample file\n");
    return 1;
  }
  BenchRoot root("/tmp/vdec_bench.XXXXXX");
  if (!root.ok()) {
    std::fprintf(stderr, "no device root\n");
    return 1;
  }
  vdec_test_kit_t kit{};
  vdec_test_kit_setup(&kit, true);
  const std::vector<std::vector<uint8_t>>& units = stream.units;
  const int w = stream.width, h = stream.height;

  // Seven alternating pairs; the median of each and of the pairs' ratios: a busy machine
  // slows one run, not the figure.
  constexpr int conPairs = 7;
  long direct = 0, through = 0;
  std::vector<double> direct_s, comp_s, ratios;
  for (int run = 0; run < conPairs; ++run) {
    double t = cpu_seconds();
    direct = direct_decode(units);
    direct_s.push_back(cpu_seconds() - t);
    // The component's lines are quiet while it runs.
    soc_log_scope quiet(soc_log_level::off);
    t = cpu_seconds();
    through = component_decode(units, w, h);
    comp_s.push_back(cpu_seconds() - t);
    // Taken within a pair, so a slow spell that hits both halves cancels out: 2.2 s over 2.0 s and
    // 3.3 s over 3.0 s both give 1.10.
    ratios.push_back(comp_s.back() / direct_s.back());
  }

  std::printf("file: %s (%dx%d, %zu units), %d pairs\n", path.c_str(), w, h, units.size(), conPairs);
  std::printf("libavcodec direct:   %ld frames, median %.2f s CPU\n", direct, median(direct_s));
  std::printf("through component:   %ld frames, median %.2f s CPU\n", through, median(comp_s));
  const double ratio = median(ratios);
  std::printf("ratio component/direct, median of pairs: %.3f (target <= 1.15) %s\n", ratio, ratio <= 1.15 ? "ok" : "OVER");
  // The status reflects only the frame counts of the last pair; a ratio over the target is printed
  // but does not change it.
  return through == direct ? 0 : 2;
}
