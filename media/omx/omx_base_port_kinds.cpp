// The audio, video and clock ports.
#include "omx/omx_base_port_kinds.h"

#include <cstdio>
#include <cstring>

#include "sys/soc_mem.h"

// Builds the audio, video, image and clock variants of the base port and tears down the three that
// own a MIME string. Each constructor first runs the shared set-up through construct, then writes
// its domain's function pointers, format record and port definition over the result, so the two
// steps cannot be swapped. The format record behind the base part gets the same port index as the
// port itself. When a port ends, the kind's destructor releases the string and passes the record
// on to base_port_Destructor.
static_assert(sizeof(OMX_AUDIO_PARAM_PORTFORMATTYPE) == 20);
static_assert(sizeof(OMX_VIDEO_PARAM_PORTFORMATTYPE) == 28);
static_assert(sizeof(OMX_OTHER_PARAM_PORTFORMATTYPE) == 20);
static_assert(sizeof(OMX_TIME_CONFIG_TIMESTAMPTYPE) == 24);
static_assert(sizeof(OMX_TIME_MEDIATIMETYPE) == 48);

// Counts the terminator, so a MIME type of up to 127 characters fits whole.
constexpr size_t kMimeSize = 128;

// Allocates the kind's record when needed and runs the base set-up.
template <typename Record>
static OMX_ERRORTYPE construct(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                               OMX_BOOL isInput) {
  // A caller that passes its own record must have made it at least sizeof(Record) bytes long,
  // since the constructors cast the pointer to their kind and write past the base part. Only a
  // record allocated here is sure to start zeroed.
  if (*port == nullptr) {
    *port = static_cast<Record*>(SOC_calloc(1, sizeof(Record)));
    if (*port == nullptr) return OMX_ErrorInsufficientResources;
  }
  return base_port_Init(component, *port, index, isInput);
}

// The text is copied to the heap because the kind's destructor hands the pointer to SOC_free,
// which a literal could not take. Longer text is cut to 127 characters and stays terminated; NULL
// comes back when memory runs out.
static char* new_mime(const char* text) {
  auto* mime = static_cast<char*>(SOC_calloc(1, kMimeSize));
  if (mime != nullptr) snprintf(mime, kMimeSize, "%s", text);
  return mime;
}

OMX_ERRORTYPE base_audio_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                          OMX_BOOL isInput) {
  OMX_ERRORTYPE err = construct<base_audio_port_Record>(component, port, index, isInput);
  if (err != OMX_ErrorNone) return err;
  auto* p = static_cast<base_audio_port_Record*>(*port);
  // Replaced after the base set-up, so that destroying the port also releases the MIME string made
  // below.
  p->Destructor = base_audio_port_Destructor;
  setHeader(&p->portFormat, sizeof(p->portFormat));
  p->portFormat.nPortIndex = index;
  p->portFormat.nIndex = 0;
  p->portFormat.eEncoding = static_cast<OMX_AUDIO_CODINGTYPE>(0);
  OMX_PARAM_PORTDEFINITIONTYPE& def = p->portDef;
  def.eDomain = OMX_PortDomainAudio;
  def.format.audio.cMIMEType = new_mime("raw/audio");
  // Leaves before the buffer size and count are set; the record stays in *port for the caller to
  // dispose of.
  if (def.format.audio.cMIMEType == nullptr) return OMX_ErrorInsufficientResources;
  def.format.audio.pNativeRender = nullptr;
  def.format.audio.bFlagErrorConcealment = OMX_FALSE;
  def.format.audio.eEncoding = static_cast<OMX_AUDIO_CODINGTYPE>(0);
  // With four buffers of 262144 bytes the port takes 1 MiB at its defaults.
  def.nBufferSize = 0x40000;
  def.nBufferCountActual = 4;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE base_video_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                          OMX_BOOL isInput) {
  OMX_ERRORTYPE err = construct<base_video_port_Record>(component, port, index, isInput);
  if (err != OMX_ErrorNone) return err;
  auto* p = static_cast<base_video_port_Record*>(*port);
  p->Destructor = base_video_port_Destructor;
  setHeader(&p->portFormat, sizeof(p->portFormat));
  p->portFormat.nPortIndex = index;
  p->portFormat.nIndex = 0;
  p->portFormat.eCompressionFormat = static_cast<OMX_VIDEO_CODINGTYPE>(0);
  p->portFormat.eColorFormat = static_cast<OMX_COLOR_FORMATTYPE>(0);
  p->portFormat.xFramerate = 15;
  OMX_PARAM_PORTDEFINITIONTYPE& def = p->portDef;
  def.eDomain = OMX_PortDomainVideo;
  OMX_VIDEO_PORTDEFINITIONTYPE& video = def.format.video;
  video.cMIMEType = new_mime("raw/video");
  if (video.cMIMEType == nullptr) return OMX_ErrorInsufficientResources;
  video.nFrameWidth = 0;
  video.nFrameHeight = 0;
  video.nStride = 0;
  video.nSliceHeight = 0;
  video.nBitrate = 0;
  // The same default as in portFormat above. The two records are filled separately, so a change to
  // one has to be made in the other as well.
  video.xFramerate = 15;
  video.eCompressionFormat = static_cast<OMX_VIDEO_CODINGTYPE>(0);
  video.eColorFormat = static_cast<OMX_COLOR_FORMATTYPE>(0);
  video.pNativeWindow = nullptr;
  // An input port gets 32768 bytes a buffer, an output port 460800. The buffer counts are not
  // touched here and keep what the base set-up gave them.
  def.nBufferSize = isInput == OMX_TRUE ? 32768 : 460800;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE base_image_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                          OMX_BOOL isInput) {
  OMX_ERRORTYPE err = construct<base_image_port_Record>(component, port, index, isInput);
  if (err != OMX_ErrorNone) return err;
  auto* p = static_cast<base_image_port_Record*>(*port);
  p->Destructor = base_image_port_Destructor;
  setHeader(&p->portFormat, sizeof(p->portFormat));
  p->portFormat.nPortIndex = index;
  p->portFormat.nIndex = 0;
  p->portFormat.eCompressionFormat = OMX_IMAGE_CodingUnused;
  p->portFormat.eColorFormat = static_cast<OMX_COLOR_FORMATTYPE>(0);
  OMX_PARAM_PORTDEFINITIONTYPE& def = p->portDef;
  def.eDomain = OMX_PortDomainImage;
  OMX_IMAGE_PORTDEFINITIONTYPE& image = def.format.image;
  image.cMIMEType = new_mime("raw/image");
  if (image.cMIMEType == nullptr) return OMX_ErrorInsufficientResources;
  image.pNativeRender = nullptr;
  image.nFrameWidth = BASE_IMAGE_PORT_MAX_SIDE;
  image.nFrameHeight = BASE_IMAGE_PORT_MAX_SIDE;
  image.nStride = 0;
  image.nSliceHeight = 0;
  image.bFlagErrorConcealment = OMX_FALSE;
  image.eCompressionFormat = OMX_IMAGE_CodingUnused;
  image.eColorFormat = OMX_COLOR_FormatYUV420Planar;
  image.pNativeWindow = nullptr;
  // Actual and minimum count are set together, which keeps the actual count from ending up below
  // the minimum.
  def.nBufferCountActual = 1;
  def.nBufferCountMin = 1;
  // A fixed size, not derived from the sides above: a planar 4:2:0 frame of 8264 x 8264 would take
  // 102440544 bytes, so raising the sides does not raise the buffer.
  def.nBufferSize = BASE_IMAGE_PORT_BUFFER_SIZE;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE base_clock_port_Constructor(OMX_COMPONENTTYPE* component, base_port_Record** port, OMX_U32 index,
                                          OMX_BOOL isInput) {
  OMX_ERRORTYPE err = construct<base_clock_port_Record>(component, port, index, isInput);
  if (err != OMX_ErrorNone) return err;
  auto* p = static_cast<base_clock_port_Record*>(*port);
  // Routes arriving buffers through the clock variant. Destructor stays as the base set-up left
  // it, because this kind has no MIME string to release.
  p->SendBufferFunction = base_clock_port_SendBufferFunction;
  setHeader(&p->startTime, sizeof(p->startTime));
  p->startTime.nPortIndex = index;
  p->startTime.nTimestamp = 0;
  setHeader(&p->mediaTime, sizeof(p->mediaTime));
  p->mediaTime.nClientPrivate = 0;
  p->mediaTime.nOffset = 0;
  p->mediaTime.xScale = 1;
  setHeader(&p->request, sizeof(p->request));
  p->request.nPortIndex = index;
  p->request.pClientPrivate = nullptr;
  p->request.nOffset = 0;
  setHeader(&p->portFormat, sizeof(p->portFormat));
  p->portFormat.nPortIndex = index;
  p->portFormat.nIndex = 0;
  p->portFormat.eFormat = OMX_OTHER_FormatTime;
  OMX_PARAM_PORTDEFINITIONTYPE& def = p->portDef;
  def.eDomain = OMX_PortDomainOther;
  def.format.other.eFormat = OMX_OTHER_FormatTime;
  // A buffer holds exactly one media time record, 48 bytes by the assertion at the top.
  def.nBufferSize = sizeof(OMX_TIME_MEDIATIMETYPE);
  def.nBufferCountActual = 1;
  def.nBufferCountMin = 1;
  return OMX_ErrorNone;
}

// The format field is a union over the domains, so each destructor reaches the string through the
// member its own constructor wrote. Clearing the pointer keeps a freed address out of the record
// while the base destructor runs.
OMX_ERRORTYPE base_audio_port_Destructor(base_port_Record* port) {
  SOC_free(port->portDef.format.audio.cMIMEType);
  port->portDef.format.audio.cMIMEType = nullptr;
  return base_port_Destructor(port);
}

OMX_ERRORTYPE base_video_port_Destructor(base_port_Record* port) {
  SOC_free(port->portDef.format.video.cMIMEType);
  port->portDef.format.video.cMIMEType = nullptr;
  return base_port_Destructor(port);
}

OMX_ERRORTYPE base_image_port_Destructor(base_port_Record* port) {
  SOC_free(port->portDef.format.image.cMIMEType);
  port->portDef.format.image.cMIMEType = nullptr;
  return base_port_Destructor(port);
}

OMX_ERRORTYPE base_clock_port_SendBufferFunction(base_port_Record* port, OMX_BUFFERHEADERTYPE* header) {
  return base_port_send_buffer(port, header, true);
}

void base_audio_pcm_defaults(OMX_AUDIO_PARAM_PCMMODETYPE* pcm, OMX_U32 port) {
  // Has to come before setHeader, or it would wipe what that writes. It also zeroes the fields not
  // set below, the channel mapping among them.
  std::memset(pcm, 0, sizeof *pcm);
  setHeader(pcm, sizeof *pcm);
  pcm->nPortIndex = port;
  pcm->nChannels = 2;
  pcm->eNumData = OMX_NumericalDataSigned;
  pcm->eEndian = OMX_EndianLittle;
  pcm->bInterleaved = OMX_TRUE;
  // Two channels of 16 bits make a 4-byte frame, so one second at 44100 Hz takes 176400 bytes.
  pcm->nBitPerSample = 16;
  pcm->nSamplingRate = 44100;
  pcm->ePCMMode = OMX_AUDIO_PCMModeLinear;
}
