// Parameter helpers shared by the components: role, port layout, port formats and the printed
// parameter check.
#include "omx/omx_component_util.h"

#include <cstring>

#include "omx/omx_base_port_kinds.h"

namespace {

// Answers the standard parameter requests that components have in common. A get first checks or
// stamps the record's header, then copies the port's or component's stored record out; a set runs
// the base's sanity check, printing a failure, and then stores the client's record. Two templates
// do the port format work, and the public functions merely choose the port record type. Both ends
// of a port range are inclusive.
bool within(omx_component_ports ports, OMX_U32 index) { return index >= ports.first && index <= ports.last; }

// With check, the client's header must be right or the request fails; otherwise the header is
// written for the client and this step cannot fail.
OMX_ERRORTYPE take_header(OMX_PTR param, OMX_U32 size, omx_component_header header) {
  if (header == omx_component_header::check) return checkHeader(param, size);
  setHeader(param, size);
  return OMX_ErrorNone;
}

// Port is the port kind's record; its portFormat is the record the index carries.
template <typename Port>
OMX_ERRORTYPE format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                         omx_component_header header) {
  using Format = decltype(Port::portFormat);
  auto* f = static_cast<Format*>(param);
  // The port index is read after this step, so setHeader must leave that field as the client wrote
  // it.
  OMX_ERRORTYPE err = take_header(f, sizeof *f, header);
  if (err != OMX_ErrorNone) return err;
  // Tested before the cast below, since a port outside the range may be of another kind with a
  // different record. With ports 0 to 1, index 2 is refused.
  if (!within(ports, f->nPortIndex)) return OMX_ErrorBadPortIndex;
  *f = static_cast<const Port*>(omx_base_private(component)->ports[f->nPortIndex])->portFormat;
  return OMX_ErrorNone;
}

template <typename Port>
OMX_ERRORTYPE format_set(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports, const char* function,
                         FILE* out) {
  using Format = decltype(Port::portFormat);
  auto* f = static_cast<const Format*>(param);
  // The sanity check comes before the range test, so its error wins when both would fail, and only
  // its error is printed.
  OMX_ERRORTYPE err = omx_component_param_check(component, f->nPortIndex, param, sizeof *f, function, out);
  if (err != OMX_ErrorNone) return err;
  if (!within(ports, f->nPortIndex)) return OMX_ErrorBadPortIndex;
  // The whole record is stored, header included, and a later get returns it in that form.
  static_cast<Port*>(omx_base_private(component)->ports[f->nPortIndex])->portFormat = *f;
  return OMX_ErrorNone;
}

}  // namespace

OMX_ERRORTYPE omx_component_param_check(OMX_HANDLETYPE component, OMX_U32 port, OMX_PTR param, OMX_U32 size,
                                        const char* function, FILE* out) {
  OMX_ERRORTYPE err = omx_base_component_ParameterSanityCheck(component, port, param, size);
  // The code is printed in hexadecimal, as the OpenMAX headers list it: OMX_ErrorBadParameter
  // shows as 80001005. The caller still gets the error unchanged.
  if (err != OMX_ErrorNone) std::fprintf(out, "In %s Parameter Check Error=%x\n", function, static_cast<unsigned>(err));
  return err;
}

OMX_ERRORTYPE omx_component_role_get(OMX_PTR param, const char* role) {
  auto* r = static_cast<OMX_PARAM_COMPONENTROLETYPE*>(param);
  setHeader(r, sizeof *r);
  // The role is passed as an argument, never as the format, and a name too long for the field is
  // cut with its terminator kept.
  std::snprintf(reinterpret_cast<char*>(r->cRole), OMX_MAX_STRINGNAME_SIZE, "%s", role);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_component_role_check(OMX_PTR param, const char* role) {
  const auto* r = static_cast<const OMX_PARAM_COMPONENTROLETYPE*>(param);
  // The terminator takes part in the comparison, so a role that is only the beginning of the
  // expected name does not match.
  if (std::strncmp(reinterpret_cast<const char*>(r->cRole), role, OMX_MAX_STRINGNAME_SIZE) != 0)
    return OMX_ErrorBadParameter;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_component_role_enum(OMX_U8* out, OMX_U32 index, const char* role) {
  // A component has a single role here: index 0 yields it and index 1 ends the client's
  // enumeration. The index is tested first, so a null buffer matters only for index 0.
  if (index != 0) return OMX_ErrorUnsupportedIndex;
  if (!out) return OMX_ErrorBadParameter;
  std::snprintf(reinterpret_cast<char*>(out), OMX_MAX_STRINGNAME_SIZE, "%s", role);
  return OMX_ErrorNone;
}

// The domain indexes portTypes directly and must be one of its entries. The copy replaces the
// whole record, so the header the client receives is the stored one.
OMX_ERRORTYPE omx_component_layout_get(OMX_HANDLETYPE component, OMX_PTR param, int domain,
                                       omx_component_header header) {
  OMX_ERRORTYPE err = take_header(param, sizeof(OMX_PORT_PARAM_TYPE), header);
  if (err != OMX_ErrorNone) return err;
  *static_cast<OMX_PORT_PARAM_TYPE*>(param) = omx_base_private(component)->portTypes[domain];
  return OMX_ErrorNone;
}

// The range must cover audio ports only, because the cast to the audio port record is not checked
// at run time. The same holds for the other kinds below.
OMX_ERRORTYPE omx_component_audio_format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             omx_component_header header) {
  return format_get<base_audio_port_Record>(component, param, ports, header);
}

OMX_ERRORTYPE omx_component_video_format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             omx_component_header header) {
  return format_get<base_video_port_Record>(component, param, ports, header);
}

OMX_ERRORTYPE omx_component_image_format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             omx_component_header header) {
  return format_get<base_image_port_Record>(component, param, ports, header);
}

OMX_ERRORTYPE omx_component_clock_format_get(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             omx_component_header header) {
  return format_get<base_clock_port_Record>(component, param, ports, header);
}

// The function name given here appears in the line printed when the sanity check fails.
OMX_ERRORTYPE omx_component_audio_format_set(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             const char* function, FILE* out) {
  return format_set<base_audio_port_Record>(component, param, ports, function, out);
}

OMX_ERRORTYPE omx_component_video_format_set(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             const char* function, FILE* out) {
  return format_set<base_video_port_Record>(component, param, ports, function, out);
}

OMX_ERRORTYPE omx_component_clock_format_set(OMX_HANDLETYPE component, OMX_PTR param, omx_component_ports ports,
                                             const char* function, FILE* out) {
  return format_set<base_clock_port_Record>(component, param, ports, function, out);
}

OMX_ERRORTYPE omx_component_pcm_stereo16_get(OMX_AUDIO_PARAM_PCMMODETYPE* pcm, OMX_U32 ports, OMX_ENDIANTYPE endian) {
  OMX_ERRORTYPE err = checkHeader(pcm, sizeof *pcm);
  if (err != OMX_ErrorNone) return err;
  // Here ports is a count, not a last index: with 2, indexes 0 and 1 pass.
  if (pcm->nPortIndex >= ports) return OMX_ErrorBadPortIndex;
  // The answer is the same for each port and only the byte order is the caller's choice. Two
  // channels of 16 bits make 4 bytes per interleaved frame. The channel mapping is not written and
  // keeps what the client passed.
  pcm->nChannels = 2;
  pcm->eNumData = OMX_NumericalDataSigned;
  pcm->eEndian = endian;
  pcm->bInterleaved = OMX_TRUE;
  pcm->nBitPerSample = 16;
  // No rate is taken from the port, so a client must not use this field as the playing rate.
  pcm->nSamplingRate = 0;
  pcm->ePCMMode = OMX_AUDIO_PCMModeLinear;
  return OMX_ErrorNone;
}
