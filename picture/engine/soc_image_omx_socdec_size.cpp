// A picture's own size, read from its header through the image codec kit.
#include <cstdlib>

#include "imagekit/soc_imagekit.h"
#include "soc_exif.h"
#include "soc_image_convert.h"
#include "soc_image_omx_socdec.h"
#include "sys/soc_file.h"

namespace {

// Finds a picture's own size by opening it far enough with the codec kit, without decoding into a
// caller's buffer. soc_image_omx_socdec_get_org_size() chooses a reader by codec; the default size
// passed along is both a hint to the kit and the answer where none can be read. It works on the
// open file alone and needs no engine record.
constexpr size_t conPngWorkArea = 49412;

uint32_t jpeg_size(FILE* f, int* w, int* h, int dw, int dh) {
  // The EXIF size wins when both sides are positive; otherwise the frame header decides, after a
  // rewind because the EXIF search has moved the file position.
  int ew = 0, eh = 0;
  if (Get_Exif_MainImgSize(f, &ew, &eh) >= 0 && ew > 0 && eh > 0) {
    *w = ew, *h = eh;
    return 0;
  }
  SOC_fseek(f, 0, SEEK_SET);
  SOCXXX_JPEG_INFO info{};
  if (SOCXXX_JPEGDEC_Init(f, dw, dh, &info, SOC_fread) != 0) return SOC_IMAGE_ERR_SIZE;
  *w = info.width, *h = info.height;
  return 0;
}

uint32_t png_size(FILE* f, int* w, int* h, int dw, int dh) {
  void* work = calloc(1, conPngWorkArea);
  if (work == nullptr) return SOC_IMAGE_ERR_SIZE;
  SOCXXX_PNG_PARAM param{dw, dh, 0, 0, 0, 0, work, f, Imageflength(f)};
  SOCXXX_PNG_CALL call{};
  call.read = SOC_fread;
  int r = SOCXXX_PNG_Decode(0, &param, &call, nullptr);
  free(work);
  if (r == -1) return SOC_IMAGE_ERR_SIZE;
  *w = param.width, *h = param.height;
  return 0;
}

// Reports no error: the defaults are stored first and replaced only if the kit accepts the file,
// so a broken GIF gives the default size and 0.
uint32_t gif_size(FILE* f, int* w, int* h, int dw, int dh) {
  *w = dw, *h = dh;
  int size = SOCXXX_GIFDEC_GetHeapSize(dw, dh, SOCXXX_GIF_RGB565);
  void* heap = size > 0 ? calloc(1, size_t(size)) : nullptr;
  if (heap == nullptr) return 0;
  SOCXXX_GIF_INIT init{f, SOC_fread, SOC_fseek, heap, size, dw, dh, SOCXXX_GIF_RGB565, {0, 0}};
  SOCXXX_GIF_INFO info{};
  // The next open lets this decoder go; it is never decoded from.
  if (SOCXXX_GIFDEC_Init(&init, &info) != nullptr) *w = info.screen_width, *h = info.screen_height;
  free(heap);
  return 0;
}

}  // namespace

// JPEG, PNG and BMP failures return SOC_IMAGE_ERR_SIZE and leave width and height untouched; an
// unknown codec succeeds with the defaults.
uint32_t soc_image_omx_socdec_get_org_size(int codec, FILE* f, int* width, int* height, int dw, int dh) {
  switch (codec) {
    case IMAGE_CODEC_JPEG: return jpeg_size(f, width, height, dw, dh);
    case IMAGE_CODEC_BMP: {
      SOCXXX_BMP_INFO* info = SOCXXX_BMP_Init(f, SOC_fread, dh, dw);
      if (info == nullptr) return SOC_IMAGE_ERR_SIZE;
      *width = info->width, *height = info->height;
      return 0;
    }
    case IMAGE_CODEC_PNG: return png_size(f, width, height, dw, dh);
    case IMAGE_CODEC_GIF: return gif_size(f, width, height, dw, dh);
    default:
      *width = dw, *height = dh;
      return 0;
  }
}
