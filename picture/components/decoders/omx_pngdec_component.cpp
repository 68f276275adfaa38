// The PNG decoder component and its glue over the image codec kit.
#include <cstdlib>
#include <cstring>

#include "imagekit/soc_imagekit.h"
#include "omx_image_decoders.h"
#include "soc_image_sink.h"
#include "soc_log.h"
#include "sys/soc_file.h"

namespace {

// The size is passed to calloc for the kit's work area, which reaches the kit through param and is
// separate from the state buffer sized at run time.
constexpr size_t conPngWorkArea = 49412;
// The state buffer the kit may ask for: one 8-byte-a-pixel row (an interlaced picture keeps all
// of its rows), never above 256 MiB.
constexpr uint64_t conPngStateMax = uint64_t{256} << 20;

uint64_t png_state_cap(const SOCXXX_PNG_PARAM& param) {
  uint64_t cap = omx_imagedec_bytes(param.width, param.height, 8);
  return cap < conPngStateMax ? cap : conPngStateMax;
}

}  // namespace

// 1 when decoded (alpha_out 1 for a picture with alpha, 4 bytes a pixel), 0 on failure.
int image_set_pre_png_decode(FILE* file, uint8_t* buffer, int /*offset*/, int32_t* alpha_out, int format, int width,
                             int height, int debug, uint64_t capacity) {
  void* work = calloc(1, conPngWorkArea);
  // Nothing else is held yet, so this is the one early return; later failures fall through to the
  // two frees at the end with ok still 0.
  if (work == nullptr) return 0;
  SOCXXX_PNG_PARAM param{width, height, 0, 0, 0, 0, work, file, TC_PngLength(file)};
  SOCXXX_PNG_CALL call{};
  call.read = SOC_fread;
  int ok = 0;
  void* state = nullptr;
  // The call with mode 0 has to come first, because state_size and alpha are read from param after
  // it. If it returns -1, or the size is zero, negative or above the cap, state stays null and the
  // decode below is skipped.
  if (SOCXXX_PNG_Decode(0, &param, &call, nullptr) != -1 && param.state_size > 0 &&
      uint64_t(param.state_size) <= png_state_cap(param)) {
    state = calloc(1, size_t(param.state_size));
  }
  // The byte count follows the alpha flag in param, not the caller's format: 4 bytes a pixel with
  // alpha, else 2. A count of 0 is refused like one above capacity, and this test must stay ahead
  // of the memset and the sinks, which do not check bounds.
  const uint64_t need = omx_imagedec_bytes(width, height, param.alpha == 1 ? 4 : 2);
  if (state != nullptr && need != 0 && need <= capacity) {
    call.state = state;
    call.alpha = param.alpha;
    if (param.alpha == 1) {
      *alpha_out = 1;
      memset(buffer, 0, size_t(need));
      // The sinks write through a shared output record, so it must point at this buffer before the
      // decode loop starts.
      soc_image_output_set_packed(buffer);
      call.sink = SOC_CustomOutput_PNG_RGB888_With_Alpha;
    } else {
      omx_imagedec_prepare_output(buffer, width, height, format);
      call.sink = format == IMAGEDEC_FORMAT_RGB565 ? SOC_CustomOutput_PNG_RGB565 : SOC_CustomOutput_PNG_YUV420;
    }
    int r;
    // A positive result means call again, 0 means finished and a negative one means failure.
    while ((r = SOCXXX_PNG_Decode(1, &call.state, nullptr, nullptr)) > 0) {
    }
    ok = r == 0 ? 1 : 0;
    if (ok && debug) omx_imagedec_dump("pngOut.raw", buffer, need);
  }
  free(state);
  free(work);
  return ok;
}

void omx_pngdec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* header) {
  auto* p = static_cast<omx_imagedec_Private*>(c->pComponentPrivate);
  // Length and offset are reset before the attempt, so a failed decode does not start from the
  // values of an earlier use of the header.
  header->nFilledLen = 0;
  header->nOffset = 0;
  omx_imagedec_job job{};
  auto* rec = static_cast<ImageDecodeParam*>(p->param);
  // The short-circuit matters: the decode reads job, which is used only when omx_imagedec_job_of
  // succeeded.
  if (!omx_imagedec_job_of(p, &job) ||
      image_set_pre_png_decode(job.file, header->pBuffer, job.offset, &rec->alpha, job.format, job.width, job.height,
                               job.debug, header->nAllocLen) == 0) {
    omx_imagedec_mark_failed(p, header);
  } else {
    rec->buffer = header->pBuffer;
    header->nFilledLen = OMX_U32(omx_imagedec_bytes(job.width, job.height, rec->alpha == 1 ? 4 : 2));
    if (job.debug) omx_imagedec_dump("omx.raw", header->pBuffer, header->nFilledLen);
  }
  // The end flag is set after success and failure alike.
  header->nFlags = IMAGEDEC_FLAG_EOS;
}

namespace {
constexpr omx_imagedec_kind conPng = {"OMX.soc.image_decoder.png", false, true, omx_pngdec_component_BufferMgmtCallback,
                                      nullptr};
}

OMX_IMAGEDEC_METHODS(omx_pngdec_component, conPng)
