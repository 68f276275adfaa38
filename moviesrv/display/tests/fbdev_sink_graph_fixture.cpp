/*
 * Builds and drives a two-component OMX graph in which the test feeds the frame-buffer sink and a
 * tunnelled clock times it. The calls go configure_sink, start_graph, feed_bytes as often as
 * wanted, then stop_graph. The buffer headers allocated at start are reused in turn by feed_bytes
 * and freed at the stop. Released display indices come in through the event callback and are
 * collected under the mutex.
 */
#include "fbdev_sink_graph_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "components/omx_clocksrc_component.h"
#include "omx_fbdev_sink_component.h"
#include "omx/omx_vendor.h"

const ComponentListEntry conFbdevGraphComponents[] = {
    {0, "OMX.soc.fbdev.fbdev_sink", omx_fbdev_sink_component_Init},
    {1, "OMX.soc.clocksrc", omx_clocksrc_component_Init},
    {-1, "", nullptr},
};

FbdevSinkGraph::FbdevSinkGraph() {
  rec.onEvent = [this](const omx_test_event& e) {
    // Other events pass through here too, and their data need not point to an int32_t, so the
    // index is read only after this check.
    if (e.event != OMX_EVENTTYPE(OMX_EventVendorReleaseDisplayIndex)) return;
    std::lock_guard<std::mutex> hold(mutex);
    released.push_back(*static_cast<int32_t*>(e.data));
  };
}

OMX_ERRORTYPE FbdevSinkGraph::set(OMX_U32 index, void* config) {
  return sink->SetConfig(sink, OMX_INDEXTYPE(index), config);
}

void FbdevSinkGraph::configure_sink(uint32_t frameW, uint32_t frameH, uint32_t picW, uint32_t picH, bool software,
                                    uint32_t mode) {
  ASSERT_EQ(sink.init_result(), OMX_ErrorNone);
  OMX_PARAM_PORTDEFINITIONTYPE def = omx_test_port_definition(sink, 0);
  def.format.video.nFrameWidth = frameW;
  def.format.video.nFrameHeight = frameH;
  ASSERT_EQ(sink->SetParameter(sink, OMX_IndexParamPortDefinition, &def), OMX_ErrorNone);
  uint32_t size[2] = {picW, picH};
  ASSERT_EQ(set(OMX_IndexVendorConfigInputSize, size), OMX_ErrorNone);
  uint32_t soft = software ? 1 : 0;
  ASSERT_EQ(set(OMX_IndexVendorConfigSoftwareDecoder, &soft), OMX_ErrorNone);
  uint32_t dm[2] = {0, mode};
  ASSERT_EQ(set(OMX_IndexVendorConfigDisplayMode, dm), OMX_ErrorNone);
}

void FbdevSinkGraph::start_graph() {
  ASSERT_TRUE(omx_test_disable_port(rec, clock, 1));
  ASSERT_TRUE(omx_test_disable_port(rec, clock, 2));
  ASSERT_EQ(OMX_SetupTunnel(clock, 0, sink, 1), OMX_ErrorNone);
  OMX_TIME_CONFIG_CLOCKSTATETYPE wait{};
  setHeader(&wait, sizeof wait);
  wait.eState = OMX_TIME_ClockStateWaitingForStartTime;
  // Bit 0 stands for clock port 0, the one tunnelled to the sink: the clock waits for that port's
  // start time, which the tests mark with OMX_BUFFERFLAG_STARTTIME on the first frame.
  wait.nWaitMask = 0x1;
  ASSERT_EQ(clock->SetConfig(clock, OMX_IndexConfigTimeClockState, &wait), OMX_ErrorNone);
  ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
  ASSERT_EQ(clock->SendCommand(clock, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone);
  // Idle is reached only once the enabled port has its buffers, so allocation has to come between
  // the Idle commands and the waits below.
  headers = omx_test_allocate(sink, 0);
  ASSERT_FALSE(headers.empty());
  ASSERT_TRUE(rec.wait_state(sink, OMX_StateIdle));
  ASSERT_TRUE(rec.wait_state(clock, OMX_StateIdle));
  ASSERT_TRUE(omx_test_graph_state(rec, {sink, clock}, OMX_StateExecuting));
}

void FbdevSinkGraph::stop_graph() {
  EXPECT_TRUE(omx_test_graph_state(rec, {sink, clock}, OMX_StateIdle));
  ASSERT_EQ(sink->SendCommand(sink, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
  ASSERT_EQ(clock->SendCommand(clock, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
  omx_test_free(sink, 0, headers);
  EXPECT_TRUE(rec.wait_state(sink, OMX_StateLoaded));
  EXPECT_TRUE(rec.wait_state(clock, OMX_StateLoaded));
}

void FbdevSinkGraph::feed_bytes(const void* bytes, size_t size, OMX_TICKS t, OMX_U32 flags) {
  // Header reuse waits for its earlier use to finish: with 4 headers and sent at 4, one buffer
  // must be done before header 0 is filled again.
  if (sent >= headers.size()) {
    ASSERT_TRUE(rec.wait_done(true, sent - headers.size() + 1));
  }
  OMX_BUFFERHEADERTYPE* h = headers[sent % headers.size()];
  std::memcpy(h->pBuffer, bytes, size);
  h->nFilledLen = (OMX_U32)size;
  h->nOffset = 0;
  h->nFlags = flags;
  h->nTimeStamp = t;
  h->fPlaySpeed = 1.0f;
  h->nInputPortIndex = 0;
  ASSERT_EQ(sink->EmptyThisBuffer(sink, h), OMX_ErrorNone);
  ++sent;
  ASSERT_TRUE(rec.wait_done(true, sent));
}

std::vector<int32_t> FbdevSinkGraph::releases() {
  std::lock_guard<std::mutex> hold(mutex);
  return released;
}
