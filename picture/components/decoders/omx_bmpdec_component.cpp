// The BMP decoder component and its glue over the image codec kit.
#include <cstdlib>

#include "imagekit/soc_imagekit.h"
#include "omx_image_decoders.h"
#include "soc_image_sink.h"
#include "soc_log.h"
#include "sys/soc_file.h"

// 1 when decoded, 0 on failure.
int image_set_pre_bmp_decode(FILE* file, uint8_t* buffer, int offset, int format, int width, int height, int debug,
                             uint64_t capacity) {
  // The capacity test uses 2 bytes a pixel for both formats, which also covers YUV 4:2:0 at 3/2. A
  // 320x240 picture needs 153600 bytes here.
  const uint64_t need = omx_imagedec_bytes(width, height, 2);
  if (need == 0 || need > capacity) return 0;
  SOC_fseek(file, offset, SEEK_SET);
  SOCXXX_BMP_INFO* info = SOCXXX_BMP_Init(file, SOC_fread, height, width);
  if (info == nullptr) {
    soc_log_error("Not Support!!");
    return 0;
  }
  // One line of at most 32 bits a pixel, rounded to 8 bytes.
  const uint64_t line = uint64_t(info->line_units) * 8;
  // For a 100-pixel line the limit is 100 * 4 + 8 = 408 bytes, so line_units may be at most 51.
  // The sign test comes first because a negative count would turn huge in the unsigned product.
  if (info->line_units <= 0 || line > omx_imagedec_bytes(info->width, 1, 4) + 8) return 0;
  void* line_buf = calloc(1, size_t(line));
  if (line_buf == nullptr) return 0;
  // The decode call below gets no output pointer, so the sinks' output description must be set
  // before the first line arrives.
  omx_imagedec_prepare_output(buffer, width, height, format);
  SOCXXX_SINK sink = format == IMAGEDEC_FORMAT_RGB565 ? SOC_CustomOutput_RGB565 : SOC_CustomOutput_YUV420;
  while (SOCXXX_BMP_Decode(SOC_fseek, sink, line_buf) > 0) {
  }
  // YUV 4:2:0 fills 3/4 of need: 115200 of 153600 bytes for 320x240.
  if (debug) omx_imagedec_dump("bmpOut.raw", buffer, format == IMAGEDEC_FORMAT_RGB565 ? need : need * 3 / 4);
  free(line_buf);
  return 1;
}

void omx_bmpdec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* header) {
  auto* p = static_cast<omx_imagedec_Private*>(c->pComponentPrivate);
  header->nFilledLen = 0;
  header->nOffset = 0;
  omx_imagedec_job job{};
  // With no record, job_of returns false and the decode is skipped, so its zeroed job is never
  // used.
  if (!omx_imagedec_job_of(p, &job) || image_set_pre_bmp_decode(job.file, header->pBuffer, job.offset, job.format,
                                                                job.width, job.height, job.debug,
                                                                header->nAllocLen) == 0) {
    omx_imagedec_mark_failed(p, header);
  } else {
    // This cast relies on conBmp keeping gif_record false.
    auto* rec = static_cast<ImageDecodeParam*>(p->param);
    rec->buffer = header->pBuffer;
    header->nFilledLen = OMX_U32(omx_imagedec_bytes(job.width, job.height, 2));
  }
  header->nFlags = IMAGEDEC_FLAG_EOS;
}

namespace {
// The null release makes SetParameter answer SOC_IndexImageDecDeinit with
// OMX_ErrorUnsupportedIndex.
constexpr omx_imagedec_kind conBmp = {"OMX.soc.image_decoder.bmp", false, true, omx_bmpdec_component_BufferMgmtCallback,
                                      nullptr};
}

OMX_IMAGEDEC_METHODS(omx_bmpdec_component, conBmp)
