/*
 * Runs 16-bit stereo PCM through the five-band equaliser from an input port to an output port, or
 * copies it when the equaliser does not apply. SetConfig stores switch, mode, rate and user values
 * in a locked settings block; the buffer callback takes a snapshot of it for each buffer,
 * redesigns the bands when a new mode is pending, splits the frames into two channel buffers,
 * filters each and interleaves them again. The equaliser library keeps its bands process-wide, so
 * the constructor claims the instance count before it initialises the library, and the destructor
 * gives the claim back.
 */
#include "omx_deq_component.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include "components/omx_component_instance.h"
#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_filter.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "soc_audio_eq.h"

// SetConfig on the engine's thread hands the settings to the buffer thread under the lock.
struct omx_deq_settings {
  // Guards the fields below. It is held only for short copies, so SetConfig does not wait while a
  // block is filtered.
  std::mutex lock;
  int on = 0;
  int mode = 0;
  int rate = 0;
  std::array<int, EQ_BANDS> user{};
  // Set with a new mode and cleared by the next take_settings, so one change leads to at most one
  // design of the bands.
  bool pending = false;
  bool filterable = true;  // 16-bit stereo: other PCM formats go through unchanged
};

namespace {

std::atomic<int> g_noDeqCompInstance{0};

constexpr OMX_U32 conPorts = 2;
constexpr omx_component_ports conAudioPorts = {0, conPorts - 1};
constexpr OMX_U32 conBufferSize = 0x40000;
// Floor for the channel buffers, in samples per channel. The default port buffer gives the same
// number: 0x40000 / 4 = 65536.
constexpr OMX_U32 conMinSamples = 65536;
constexpr OMX_U32 conFrameBytes = 4;

const OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.soc.index.config.deq.onoff", OMX_INDEXTYPE(OMX_IndexVendorConfigDeqOnOff)},
    {"OMX.soc.index.config.deq.mode", OMX_INDEXTYPE(OMX_IndexVendorConfigDeqMode)},
};

constexpr auto deq_of = omx_component_private<omx_deq_component_Private>;

struct Snapshot {
  int on, mode, rate;
  std::array<int, EQ_BANDS> user;
  bool pending;
  bool filterable;
};

// Copies the settings and clears the pending flag in one locked step: a SetConfig that comes later
// sets the flag again, and the next buffer sees it.
Snapshot take_settings(omx_deq_settings& s) {
  std::lock_guard<std::mutex> guard(s.lock);
  Snapshot snap{s.on, s.mode, s.rate, s.user, s.pending, s.filterable};
  s.pending = false;
  return snap;
}

void equalise(omx_deq_component_Private* p, const uint8_t* in, uint8_t* out, OMX_U32 frames) {
  // memcpy per sample: a client's offset may leave the bytes unaligned.
  for (OMX_U32 i = 0; i < frames; ++i) {
    memcpy(&p->left[i], in + i * conFrameBytes, 2);
    memcpy(&p->right[i], in + i * conFrameBytes + 2, 2);
  }
  // The last argument selects the filter history of one side, so it must stay tied to the same
  // channel from buffer to buffer.
  soc_audio_eq_filtering(p->left, static_cast<int>(frames), 0);
  soc_audio_eq_filtering(p->right, static_cast<int>(frames), 1);
  for (OMX_U32 i = 0; i < frames; ++i) {
    memcpy(out + i * conFrameBytes, &p->left[i], 2);
    memcpy(out + i * conFrameBytes + 2, &p->right[i], 2);
  }
}

}  // namespace

void omx_deq_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input,
                                          OMX_BUFFERHEADERTYPE* output) {
  omx_deq_component_Private* p = deq_of(component);
  // What the output cannot hold stays at the front of the input for the next output.
  OMX_U32 n = std::min(input->nFilledLen, output->nAllocLen);
  const uint8_t* in = input->pBuffer + input->nOffset;
  Snapshot s = take_settings(*p->settings);
  if (!s.on || s.mode == 0 || !s.filterable) {
    memcpy(output->pBuffer, in, n);
  } else {
    // The design rewrites the bands that equalise reads, so it runs here, on the filtering thread
    // and between blocks.
    if (s.pending) soc_audio_eq_mode_set(s.mode, s.user.data(), s.rate);
    // One block per channel per buffer; frames past the channel buffers and a trailing half
    // frame go through unchanged.
    OMX_U32 frames = std::min(n / conFrameBytes, p->capacity);
    equalise(p, in, output->pBuffer, frames);
    // With n = 10 there are 2 whole frames: 8 bytes are equalised and the last 2 copied.
    // nFilledLen counts all n bytes, so without this copy the end of the output would be stale.
    memcpy(output->pBuffer + frames * conFrameBytes, in + frames * conFrameBytes, n - frames * conFrameBytes);
  }
  output->nFilledLen = n;
  input->nFilledLen -= n;
  // The rest may overlap its new place, hence memmove. nOffset is not advanced, so the next call
  // reads from the same address.
  if (input->nFilledLen > 0) memmove(input->pBuffer + input->nOffset, in + n, input->nFilledLen);
}

OMX_ERRORTYPE omx_deq_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  switch (OMX_U32(index)) {
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_get(component, param, conAudioPorts, omx_component_header::check);
    case OMX_IndexParamAudioPcm:
      // Big-endian (0) is the value the engine has always been answered; the samples are the host's.
      return omx_component_pcm_stereo16_get(static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(param), conPorts,
                                            OMX_EndianBig);
    case OMX_IndexParamAudioInit:
      return omx_component_layout_get(component, param, OMX_PORTDOMAIN_AUDIO, omx_component_header::check);
    default:
      return omx_base_component_GetParameter(component, index, param);
  }
}

OMX_ERRORTYPE omx_deq_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  if (OMX_U32(index) != OMX_IndexParamAudioPortFormat) return omx_base_component_SetParameter(component, index, param);
  return omx_component_audio_format_set(component, param, conAudioPorts, "omx_deq_component_SetParameter");
}

OMX_ERRORTYPE omx_deq_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  OMX_U32 i = OMX_U32(index);
  if (i != OMX_IndexVendorConfigDeqOnOff && i != OMX_IndexVendorConfigDeqMode)
    return omx_base_component_GetConfig(component, index, config);
  if (config == nullptr) return OMX_ErrorBadParameter;
  auto* a = static_cast<OMX_VENDOR_AUDIOINFOTYPE*>(config);
  omx_deq_settings& s = *deq_of(component)->settings;
  // The buffer thread may be taking its snapshot at this moment. Only the field that belongs to
  // the index is written; the rest of the caller's structure stays as it was.
  std::lock_guard<std::mutex> guard(s.lock);
  if (i == OMX_IndexVendorConfigDeqOnOff)
    a->nEqEnable = static_cast<OMX_U32>(s.on);
  else
    a->nEqMode = static_cast<OMX_U32>(s.mode);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_deq_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  OMX_U32 i = OMX_U32(index);
  if (i == OMX_IndexVendorConfigPcmFormat) {
    // The decoder's new output format, as the sink learns it: 24-bit or multichannel PCM is
    // not the filter's and passes through.
    if (config == nullptr) return OMX_ErrorBadParameter;
    const auto* pcm = static_cast<const OMX_AUDIO_PARAM_PCMMODETYPE*>(config);
    omx_deq_settings& s = *deq_of(component)->settings;
    std::lock_guard<std::mutex> guard(s.lock);
    // Takes effect with the next buffer's snapshot. Until a format is announced, the PCM is
    // treated as 16-bit stereo.
    s.filterable = pcm->nBitPerSample == 16 && pcm->nChannels == 2;
    return OMX_ErrorNone;
  }
  if (i != OMX_IndexVendorConfigDeqOnOff && i != OMX_IndexVendorConfigDeqMode)
    return omx_base_component_SetConfig(component, index, config);
  if (config == nullptr) return OMX_ErrorBadParameter;
  const auto* a = static_cast<const OMX_VENDOR_AUDIOINFOTYPE*>(config);
  omx_deq_settings& s = *deq_of(component)->settings;
  std::lock_guard<std::mutex> guard(s.lock);
  if (i == OMX_IndexVendorConfigDeqOnOff) {
    // Only the switch changes; mode, rate and user values are kept for the next time it is turned
    // on.
    s.on = static_cast<int>(a->nEqEnable);
    return OMX_ErrorNone;
  }
  // A mode sent while the equaliser is off is dropped although the call succeeds, so the order is
  // switch first, then mode.
  if (!s.on) return OMX_ErrorNone;  // the engine always turns it on first
  s.mode = static_cast<int>(a->nEqMode);
  // The rate arrives only together with a mode, so a new sample rate reaches the design when the
  // mode is sent again.
  s.rate = static_cast<int>(a->nSamplingRate);
  // The length copied is that of nEqBand, which must not exceed EQ_BANDS.
  std::copy(std::begin(a->nEqBand), std::end(a->nEqBand), s.user.begin());
  s.pending = true;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_deq_component_GetExtensionIndex(OMX_HANDLETYPE, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(conExtensions, name, index);
}

OMX_ERRORTYPE omx_deq_component_Init(OMX_COMPONENTTYPE* component) {
  return omx_deq_component_Constructor(component, "OMX.soc.deq.component");
}

OMX_ERRORTYPE omx_deq_component_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  static_assert(conPorts == 2);
  OMX_ERRORTYPE err;
  auto* p = omx_base_filter_two_port_create<omx_deq_component_Private>(
      component, name, OMX_PORTDOMAIN_AUDIO, base_audio_port_Constructor, omx_deq_component_Destructor, &err);
  if (p == nullptr) return err;
  // Must come before the channel buffers are sized below, which reads this value back from port 0.
  for (OMX_U32 i = 0; i < conPorts; ++i) p->ports[i]->portDef.nBufferSize = conBufferSize;
  p->BufferMgmtCallback = omx_deq_component_BufferMgmtCallback;
  component->GetParameter = omx_deq_component_GetParameter;
  component->SetParameter = omx_deq_component_SetParameter;
  component->GetConfig = omx_deq_component_GetConfig;
  component->SetConfig = omx_deq_component_SetConfig;
  component->GetExtensionIndex = omx_deq_component_GetExtensionIndex;
  // Claimed before the library is touched: a refused second instance must not reset the bands the
  // first one is filtering with.
  if (!omx_component_instance_claim(g_noDeqCompInstance)) return OMX_ErrorInsufficientResources;
  p->counted = true;
  soc_audio_eq_init();
  // Fixed for the life of the component. Should a larger buffer arrive later, the callback limits
  // the frames to this capacity.
  p->capacity = std::max(p->ports[0]->portDef.nBufferSize / conFrameBytes, conMinSamples);
  p->left = new (std::nothrow) int16_t[p->capacity];
  p->right = new (std::nothrow) int16_t[p->capacity];
  p->settings = new (std::nothrow) omx_deq_settings;
  // The callback and the config calls use these pointers without a check, so construction has to
  // fail here if one is missing.
  if (!p->left || !p->right || !p->settings) return OMX_ErrorInsufficientResources;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_deq_component_Destructor(OMX_COMPONENTTYPE* component) {
  omx_deq_component_Private* p = deq_of(component);
  omx_base_component_ports_destroy(p);
  delete[] p->left;
  delete[] p->right;
  delete p->settings;
  p->left = p->right = nullptr;
  p->settings = nullptr;
  soc_audio_eq_deinit();
  omx_component_instance_release(g_noDeqCompInstance, p->counted);
  // Comes last, because the lines above still read the component's private data.
  return omx_base_filter_Destructor(component);
}
