// A one-port source of the music player in a test: the engine's kit instance registered, the
// file named, client buffers at Idle, and every buffer that comes back sent again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cdk_test_service.h"
#include "omx/omx_vendor.h"
#include "omx_audio_test_support.h"

class SourceRun {
 public:
  // The engine's part: a kit instance with its service table exists before the demuxer opens.
  SourceRun(const ComponentListEntry* list, const std::string& path)
      : table(cdk_test_service_table()), kit(cdk_test_register(&table)), c(list, "OMX.soc.demuxer.cdk_audio", &rec) {
    EXPECT_EQ(c.init_result(), OMX_ErrorNone);
    EXPECT_EQ(c->SetParameter(c, OMX_IndexVendorParamDecInputFileName, const_cast<char*>(path.c_str())),
              OMX_ErrorNone);
  }
  ~SourceRun() { stop(); }
  // Back to Loaded: the buffer thread has ended when it returns.
  void stop() {
    if (!running) return;
    running = false;
    omx_test_set_state(rec, c, OMX_StateIdle);
    c->SendCommand(c, OMX_CommandStateSet, OMX_StateLoaded, nullptr);
    omx_test_free(c, 0, out);
    rec.wait_state(c, OMX_StateLoaded);
  }
  // To Idle (Initialize) with client buffers: false when Idle is not reached.
  // The port's sizes are read before the command: Initialize writes the port's coding on the
  // message thread while the buffers are allocated.
  bool idle(int timeoutMs = kOmxWaitMs) {
    OMX_PARAM_PORTDEFINITIONTYPE def = omx_test_port_definition(c, 0);
    if (c->SendCommand(c, OMX_CommandStateSet, OMX_StateIdle, nullptr) != OMX_ErrorNone) return false;
    for (OMX_U32 i = 0; i < def.nBufferCountActual; ++i) {
      OMX_BUFFERHEADERTYPE* h = nullptr;
      if (c->AllocateBuffer(c, &h, 0, nullptr, def.nBufferSize) != OMX_ErrorNone) return false;
      out.push_back(h);
    }
    return rec.wait_state(c, OMX_StateIdle, timeoutMs);
  }
  void start() {
    ASSERT_TRUE(omx_test_set_state(rec, c, OMX_StateExecuting));
    running = true;
    for (OMX_BUFFERHEADERTYPE* h : out) ASSERT_EQ(c->FillThisBuffer(c, h), OMX_ErrorNone);
  }
  // Buffers come back until `eos` end-of-stream buffers (or `most` buffers) were seen; each is
  // sent again.
  std::vector<omx_test_done> run_to_eos(size_t eos = 1, std::function<void(size_t)> each = nullptr,
                                        size_t most = SIZE_MAX) {
    std::vector<omx_test_done> got;
    size_t ends = 0;
    while (ends < eos && got.size() < most) {
      if (!rec.wait_done(false, seen + 1)) break;
      std::vector<omx_test_done> all = rec.done(false);
      for (; seen < all.size(); ++seen) {
        if (all[seen].flags & OMX_BUFFERFLAG_EOS) ++ends;
        got.push_back(all[seen]);
        if (each) each(got.size());
        all[seen].header->nFilledLen = 0;
        all[seen].header->nFlags = 0;
        c->FillThisBuffer(c, all[seen].header);
      }
    }
    return got;
  }
  // Buffers come back until at least n were seen or an end of stream.
  std::vector<omx_test_done> run_for(size_t n) { return run_to_eos(1, nullptr, n); }
  size_t seen = 0;  // buffers back so far
  cdk_service_table_t table;
  void* kit;
  OmxEventRecorder rec;
  OmxTestComponent c;
  std::vector<OMX_BUFFERHEADERTYPE*> out;
  bool running = false;
};
