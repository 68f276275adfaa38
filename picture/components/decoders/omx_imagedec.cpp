// What the five image decoder components share: construction, the vendor parameters and the
// decode record, the getters, the failure mark and the debug dumps.
#include "omx_imagedec.h"

#include <cstring>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "soc_image_sink.h"
#include "soc_log.h"
#include "sys/soc_file.h"
#include "sys/soc_mem.h"

namespace {

constexpr auto imagedec_of = omx_component_private<omx_imagedec_Private>;
constexpr omx_component_ports conImagePorts = {0, 0};
// sizeof counts the terminating zero, hence the -1. The result is 8, and
// "OMX.soc.image_decoder.bmp" + 8 points at "image_decoder.bmp".
constexpr size_t conRolePrefix = sizeof("OMX.soc.") - 1;

// The cast is unchecked: Record must be the type that kind->gif_record selects, because the two
// records place their fields differently.
template <typename Record>
Record* record_of(omx_imagedec_Private* p) {
  return static_cast<Record*>(p->param);
}

// A value index stored into the record (the value travels in the pointer).
template <typename Record>
bool store(Record* r, OMX_U32 index, uintptr_t value) {
  // Integer fields keep the low 32 bits of the value. A width of 0xFFFFFFFF ends up as -1, which
  // omx_imagedec_bytes later turns into a size of 0.
  switch (index) {
    case SOC_IndexImageOutWidth: r->width = int32_t(value); return true;
    case SOC_IndexImageOutHeight: r->height = int32_t(value); return true;
    case SOC_IndexImageOutFormat: r->format = int32_t(value); return true;
    case SOC_IndexImageOffset: r->offset = int32_t(value); return true;
    case SOC_IndexImageBufferPtr: r->buffer = reinterpret_cast<uint8_t*>(value); return true;
    case SOC_IndexImageDebug: r->debug = int32_t(value); return true;
    default: return false;
  }
}

// A template because both records name these fields alike but order them differently. The
// initialiser follows the member order of omx_imagedec_job, so the two must change together.
template <typename Record>
void fill_job(const Record* r, omx_imagedec_job* job) {
  *job = {r->file, r->width, r->height, r->offset, r->debug, r->format};
}

// SOC_IndexImageDecDeinit and SOC_IndexImageDeRatio are listed although store() doesn't know them.
// SetParameter handles both itself, and without them here they would go to the base component.
bool is_value_index(OMX_U32 index) {
  return index == SOC_IndexImageOutWidth || index == SOC_IndexImageOutHeight || index == SOC_IndexImageOutFormat ||
         index == SOC_IndexImageOffset || index == SOC_IndexImageBufferPtr || index == SOC_IndexImageDebug ||
         index == SOC_IndexImageDecDeinit || index == SOC_IndexImageDeRatio;
}

// The new file is opened before the old record is touched, so a path that can't be opened leaves
// the current file and its settings in use. On success the record starts zeroed, so size, format
// and offset must be sent again after each path.
OMX_ERRORTYPE open_file(omx_imagedec_Private* p, const char* path) {
  FILE* f = SOC_fopen(path, "rb");
  if (f == nullptr) {
    fprintf(stderr, "File Open Error..\n");
    return static_cast<OMX_ERRORTYPE>(IMAGEDEC_ERROR_OPEN);
  }
  if (p->param != nullptr) {  // a second path without a close: the first file goes
    omx_imagedec_job old{};
    omx_imagedec_job_of(p, &old);
    SOC_fclose(old.file);
    SOC_free(p->param);
  }
  size_t size = p->kind->gif_record ? sizeof(ImageGifDecodeParam) : sizeof(ImageDecodeParam);
  p->param = SOC_calloc(1, size);
  if (p->param == nullptr) {
    SOC_fclose(f);
    return OMX_ErrorInsufficientResources;
  }
  // The handle is kept twice: decoding reads it from the record, close_file from p->file. Both
  // have to be set together.
  if (p->kind->gif_record) record_of<ImageGifDecodeParam>(p)->file = f;
  else record_of<ImageDecodeParam>(p)->file = f;
  p->file = f;
  return OMX_ErrorNone;
}

// The record is released even when closing the file fails, so a second close returns
// IMAGEDEC_ERROR_OPEN. The GIF decoder's own memory is not touched here; that is the job of
// kind->release.
OMX_ERRORTYPE close_file(omx_imagedec_Private* p) {
  if (p->param == nullptr) return static_cast<OMX_ERRORTYPE>(IMAGEDEC_ERROR_OPEN);
  int r = SOC_fclose(p->file);
  SOC_free(p->param);
  p->param = nullptr;
  p->file = nullptr;
  return r < 0 ? static_cast<OMX_ERRORTYPE>(IMAGEDEC_ERROR_CLOSE) : OMX_ErrorNone;
}

// Only the field that belongs to index is written, so a client wanting width and height asks
// twice. The values are the ones the client stored, not sizes read from the picture.
OMX_ERRORTYPE get_output(omx_imagedec_Private* p, OMX_U32 index, SOC_IMAGE_OUTPUT_INFO* out) {
  if (p->param == nullptr) return static_cast<OMX_ERRORTYPE>(IMAGEDEC_ERROR_OPEN);
  if (index == SOC_IndexImageAlphaValid) {
    // The GIF record has no alpha field, so its spare field is returned instead.
    out->alpha = OMX_U32(p->kind->gif_record ? record_of<ImageGifDecodeParam>(p)->spare
                                              : record_of<ImageDecodeParam>(p)->alpha);
    return OMX_ErrorNone;
  }
  omx_imagedec_job job{};
  omx_imagedec_job_of(p, &job);
  if (index == SOC_IndexImageOutWidth) out->width = OMX_U32(job.width);
  if (index == SOC_IndexImageOutHeight) out->height = OMX_U32(job.height);
  if (index == SOC_IndexImageOutFormat) out->format = OMX_U32(job.format);
  return OMX_ErrorNone;
}

}  // namespace

OMX_ERRORTYPE omx_imagedec_Constructor(OMX_COMPONENTTYPE* c, const char* name, const omx_imagedec_kind* kind) {
  auto* p = omx_base_component_private_alloc<omx_imagedec_Private>(c);
  if (p == nullptr) return OMX_ErrorInsufficientResources;
  p->ports = nullptr;
  OMX_ERRORTYPE err = omx_base_source_Constructor(c, name);
  // The destructor and the kind are set before err is looked at, so they are in place even when
  // the base constructor failed.
  p->Destructor = omx_imagedec_Destructor;
  p->kind = kind;
  if (err != OMX_ErrorNone) return err;
  p->portTypes[OMX_PORTDOMAIN_IMAGE].nPorts = 1;
  p->portTypes[OMX_PORTDOMAIN_IMAGE].nStartPortNumber = 0;
  constexpr base_port_Kind kinds[] = {{base_image_port_Constructor, OMX_FALSE}};
  if (omx_base_component_ports_create(c, kinds, 1) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  OMX_PARAM_PORTDEFINITIONTYPE& def = p->ports[0]->portDef;
  def.format.image.eColorFormat = OMX_COLOR_FormatYUV420Planar;
  def.nBufferSize = BASE_IMAGE_PORT_BUFFER_SIZE;
  // The name the component was created under decides the role it reports. An unknown name is
  // refused only here, after the port has been created.
  if (strcmp(name, conImageDecGenericName) == 0) p->roleFlag = 0;
  else if (strcmp(name, kind->specific_name) == 0) p->roleFlag = 2;
  else return OMX_ErrorInvalidComponentName;
  // This is where the shared code becomes one particular decoder: the kind's callback does the
  // decoding for each output buffer.
  p->BufferMgmtCallback = kind->callback;
  p->MessageHandler = omx_base_component_MessageHandler;
  c->SetParameter = omx_imagedec_SetParameter;
  c->GetParameter = omx_imagedec_GetParameter;
  c->SetConfig = omx_imagedec_SetConfig;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_imagedec_Destructor(OMX_COMPONENTTYPE* c) {
  omx_imagedec_Private* p = imagedec_of(c);
  if (p->spareSem != nullptr) {
    tsem_deinit(p->spareSem);
    SOC_free(p->spareSem);
    p->spareSem = nullptr;
  }
  if (p->param != nullptr) close_file(p);  // a client that never sent the file close
  // close_file has already set p->param to null by now, so a release function must cope with a
  // missing record, as gif_release does.
  if (p->kind != nullptr && p->kind->release != nullptr) p->kind->release(p);
  omx_base_component_ports_destroy(p);
  return omx_base_source_Destructor(c);
}

OMX_ERRORTYPE omx_imagedec_SetConfig(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR structure) {
  if (structure == nullptr) return OMX_ErrorBadParameter;
  return omx_base_component_SetConfig(c, index, structure);
}

OMX_ERRORTYPE omx_imagedec_GetParameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR structure) {
  if (structure == nullptr) return OMX_ErrorBadParameter;
  omx_imagedec_Private* p = imagedec_of(c);
  // The cast lets the vendor indexes stand beside the standard ones in a single switch.
  switch (static_cast<OMX_U32>(index)) {
    case OMX_IndexParamStandardComponentRole:
      if (checkHeader(structure, sizeof(OMX_PARAM_COMPONENTROLETYPE)) != OMX_ErrorNone) return OMX_ErrorVersionMismatch;
      return omx_component_role_get(structure, p->roleFlag == 2 ? p->kind->specific_name + conRolePrefix : "");
    case OMX_IndexParamImagePortFormat:
      return omx_component_image_format_get(c, structure, conImagePorts, omx_component_header::check);
    case OMX_IndexParamImageInit:
      return omx_component_layout_get(c, structure, OMX_PORTDOMAIN_IMAGE, omx_component_header::check);
    case SOC_IndexImageAlphaValid:
    case SOC_IndexImageOutWidth:
    case SOC_IndexImageOutHeight:
    case SOC_IndexImageOutFormat:
      // Kinds without getters, the two JPEG ones, leave the switch here and let the base component
      // answer.
      if (p->kind->getters) return get_output(p, index, static_cast<SOC_IMAGE_OUTPUT_INFO*>(structure));
      break;
    default: break;
  }
  return omx_base_component_GetParameter(c, index, structure);
}

OMX_ERRORTYPE omx_imagedec_SetParameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR structure) {
  // A value of 0 travels as a null pointer and is refused like one.
  if (structure == nullptr) return OMX_ErrorBadParameter;
  omx_imagedec_Private* p = imagedec_of(c);
  const OMX_U32 i = static_cast<OMX_U32>(index);
  // Here structure really points at a string. For the value indexes below it is the number itself
  // and must not be dereferenced.
  if (i == SOC_IndexImageFilePath) return open_file(p, static_cast<const char*>(structure));
  if (i == SOC_IndexImageFileClose) return close_file(p);
  if (!is_value_index(i)) return omx_base_component_SetParameter(c, index, structure);
  // Accepted and ignored, even with no file open.
  if (i == SOC_IndexImageDeRatio) return OMX_ErrorNone;
  // This comes before the record test, so the decoder can be released after the file has been
  // closed.
  if (i == SOC_IndexImageDecDeinit) {
    if (!p->kind->release) return OMX_ErrorUnsupportedIndex;
    p->kind->release(p);
    return OMX_ErrorNone;
  }
  // The values live in the record, so the file path has to be sent before any of them.
  if (p->param == nullptr) return static_cast<OMX_ERRORTYPE>(IMAGEDEC_ERROR_OPEN);
  const auto value = reinterpret_cast<uintptr_t>(structure);
  bool done = p->kind->gif_record ? store(record_of<ImageGifDecodeParam>(p), i, value)
                                  : store(record_of<ImageDecodeParam>(p), i, value);
  return done ? OMX_ErrorNone : OMX_ErrorUnsupportedIndex;
}

// On false the job is left untouched, so callers zero it beforehand if they read it afterwards.
bool omx_imagedec_job_of(const omx_imagedec_Private* p, omx_imagedec_job* job) {
  if (p->param == nullptr) return false;
  if (p->kind->gif_record) fill_job(static_cast<const ImageGifDecodeParam*>(p->param), job);
  else fill_job(static_cast<const ImageDecodeParam*>(p->param), job);
  return true;
}

// The 64-bit product can't overflow for bpp up to 4: two sides of 2^31 - 1 give 2^64 - 2^34 + 4,
// just within range.
uint64_t omx_imagedec_bytes(int32_t width, int32_t height, int bpp) {
  if (width <= 0 || height <= 0) return 0;
  return uint64_t(width) * uint64_t(height) * uint64_t(bpp);
}

void omx_imagedec_mark_failed(omx_imagedec_Private* p, OMX_BUFFERHEADERTYPE* header) {
  header->nFilledLen = 0;
  header->nFlags = IMAGEDEC_FLAG_FAILED;
  omx_base_component_report(p, OMX_EventBufferFlag, 1, IMAGEDEC_FLAG_FAILED, nullptr);
}

// A dump that can't be opened is dropped silently, so debugging doesn't change the decode result.
// Each dump replaces the previous file of that name.
void omx_imagedec_dump(const char* name, const void* data, uint64_t bytes) {
  FILE* f = SOC_fopen(name, "wb");
  if (f == nullptr) return;
  SOC_fwrite(data, 1, size_t(bytes), f);
  SOC_fclose(f);
}

// Nothing here checks the buffer's size. The caller must already know that it holds pixels * 2
// bytes for RGB565, or pixels * 3 / 2 otherwise.
void omx_imagedec_prepare_output(uint8_t* buffer, int32_t width, int32_t height, int format) {
  const size_t pixels = size_t(omx_imagedec_bytes(width, height, 1));
  if (format == IMAGEDEC_FORMAT_RGB565) {
    memset(buffer, 0, pixels * 2);
    soc_image_output_set_packed(buffer);
  } else {
    memset(buffer, 0, pixels);
    // 128 is the neutral chroma value, so parts the decoder never writes stay black instead of
    // green. For 320x240 this fills the 38400 bytes after the 76800 of luma, both chroma planes at
    // once.
    memset(buffer + pixels, 128, pixels / 2);
    soc_image_output_set_yuv420(buffer, width, height);
  }
}

// A result of 0 stands for no file, a side that isn't positive, or a picture too big for the
// buffer. In the last two cases the job is still filled, so callers can log it.
uint64_t omx_imagedec_begin(omx_imagedec_Private* p, OMX_BUFFERHEADERTYPE* header, int bpp, omx_imagedec_job* job) {
  header->nFilledLen = 0;
  header->nOffset = 0;
  *job = omx_imagedec_job{};
  if (!omx_imagedec_job_of(p, job)) return 0;
  if (p->kind->gif_record) static_cast<ImageGifDecodeParam*>(p->param)->buffer = header->pBuffer;
  else static_cast<ImageDecodeParam*>(p->param)->buffer = header->pBuffer;
  const uint64_t bytes = omx_imagedec_bytes(job->width, job->height, bpp);
  // At 2 bytes a pixel, 320x240 gives 153600; with an nAllocLen of 115200 the result is 0.
  return bytes <= header->nAllocLen ? bytes : 0;
}
