// The engine record and its accessors.
#include "soc_image_omx_socdec.h"

#include <cstring>
#include <new>

#include "sys/soc_image_util.h"
#include "sys/soc_mem.h"

// Keeps the one engine record of the process, with the getters and setters over it.
// soc_image_omx_socdec_init() has to succeed before an accessor is used, since they follow the
// pointer without testing it, and soc_image_omx_socdec_deinit() ends that period. The decode
// sequence and its callbacks read the path, codec, size, format and buffer straight from this
// record, so these should stay unchanged while a decode runs. Status and stop are atomic because
// callbacks on the component's thread use them too.
OMX_Photo_Dec_AppPriv* g_OMX_Photo_Dec_AppPriv = nullptr;

namespace {
constexpr unsigned conCommandWaitSeconds = 10;
OMX_Photo_Dec_AppPriv& rec() { return *g_OMX_Photo_Dec_AppPriv; }
}  // namespace

// A second call finds the record and returns 0 without resetting it. The record is zeroed on
// creation, so it starts in IMAGE_ENGINE_NONE, and the pointer is set last, once the record is
// filled in.
int soc_image_omx_socdec_init() {
  if (g_OMX_Photo_Dec_AppPriv != nullptr) return 0;
  auto* r = new (std::nothrow) OMX_Photo_Dec_AppPriv{};
  if (r == nullptr) return -1;
  if (!omx_client_graph_init(&r->graph, 1, conCommandWaitSeconds)) {
    delete r;
    return -1;
  }
  r->secondSem = omx_client_sem_create();
  r->thirdSem = omx_client_sem_create();
  // The defaults are copied once, so a later change of them does not alter the size stored here.
  r->width = image_get_image_dec_default_width();
  r->height = image_get_image_dec_default_height();
  g_OMX_Photo_Dec_AppPriv = r;
  return 0;
}

// Close the decoder first: its callbacks hold a pointer to this record and use it until the
// component is gone.
void soc_image_omx_socdec_deinit() {
  OMX_Photo_Dec_AppPriv* r = g_OMX_Photo_Dec_AppPriv;
  if (r == nullptr) return;
  omx_client_sem_free(&r->secondSem);
  omx_client_sem_free(&r->thirdSem);
  omx_client_graph_deinit(&r->graph);
  delete r;
  g_OMX_Photo_Dec_AppPriv = nullptr;
}

// The path has to fit with its terminator: 1023 characters are stored and returned as the length,
// while 1024 give -1 and leave the earlier path in place.
int soc_image_omx_socdec_set_filepath(const char* path) {
  size_t n = strnlen(path, IMAGE_ENGINE_PATH_MAX);
  if (n >= IMAGE_ENGINE_PATH_MAX) return -1;
  memset(rec().path, 0, sizeof rec().path);
  memcpy(rec().path, path, n);
  return int(n);
}
const char* soc_image_omx_socdec_get_filepath() { return rec().path; }
void soc_image_omx_socdec_set_codec(int codec) { rec().codec = codec; }
int soc_image_omx_socdec_get_codec() { return rec().codec; }
void soc_image_omx_socdec_set_buffer(void* pixels) { rec().out = static_cast<uint8_t*>(pixels); }
void* soc_image_omx_socdec_get_buffer() { return rec().out; }
void soc_image_omx_socdec_set_decoder_out_width(int w) { rec().width = w; }
void soc_image_omx_socdec_set_decoder_out_height(int h) { rec().height = h; }
int soc_image_omx_socdec_get_decoder_out_width() { return rec().width; }
int soc_image_omx_socdec_get_decoder_out_height() { return rec().height; }
int* soc_image_omx_socdec_get_decoder_out_width_ptr() { return &rec().width; }
int* soc_image_omx_socdec_get_decoder_out_height_ptr() { return &rec().height; }
int soc_image_omx_socdec_get_width() { return rec().width; }
int soc_image_omx_socdec_get_height() { return rec().height; }
// The record has one size, the output size, which the two getters above return; these setters
// ignore their argument.
void soc_image_omx_socdec_set_width(int) {}
void soc_image_omx_socdec_set_height(int) {}
void soc_image_omx_socdec_set_out_format_rgb() { rec().format = 1; }
void soc_image_omx_socdec_set_out_format_yuv() { rec().format = 0; }
int soc_image_omx_socdec_get_out_format() { return rec().format; }
void soc_image_omx_socdec_set_thumbnail_offset_init() { rec().offset = 0; }
void soc_image_omx_socdec_set_AlbumArt_offset(int offset) { rec().offset = offset; }
int soc_image_omx_socdec_get_thumbnail_offset() { return rec().offset; }
void soc_image_omx_socdec_set_dec_flag(int status) { rec().status = status; }
int soc_image_omx_socdec_get_dec_flag() { return rec().status; }
void soc_image_omx_socdec_set_stop_flag(int flag) { rec().stop = flag; }
int soc_image_omx_socdec_get_stop_flag() { return rec().stop; }
void soc_image_omx_socdec_set_state(int state) { rec().state = state; }
int soc_image_omx_socdec_get_state() { return rec().state; }
void soc_image_omx_socdec_state_null() { rec().state = IMAGE_ENGINE_NONE; }
void soc_image_omx_socdec_set_decoder_keep_ratio_flag(int flag) { rec().keep_ratio = flag; }
int soc_image_omx_socdec_get_decoder_keep_ratio_flag() { return rec().keep_ratio; }
void soc_image_omx_socdec_set_decoder_frame_mode(int mode) { rec().frame_mode = mode; }
int soc_image_omx_socdec_get_decoder_frame_mode() { return rec().frame_mode; }
