// The software and hardware JPEG decoder components and their glue over the image codec kit.
#include <cstdlib>
#include <cstring>

#include "imagekit/soc_imagekit.h"
#include "omx_image_decoders.h"
#include "soc_image_convert.h"
#include "soc_image_sink.h"
#include "soc_log.h"
#include "sys/soc_file.h"
#include "sys/soc_image_util.h"

namespace {

constexpr auto jpeg_of = [](OMX_COMPONENTTYPE* c) { return static_cast<omx_imagedec_Private*>(c->pComponentPrivate); };

// Hardware glue results.
constexpr int conHwOk = 0, conHwNoBuffer = 1, conHwNoHeader = 2, conHwNotDecoded = 3;

}  // namespace

// 1 when the picture was decoded into buffer at width x height, 0 on failure.
int image_set_pre_jpeg_decode(FILE* file, uint8_t* buffer, int offset, int format, int width, int height, int debug) {
  // There is no capacity argument: the callback has already checked, through omx_imagedec_begin,
  // that buffer holds 2 bytes a pixel and that both sides are positive.
  const uint64_t pixels = omx_imagedec_bytes(width, height, 1);
  // Scratch memory handed to the kit at init. It must outlive the decode loop, so it is freed only
  // at the end or on an early failure.
  auto* resize = static_cast<uint8_t*>(malloc(size_t(pixels * 2)));
  if (resize == nullptr) {
    soc_log_error("[lcd_resize_buf]Not Support!");
    return 0;
  }
  SOC_fseek(file, offset, SEEK_SET);
  SOCXXX_JPEG_INFO info{};
  int r = SOCXXX_JPEGDEC_Init2(file, width, height, resize, &info, SOC_fread);
  if (r != 0) {
    soc_log_error("[RE][SOCXXX_JPEGDEC_Init2]Not Support!");
    soc_log_error("[ret_val]:%d\n", r);
    free(resize);
    return 0;
  }
  // A size that isn't positive leaves work null, so it shares the error path of a failed
  // allocation.
  void* work = info.work_size > 0 ? calloc(1, size_t(info.work_size)) : nullptr;
  if (work == nullptr) {
    soc_log_error("out_callback.JD_Calc_Buf_Size :0x%x\n", info.work_size);
    soc_log_error("[out_callback.Calc_Buf]Not Support!");
    free(resize);
    return 0;
  }
  // output_kind and the sink chosen below come from the same format test and have to agree.
  info.output_kind = format == IMAGEDEC_FORMAT_RGB565 ? 1 : 0;
  // Clears the buffer and points the sinks at it, so it must run before the first decode call.
  omx_imagedec_prepare_output(buffer, width, height, format);
  SOCXXX_JPEG_DECODE call{buffer, work,
                          format == IMAGEDEC_FORMAT_RGB565 ? SOC_CustomOutput_RGB565 : SOC_CustomOutput_YUV420};
  while (SOCXXX_JPEGDEC_Decode(&call) != 0) {
  }
  if (debug) {
    omx_imagedec_dump("jpg_dec.raw", buffer, format == IMAGEDEC_FORMAT_RGB565 ? pixels * 2 : pixels * 3 / 2);
    soc_log_info("3-1. JPG SW Decoding File Wirte.");
  }
  free(work);
  free(resize);
  return 1;
}

// The hardware decoder: 0 decoded (YUV 4:2:0 in buffer), else why not.
int image_set_pre_jpeg_89hw_decode(FILE* file, uint8_t* buffer, int offset, int width, int height, int debug) {
  // Paired with Jpeg_Ip_Info_DeInit at the end. Failures set result instead of returning, so every
  // path reaches that call.
  Jpeg_Ip_Info_Init();
  SOC_fseek(file, offset, SEEK_SET);
  soc_log_info(" [START] Jpeg_Ip_Decoder_Init ");
  int result = conHwOk;
  // YUV 4:2:0 takes 3/2 bytes a pixel: 320x240 gives 230400 / 2 = 115200. The callback has checked
  // for 2 bytes a pixel, so the copy into buffer fits.
  const uint32_t bytes = uint32_t(omx_imagedec_bytes(width, height, 3) / 2);
  // A separate variable because the memory check takes its address, while bytes must go on giving
  // the picture size.
  uint32_t reserve = bytes;
  if (Jpeg_Ip_Decoder_Init(file, width, height) == 0) {
    result = conHwNoHeader;
  } else if (SOC_Image_Util_PhyMemoryCheckAvailable(&reserve) == 0) {
    soc_log_error(" [ERROR] JPEGIP_ERROR_DECOUT_BUF ");
    result = conHwNoBuffer;
  } else {
    // The same memory is used through two addresses: the virtual one for clearing and copying
    // here, the physical one for the decoder.
    auto* pool = reinterpret_cast<uint8_t*>(SOC_Image_Util_PhyMemoryGetVirtualAddr());
    const size_t luma = size_t(omx_imagedec_bytes(width, height, 1));
    memset(pool, 0, luma);
    memset(pool + luma, 128, bytes - luma);
    if (Jpeg_Ip_Decode(file, SOC_Image_Util_PhyMemoryGetPhyAddr()) == 0) {
      soc_log_error(" [ERROR] JPEGIP_ERROR_DEC ");
      result = conHwNotDecoded;
    } else {
      // The picture reaches the caller's buffer only after a successful decode; a failure leaves
      // that buffer as it was.
      memcpy(buffer, pool, bytes);
      if (debug) omx_imagedec_dump("tbuffer.raw", buffer, bytes);
      soc_log_info(" [END] Jpeg_Ip_Decode ");
    }
    // Runs whether or not the decode worked, but only in this branch, because the other two hold
    // no reserved memory.
    SOC_Image_Util_PhyMemoryRecover(reserve);
  }
  SOC_fseek(file, 0, SEEK_SET);
  Jpeg_Ip_Info_DeInit();
  return result;
}

void omx_jpegdec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* header) {
  omx_imagedec_Private* p = jpeg_of(c);
  omx_imagedec_job job;
  // job is declared without a value; omx_imagedec_begin resets it before anything reads it.
  const uint64_t bytes = omx_imagedec_begin(p, header, 2, &job);
  const bool fits = bytes != 0;
  // The file can be set even when the picture doesn't fit, so such a request is still logged.
  if (job.file != nullptr) {
    soc_log_info("image_set_pre_jpeg_decode(%d,0x%lx,%d,%d,%d,%d)\n", fileno(job.file),
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(header->pBuffer)), job.offset, job.width,
                 job.height, job.debug);
  }
  if (!fits || image_set_pre_jpeg_decode(job.file, header->pBuffer, job.offset, job.format, job.width, job.height,
                                         job.debug) == 0) {
    soc_log_error("[ERROR]omx_jpegdec_sw_component_BufferMgmtCallback");
    omx_imagedec_mark_failed(p, header);
  }
  header->nFilledLen = fits ? OMX_U32(bytes) : 0;
  header->nFlags = IMAGEDEC_FLAG_EOS;
  if (fits && job.debug) {
    omx_imagedec_dump("omx.raw", header->pBuffer, bytes);
    soc_log_info("RAW Decoding File Wirte.");
  }
}

void omx_jpegdec_89hw_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* header) {
  omx_imagedec_Private* p = jpeg_of(c);
  omx_imagedec_job job;
  const uint64_t bytes = omx_imagedec_begin(p, header, 2, &job);
  const bool fits = bytes != 0;
  // job.format isn't passed on: the hardware path produces YUV 4:2:0 whatever format the client
  // stored.
  if (!fits || image_set_pre_jpeg_89hw_decode(job.file, header->pBuffer, job.offset, job.width, job.height,
                                              job.debug) != conHwOk) {
    omx_imagedec_mark_failed(p, header);
  } else {
    // bytes counts 2 a pixel, so 320x240 reports 153600 while the decoder wrote the first 115200.
    header->nFilledLen = OMX_U32(bytes);
  }
  header->nFlags = IMAGEDEC_FLAG_EOS;
}

namespace {
// Both JPEG kinds answer to the same specific name and differ only in their callback.
constexpr omx_imagedec_kind conJpegSw = {"OMX.soc.image_decoder.jpg", false, false,
                                         omx_jpegdec_component_BufferMgmtCallback, nullptr};
constexpr omx_imagedec_kind conJpegHw = {"OMX.soc.image_decoder.jpg", false, false,
                                         omx_jpegdec_89hw_component_BufferMgmtCallback, nullptr};
}  // namespace

// The macro stores the address of the kind in the component, so the kind has to be an object that
// lives as long as the program. The buffer callbacks aren't generated and are written out above.
OMX_IMAGEDEC_METHODS(omx_jpegdec_component, conJpegSw)
OMX_IMAGEDEC_METHODS(omx_jpegdec_89hw_component, conJpegHw)
