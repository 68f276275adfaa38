// The GIF decoder component and its glue over the image codec kit: one frame per buffer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagekit/soc_imagekit.h"
#include "omx_image_decoders.h"
#include "soc_image_convert.h"
#include "soc_log.h"
#include "sys/soc_file.h"

namespace {

// The decoder of the one GIF being decoded (one decode runs at a time).
struct gif_state {
  void* handle;
  void* heap;
  int heap_size;
};
gif_state g_gif;

void gif_free_heap() {
  free(g_gif.heap);
  g_gif = gif_state{};
}

// RGB565 to YUV 4:2:0 through 32-bit pixels.
void rgb565_to_yuv420(const uint16_t* src, uint8_t* dst, int width, int height) {
  const size_t n = size_t(omx_imagedec_bytes(width, height, 1));
  std::vector<uint32_t> argb(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = src[i];
    uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    argb[i] = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
  }
  rgb888_yuv420(argb.data(), dst, width, height);
}

}  // namespace

std::atomic<int> g_image_gif_delay{0};

namespace {
// The kit's frame results: 101/102 a frame, 103/110 the end, anything else an error.
bool gif_is_frame(int r) { return r == 101 || r == 102; }
bool gif_is_end(int r) { return r == 103 || r == 110; }
}  // namespace

// One frame into buffer (RGB565, or YUV 4:2:0 for format 0); the kit's result.
int image_set_pre_gif_decode(FILE* file, uint8_t* buffer, int32_t* frame, int32_t* /*spare*/, int format, int width,
                             int height, int debug, uint64_t capacity) {
  const uint64_t out_bytes = omx_imagedec_bytes(width, height, 2);
  const uint64_t need = format == IMAGEDEC_FORMAT_RGB565 ? out_bytes : out_bytes * 3 / 4;
  if (out_bytes == 0 || need > capacity) return SOCXXX_GIF_ERROR;
  if (*frame == 0) {
    gif_free_heap();
    int size = SOCXXX_GIFDEC_GetHeapSize(width, height, SOCXXX_GIF_RGB565);
    // The kit composites two pictures of the output size.
    if (size <= 0 || uint64_t(size) > out_bytes * 2) return SOCXXX_GIF_ERROR;
    g_gif.heap = calloc(1, size_t(size));
    if (g_gif.heap == nullptr) return SOCXXX_GIF_ERROR;
    g_gif.heap_size = size;
    SOCXXX_GIF_INIT init{file, SOC_fread, SOC_fseek, g_gif.heap, size, width, height, SOCXXX_GIF_RGB565, {0, 0}};
    SOCXXX_GIF_INFO info{};
    g_gif.handle = SOCXXX_GIFDEC_Init(&init, &info);
  }
  if (g_gif.handle == nullptr) {
    gif_free_heap();
    return SOCXXX_GIF_ERROR;
  }
  std::vector<uint8_t> rgb;
  uint8_t* out = buffer;
  if (format != IMAGEDEC_FORMAT_RGB565) {
    rgb.resize(size_t(out_bytes));
    out = rgb.data();
  }
  memset(out, 0, size_t(out_bytes));
  SOCXXX_GIF_OUTPUT output{out};
  SOCXXX_GIF_DEC_OUT dec_out{};
  int r = SOCXXX_GIFDEC_Decode(g_gif.handle, &output, &dec_out);
  if (gif_is_frame(r)) {
    g_image_gif_delay = dec_out.delay;
    if (format != IMAGEDEC_FORMAT_RGB565) rgb565_to_yuv420(reinterpret_cast<uint16_t*>(out), buffer, width, height);
  }
  ++*frame;
  if (!gif_is_frame(r)) {
    if (gif_is_end(r) && debug) omx_imagedec_dump("gifOut.raw", buffer, need);
    gif_free_heap();  // the end, or an error: the kit has let the decoder go
  }
  return r;
}

void image_set_pre_gif_decode_deinit(int format, int width, int height) {
  soc_log_info("image_set_pre_gif_decode_deinit (%d,%d,%d) \n", format, width, height);
  soc_log_info("image_set_pre_gif_decode_deinit : Release ");
  gif_free_heap();
}

void omx_gifdec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* header) {
  auto* p = static_cast<omx_imagedec_Private*>(c->pComponentPrivate);
  header->nFilledLen = 0;
  header->nOffset = 0;
  auto* rec = static_cast<ImageGifDecodeParam*>(p->param);
  if (rec == nullptr) {
    omx_imagedec_mark_failed(p, header);
    header->nFlags = IMAGEDEC_FLAG_EOS;
    return;
  }
  rec->buffer = header->pBuffer;
  const int32_t before = rec->frame;
  int r = image_set_pre_gif_decode(rec->file, header->pBuffer, &rec->frame, &rec->spare, rec->format, rec->width,
                                   rec->height, rec->debug, header->nAllocLen);
  if (gif_is_frame(r)) {
    header->nFilledLen = OMX_U32(omx_imagedec_bytes(rec->width, rec->height, 2));
    header->nFlags = IMAGEDEC_FLAG_FRAME;
    omx_base_component_report(p, OMX_EventBufferFlag, 1, IMAGEDEC_FLAG_FRAME, nullptr);
    return;
  }
  // A broken file before its first frame is a failed decode; after frames the animation ends
  // there (and starts again from its first frame).
  if (!gif_is_end(r) && before == 0) omx_imagedec_mark_failed(p, header);
  const uint64_t dump = omx_imagedec_bytes(rec->width, rec->height, 4);
  if (gif_is_end(r) && rec->debug && dump <= header->nAllocLen) omx_imagedec_dump("omx.raw", header->pBuffer, dump);
  header->nFilledLen = 0;
  header->nFlags = IMAGEDEC_FLAG_EOS;
}

namespace {
void gif_release(omx_imagedec_Private* p) {
  auto* rec = static_cast<ImageGifDecodeParam*>(p->param);
  if (rec != nullptr) image_set_pre_gif_decode_deinit(rec->format, rec->width, rec->height);
  else gif_free_heap();
}
constexpr omx_imagedec_kind conGif = {"OMX.soc.image_decoder.gif", true, true, omx_gifdec_component_BufferMgmtCallback,
                                      gif_release};
}  // namespace

OMX_IMAGEDEC_METHODS(omx_gifdec_component, conGif)
