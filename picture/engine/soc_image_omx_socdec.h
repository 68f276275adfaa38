// The image decode engine: one picture file at a time decoded into a caller's pixel buffer by a
// one-component graph (the codec's image decoder), with the result reported through a notifier
// that runs on the component's buffer thread. One engine per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "omx/omx_client.h"
#include "omx/omx_il.h"

// Codecs (from the file name).
inline constexpr int IMAGE_CODEC_UNKNOWN = 0, IMAGE_CODEC_JPEG = 1, IMAGE_CODEC_BMP = 2, IMAGE_CODEC_PNG = 3,
                     IMAGE_CODEC_GIF = 4;
// Decode status.
inline constexpr int IMAGE_DEC_FAILED = 0, IMAGE_DEC_HW_FAILED = 1, IMAGE_DEC_RUNNING = 2, IMAGE_DEC_DONE = 3,
                     IMAGE_DEC_FRAME = 4, IMAGE_DEC_CLOSED = 5;
// Engine states.
inline constexpr int IMAGE_ENGINE_NONE = 0, IMAGE_ENGINE_LOADED = 1, IMAGE_ENGINE_TUNNELLED = 2,
                     IMAGE_ENGINE_IDLE = 3, IMAGE_ENGINE_EXECUTING = 4;
inline constexpr size_t IMAGE_ENGINE_PATH_MAX = 1024;
// The port's frame limit: an output above it is refused.
inline constexpr int IMAGE_ENGINE_MAX_SIDE = 8264;

inline constexpr uint32_t SOC_IMAGE_ERR_STATE = 0x8000100A, SOC_IMAGE_ERR_LOADED = 0x9000000B,
                          SOC_IMAGE_ERR_TUNNEL = 0x9000000C, SOC_IMAGE_ERR_EXECUTE = 0x9000000D,
                          SOC_IMAGE_ERR_CLOSE = 0x90000002, SOC_IMAGE_ERR_BUFFER = 0x90000004,
                          SOC_IMAGE_ERR_FILL = 0x90000005, SOC_IMAGE_ERR_PORT = 0x90000012,
                          SOC_IMAGE_ERR_SIZE = 0x90000021;

// The component tables: kind 5 (image decoding), then {id, init}.
struct soc_image_component_entry {
  int id;
  omx_client_init_fn init;
};
struct ComponentContents {
  int kind;
  soc_image_component_entry entries[4];
};
extern const ComponentContents JPEG89HW_DEC_Contents, JPEG_DEC_Contents, BMP_DEC_Contents, PNG_DEC_Contents,
    GIF_DEC_Contents;

struct OMX_Photo_Dec_AppPriv {
  omx_client_graph graph;  // slot 0: the decoder; its semaphore is the command semaphore
  tsem_t* secondSem;
  tsem_t* thirdSem;
  OMX_HANDLETYPE decoder;
  OMX_HANDLETYPE sink;
  char path[IMAGE_ENGINE_PATH_MAX];
  std::atomic<int32_t> status;
  std::atomic<int32_t> stop;
  int32_t codec;
  int32_t alpha;
  std::atomic<int32_t> state;
  uint8_t* out;
  int32_t width;
  int32_t height;
  int32_t format;
  int32_t keep_ratio;
  int32_t offset;
  int32_t frame_mode;
};
extern OMX_Photo_Dec_AppPriv* g_OMX_Photo_Dec_AppPriv;

// Run by every fill-buffer-done unless the stop flag is set (the image player's poster).
using soc_image_notify_fn = void (*)();
void soc_image_omx_socdec_set_notifier(soc_image_notify_fn fn);

// Set-up and accessors.
int soc_image_omx_socdec_init();
void soc_image_omx_socdec_deinit();
int soc_image_omx_socdec_set_filepath(const char* path);
const char* soc_image_omx_socdec_get_filepath();
void soc_image_omx_socdec_set_codec(int codec);
int soc_image_omx_socdec_get_codec();
void soc_image_omx_socdec_set_buffer(void* pixels);
void* soc_image_omx_socdec_get_buffer();
void soc_image_omx_socdec_set_decoder_out_width(int w);
void soc_image_omx_socdec_set_decoder_out_height(int h);
int soc_image_omx_socdec_get_decoder_out_width();
int soc_image_omx_socdec_get_decoder_out_height();
int* soc_image_omx_socdec_get_decoder_out_width_ptr();
int* soc_image_omx_socdec_get_decoder_out_height_ptr();
int soc_image_omx_socdec_get_width();
int soc_image_omx_socdec_get_height();
void soc_image_omx_socdec_set_width(int w);
void soc_image_omx_socdec_set_height(int h);
void soc_image_omx_socdec_set_out_format_rgb();
void soc_image_omx_socdec_set_out_format_yuv();
int soc_image_omx_socdec_get_out_format();
void soc_image_omx_socdec_set_thumbnail_offset_init();
void soc_image_omx_socdec_set_AlbumArt_offset(int offset);
int soc_image_omx_socdec_get_thumbnail_offset();
void soc_image_omx_socdec_set_dec_flag(int status);
int soc_image_omx_socdec_get_dec_flag();
void soc_image_omx_socdec_set_stop_flag(int flag);
int soc_image_omx_socdec_get_stop_flag();
void soc_image_omx_socdec_set_state(int state);
int soc_image_omx_socdec_get_state();
void soc_image_omx_socdec_state_null();
void soc_image_omx_socdec_set_decoder_keep_ratio_flag(int flag);
int soc_image_omx_socdec_get_decoder_keep_ratio_flag();
void soc_image_omx_socdec_set_decoder_frame_mode(int mode);
int soc_image_omx_socdec_get_decoder_frame_mode();

// Decoding.
uint32_t soc_image_omx_socdec_get_org_size(int codec, FILE* file, int* width, int* height, int def_width,
                                          int def_height);
int soc_image_omx_socdec_do_process();
int soc_image_omx_socdec_do();
int soc_image_omx_socdec_jpeg_sw_dec_do();
uint32_t soc_image_omx_socdec_dec_comp_fill_buffer();
int soc_image_omx_socdec_close(int release);
int soc_image_omx_socdec_invalid_state();
const ComponentContents* soc_image_omx_socdec_get_components_of_contents(int codec);
omx_client_init_fn soc_image_omx_socdec_get_components(const ComponentContents* table, int id);
// The alpha flag of the running PNG decode (0 without one).
int soc_image_omx_socdec_get_para_alpha_valid();
