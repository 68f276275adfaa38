/*
 * Scales 16-bit PCM on its way from an input port to an output port, by a gain that clients set as
 * a volume. The constructor builds a two-port filter, puts its own handlers in place of the base
 * ones and then takes the one-instance count, which the destructor gives back. The config calls
 * write and read the gain, and the buffer callback reads it afresh for each run, so a new volume
 * applies from the next callback on. Indices not handled here go on to the base component.
 */
#include "components/omx_volume_component.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "components/omx_component_instance.h"
#include "components/omx_volume_process.h"
#include "omx/omx_component_util.h"
#include "sys/soc_mem.h"

namespace {

// Shared by the instances of the process: 0 while none lives, and claimed by going from 0 to 1.
std::atomic<int> g_noVolumeCompInstance{0};

constexpr OMX_U32 conPorts = 2;
constexpr omx_component_ports conAudioPorts = {0, conPorts - 1};
// The volume's configuration index as the system's clients send it (the standard's
// enumeration of this header set places OMX_IndexConfigAudioVolume elsewhere).
constexpr OMX_U32 conIndexVolume = 0x04000028;

constexpr auto volume_of = omx_component_private<omx_volume_component_Private>;

}  // namespace

void omx_volume_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input,
                                             OMX_BUFFERHEADERTYPE* output) {
  omx_volume_component_Private* p = volume_of(component);
  // Only what the output can hold is taken; the rest moves to the front of the input, which
  // the filter loop keeps in hand for the next output.
  OMX_U32 used = omx_volume_process(input->pBuffer, input->nFilledLen, output->pBuffer, output->nAllocLen, p->gain);
  output->nFilledLen = used;
  input->nFilledLen -= used;
  // Source and target overlap when less than half was taken, hence memmove. With 0x3000 bytes in
  // and room for 0x2000, the last 0x1000 move to the front and nFilledLen stays 0x1000.
  if (input->nFilledLen > 0) memmove(input->pBuffer, input->pBuffer + used, input->nFilledLen);
}

OMX_ERRORTYPE omx_volume_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  OMX_ERRORTYPE err;
  switch (OMX_U32(index)) {
    case OMX_IndexParamAudioPortFormat:
      return omx_component_audio_format_get(component, param, conAudioPorts, omx_component_header::check);
    case OMX_IndexParamAudioPcm: {
      auto* pcm = static_cast<OMX_AUDIO_PARAM_PCMMODETYPE*>(param);
      // The header is checked before any other field is read, so a structure of the wrong size is
      // refused first.
      if ((err = checkHeader(pcm, sizeof *pcm)) != OMX_ErrorNone) return err;
      if (pcm->nPortIndex >= conPorts) return OMX_ErrorBadPortIndex;
      // These are fixed answers, not stored settings, and hold for both ports.
      pcm->nChannels = 2;
      pcm->eNumData = OMX_NumericalDataSigned;
      // The samples are little-endian 16-bit, as the sink expects by default.
      pcm->eEndian = OMX_EndianLittle;
      pcm->bInterleaved = OMX_TRUE;
      pcm->nBitPerSample = 16;
      // The scaling does not depend on the rate, so none is reported.
      pcm->nSamplingRate = 0;
      pcm->ePCMMode = OMX_AUDIO_PCMModeLinear;
      return OMX_ErrorNone;
    }
    case OMX_IndexParamAudioInit:
      return omx_component_layout_get(component, param, OMX_PORTDOMAIN_AUDIO, omx_component_header::check);
    default:
      return omx_base_component_GetParameter(component, index, param);
  }
}

// Handles the audio port format alone; an attempt to set the PCM parameters goes to the base
// component.
OMX_ERRORTYPE omx_volume_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  if (OMX_U32(index) != OMX_IndexParamAudioPortFormat) return omx_base_component_SetParameter(component, index, param);
  return omx_component_audio_format_set(component, param, conAudioPorts, __func__);
}

OMX_ERRORTYPE omx_volume_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  // Compared as a number, because conIndexVolume is not an enumerator. The null test follows, so
  // for other indices a null config is left to the base.
  if (OMX_U32(index) != conIndexVolume) return omx_base_component_GetConfig(component, index, config);
  if (config == nullptr) return OMX_ErrorBadParameter;
  auto* v = static_cast<OMX_AUDIO_CONFIG_VOLUMETYPE*>(config);
  // The header is filled in here, so the caller's structure need not carry a valid one.
  setHeader(v, sizeof *v);
  v->bLinear = OMX_TRUE;
  // Nothing is lost by the cast: the gain starts at 100 and SetConfig stores whole numbers.
  v->sVolume.nValue = OMX_S32(volume_of(component)->gain);
  v->sVolume.nMin = 0;
  v->sVolume.nMax = 100;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_volume_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  if (OMX_U32(index) != conIndexVolume) return omx_base_component_SetConfig(component, index, config);
  if (config == nullptr) return OMX_ErrorBadParameter;
  OMX_S32 value = static_cast<OMX_AUDIO_CONFIG_VOLUMETYPE*>(config)->sVolume.nValue;
  // Below 0 would invert the samples and leave the 16-bit range.
  if (value > 100 || value < 0) return OMX_ErrorBadParameter;
  volume_of(component)->gain = float(value);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_volume_component_Init(OMX_COMPONENTTYPE* component) {
  return omx_volume_component_Constructor(component, "OMX.st.volume.component");
}

OMX_ERRORTYPE omx_volume_component_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  static_assert(conPorts == 2);
  OMX_ERRORTYPE err;
  // Allocates the private data and both ports; on failure it returns null and the reason is in
  // err.
  auto* p = omx_base_filter_two_port_create<omx_volume_component_Private>(
      component, name, OMX_PORTDOMAIN_AUDIO, base_audio_port_Constructor, omx_volume_component_Destructor, &err);
  if (p == nullptr) return err;
  for (OMX_U32 i = 0; i < conPorts; ++i) {
    // 256 KiB for the input and the output alike, so a full input buffer fits one output of the
    // default size.
    p->ports[i]->portDef.nBufferSize = 0x40000;
  }
  p->gain = 100.0f;
  p->BufferMgmtCallback = omx_volume_component_BufferMgmtCallback;
  component->GetParameter = omx_volume_component_GetParameter;
  component->SetParameter = omx_volume_component_SetParameter;
  component->GetConfig = omx_volume_component_GetConfig;
  component->SetConfig = omx_volume_component_SetConfig;
  if (!omx_component_instance_claim(g_noVolumeCompInstance)) return OMX_ErrorInsufficientResources;
  // Set only after a successful claim, because the destructor uses it to decide whether there is a
  // count to give back.
  p->counted = true;
  return err;
}

OMX_ERRORTYPE omx_volume_component_Destructor(OMX_COMPONENTTYPE* component) {
  omx_volume_component_Private* p = volume_of(component);
  omx_base_component_ports_destroy(p);
  // The flag lives in the private data, so it is read before the base destructor takes over the
  // component.
  omx_component_instance_release(g_noVolumeCompInstance, p->counted);
  return omx_base_filter_Destructor(component);
}
