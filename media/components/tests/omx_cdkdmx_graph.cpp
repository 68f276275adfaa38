/*
 * Builds and runs a whole playback graph for the tests: the demuxer sends video to a test sink and
 * audio through the decoder to the ALSA sink, with a clock tunnelled to the demuxer and the ALSA
 * sink. The constructor creates the components and installs the hook that passes the decoder's
 * format on. After that the calls go start, wait_end, stop, and all of them depend on the one
 * recorder the components share.
 */
#include "omx_cdkdmx_graph.h"

#include "components/omx_alsasink_component.h"
#include "components/omx_cdkadec_component.h"
#include "components/omx_cdkdmx_component.h"
#include "components/omx_clocksrc_component.h"
#include "omx/omx_vendor.h"
#include "omx_audio_test_support.h"

namespace {

const ComponentListEntry conGraph[] = {
    {0, "OMX.soc.demuxer.cdk", omx_cdkdmx_component_Init},
    {2, "OMX.soc.audio_decoder.cdk", omx_cdkadec_component_Init},
    {5, "OMX.soc.alsa.alsasink", omx_alsasink_component_Init},
    {6, "OMX.soc.clocksrc", omx_clocksrc_component_Init},
    {-1, "", nullptr},
};

constexpr int conGraphWaitMs = 10000;

}  // namespace

dmx_audio_graph::dmx_audio_graph()
    : dmx(conGraph, "OMX.soc.demuxer.cdk", &rec),
      vsink(g_omx_test_components, "OMX.test.sink.video", &rec),
      dec(conGraph, "OMX.soc.audio_decoder.cdk", &rec),
      clock(conGraph, "OMX.soc.clocksrc", &rec),
      sink(conGraph, "OMX.soc.alsa.alsasink", &rec) {
  // The engine's answer to the decoder's format announcement.
  rec.onEvent = [this](const omx_test_event& e) {
    if (e.component != dec.get() || e.event != OMX_EventPortSettingsChanged) return;
    auto pcm = omx_test_with_header<OMX_AUDIO_PARAM_PCMMODETYPE>();
    dec->GetParameter(dec, OMX_IndexParamAudioPcm, &pcm);
    // The record now addresses the sink's input port instead of the decoder.
    pcm.nPortIndex = 0;
    sink->SetParameter(sink, OMX_IndexParamAudioPcm, &pcm);
  };
}

bool dmx_audio_graph::start(const cdmx_info_t& info, int container) {
  for (OMX_HANDLETYPE c : {dmx.get(), vsink.get(), dec.get(), clock.get(), sink.get()})
    if (!c) return false;
  // The two components read the same index differently: the demuxer takes a bare number, the
  // decoder a full record.
  OMX_U32 number = OMX_U32(container);
  auto a = omx_test_with_header<OMX_VENDOR_AUDIOINFOTYPE>();
  a.nContainerType = number;
  // SetParameter wants a pointer it may write through, and info is const.
  cdmx_info_t copy = info;
  if (dmx->SetParameter(dmx, OMX_INDEXTYPE(OMX_IndexVendorParamContainerType), &number) != OMX_ErrorNone ||
      dec->SetParameter(dec, OMX_INDEXTYPE(OMX_IndexVendorParamContainerType), &a) != OMX_ErrorNone ||
      dmx->SetParameter(dmx, OMX_INDEXTYPE(OMX_IndexVendorParamCDKDMXInfo), &copy) != OMX_ErrorNone ||
      dec->SetParameter(dec, OMX_INDEXTYPE(OMX_IndexVendorParamCDKDMXInfo), &copy) != OMX_ErrorNone)
    return false;
  // The null video sink empties frames far quicker than the demuxer sends them: they gather.
  omx_base_private(vsink.get())->ports[0]->nGatherWake = 3;
  // No renderer: the clock's video port is off.
  if (!omx_test_disable_port(rec, clock, 0)) return false;
  if (OMX_SetupTunnel(clock, 1, sink, 1) != OMX_ErrorNone || OMX_SetupTunnel(clock, 2, dmx, 2) != OMX_ErrorNone ||
      OMX_SetupTunnel(dmx, 1, dec, 0) != OMX_ErrorNone || OMX_SetupTunnel(dec, 1, sink, 0) != OMX_ErrorNone ||
      OMX_SetupTunnel(dmx, 0, vsink, 0) != OMX_ErrorNone)
    return false;
  auto ref = omx_test_with_header<OMX_TIME_CONFIG_ACTIVEREFCLOCKTYPE>();
  // The audio sink sets the pace, and the clock follows it.
  ref.eClock = OMX_TIME_RefClockAudio;
  if (clock->SetConfig(clock, OMX_IndexConfigTimeActiveRefClock, &ref) != OMX_ErrorNone) return false;
  if (!omx_test_graph_state(rec, {sink, dec, vsink, dmx, clock}, OMX_StateIdle, conGraphWaitMs)) return false;
  // Opened once the graph is Idle and before data flows in Executing.
  if (omx_test_alsa_open(sink) != OMX_ErrorNone) return false;
  auto state = omx_test_with_header<OMX_TIME_CONFIG_CLOCKSTATETYPE>();
  state.eState = OMX_TIME_ClockStateWaitingForStartTime;
  // Bit 1 stands for clock port 1, which is tunnelled to the sink, so time starts with the sink's
  // first stamp.
  state.nWaitMask = 0x2;  // the sink alone
  if (clock->SetConfig(clock, OMX_IndexConfigTimeClockState, &state) != OMX_ErrorNone) return false;
  return omx_test_graph_state(rec, {sink, dec, vsink, dmx, clock}, OMX_StateExecuting, conGraphWaitMs);
}

// Waits on the sink, the last component of the audio path, so the end has passed through the
// demuxer and decoder before this returns true.
bool dmx_audio_graph::wait_end(int timeoutMs) {
  return rec.wait_for(sink, OMX_EventBufferFlag, 0, OMX_BUFFERFLAG_EOS, timeoutMs);
}

// The sources of data are told first and the clock last. If Idle is not reached in time, Loaded is
// not requested.
bool dmx_audio_graph::stop() {
  return omx_test_graph_state(rec, {dmx, dec, vsink, sink, clock}, OMX_StateIdle, conGraphWaitMs) &&
         omx_test_graph_state(rec, {dmx, dec, vsink, sink, clock}, OMX_StateLoaded, conGraphWaitMs);
}
