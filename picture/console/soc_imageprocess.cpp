#include "soc_imageprocess.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "image_config.h"
#include "lcdc_ctrl.h"
#include "player_image.h"
#include "soc_image_app_api.h"
#include "soc_image_app_effect.h"
#include "soc_image_app_effect_do.h"
#include "soc_image_dec_cmd.h"
#include "soc_image_dec_records.h"
#include "soc_image_dec_ui_slide.h"
#include "soc_image_omx_socdec.h"
#include "soc_mainframe.h"
#include "soc_message.h"
#include "sys/soc_file.h"
#include "sys/soc_image_util.h"

namespace {

constexpr int32_t conWidth = 800, conHeight = 480;
constexpr const char* conVideoLayer = "/dev/fb0";

SOC_Image_Dec_Info g_dec;

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The current file still there and its codec known: 0, or the error code.
int32_t check_file() {
  if (!exists(g_dec.path)) return SOC_IMAGE_ERR_FILE;
  return g_dec.codec >= 1 ? 0 : SOC_IMAGE_ERR_FORMAT;
}

// The computed view through the pipeline onto the video layer.
void show_view() {
  soc_image_app_PhysicMemory_Init_first_buf();
  soc_image_app_PhysicMemory_Init_second_buf();
  soc_image_app_effect_do();
  soc_image_app_socdec_display(conWidth, conHeight);
  soc_image_app_PhysicMemory_Recover_second_buf();
  soc_image_app_PhysicMemory_Recover_first_buf();
}

// The view of the decoded picture, computed again, onto the video layer.
void render() {
  soc_image_app_effect_str_set_out_width(conWidth);
  soc_image_app_effect_str_set_out_height(conHeight);
  soc_image_app_effect_str_set_dec_out_width(g_dec.dec_out_width, g_dec.dec_out_width);
  soc_image_app_effect_str_set_dec_out_height(g_dec.dec_out_height);
  soc_image_app_effect_ser_set_frame_mode(g_dec.frame_mode);
  soc_image_app_effect_set_calc_value(g_dec.ratio_keep);
  show_view();
}

void stop_decode() {
  if (soc_image_omx_socdec_get_state() != IMAGE_ENGINE_NONE) {
    soc_image_omx_socdec_set_stop_flag(2);
    soc_image_omx_socdec_close(1);
    soc_image_omx_socdec_set_stop_flag(0);
  }
  g_dec.state = SOC_IMAGE_IDLE;
}

void play(soc_image_play_info* r) {
  r->result = 0;
  stop_decode();
  soc_image_str_reset();
  if (r->kind != 1) {
    r->error = SOC_IMAGE_ERR_NO_CONTENT;  // no play list in this console yet
    return;
  }
  if (!exists(r->path)) {
    r->error = SOC_IMAGE_ERR_FILE;
    return;
  }
  snprintf(g_dec.path, sizeof g_dec.path, "%s", r->path);
  const char* slash = strrchr(r->path, '/');
  snprintf(g_dec.name, sizeof g_dec.name, "%s", slash ? slash + 1 : r->path);
  g_dec.codec = SOC_Image_Dec_Get_Codec_Type(g_dec.name);
  if (g_dec.codec < 1) {
    r->error = SOC_IMAGE_ERR_FORMAT;
    return;
  }
  printf("#Current Track Name=%s\n", g_dec.name);
  g_dec.frame_mode = r->frame_mode;
  // The decoded picture fits the screen and its YUV 4:2:0 fits the decoder buffer.
  int ow = 0, oh = 0, w = 0, h = 0;
  if (FILE* f = SOC_fopen(g_dec.path, "rb")) {
    soc_image_omx_socdec_get_org_size(g_dec.codec, f, &ow, &oh, conWidth, conHeight);
    SOC_fclose(f);
  }
  player_image_fit(ow, oh, conWidth, conHeight, &w, &h);
  const soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
  if (w <= 0 || h <= 0 || uint64_t(w) * h * 3 / 2 > g->dec.size) {
    r->error = SOC_IMAGE_ERR_REFUSED_BUFFER;
    return;
  }
  g_dec.dec_out_width = w;
  g_dec.dec_out_height = h;
  soc_image_app_memory_memset_buf(const_cast<soc_image_block*>(&g->dec), 0);
  soc_image_omx_socdec_set_codec(g_dec.codec);
  soc_image_omx_socdec_set_filepath(g_dec.path);
  soc_image_omx_socdec_set_out_format_yuv();
  soc_image_omx_socdec_set_buffer(reinterpret_cast<void*>(g->dec.addr));
  soc_image_omx_socdec_set_decoder_out_width(w);
  soc_image_omx_socdec_set_decoder_out_height(h);
  soc_image_omx_socdec_set_stop_flag(0);
  g_dec.state = SOC_IMAGE_SHOWING;
  soc_image_omx_socdec_do_process();
  const size_t shown = strnlen(g_dec.name, sizeof r->name - 1);  // the name cut to the record
  memcpy(r->name, g_dec.name, shown);
  r->name[shown] = '\0';
  r->state = g_dec.state;
  r->index = 1;
  r->result = 1;
}

void next_frame(soc_image_next_frame_info* r) {
  r->result = 1;
  switch (soc_image_omx_socdec_get_dec_flag()) {
    case IMAGE_DEC_DONE:
    case IMAGE_DEC_FRAME:  // a GIF shows its first frame
      soc_image_omx_socdec_close(0);
      soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_DEC);
      render();
      break;
    case IMAGE_DEC_HW_FAILED:  // no hardware JPEG decoder: the software one, notified again
      soc_image_omx_socdec_close(1);
      soc_image_omx_socdec_jpeg_sw_dec_do();
      return;
    default:
      soc_image_omx_socdec_close(1);
      r->error = SOC_IMAGE_ERR_FORMAT;
      r->result = 0;
      break;
  }
  g_dec.state = SOC_IMAGE_IDLE;
}

template <typename T>
bool shown(T* r) {
  r->result = 0;
  if (g_dec.state == SOC_IMAGE_SHOWING) {  // still decoding
    r->error = 0x10000000;
    return false;
  }
  r->error = check_file();
  return r->error == 0;
}

void rotation(soc_image_rotation_info* r) {
  if (!shown(r)) return;
  g_dec.ratio_keep = r->keep;
  if (r->direction == 1) soc_image_app_effect_str_set_rotate_counterclockwise();
  if (r->direction == 2) soc_image_app_effect_str_set_rotate_clockwise();
  render();
  r->state = SOC_IMAGE_IDLE;
  r->direction = 0;
  r->result = 1;
}

void zoom(soc_image_zoom_info* r) {
  if (!shown(r)) return;
  r->result = r->direction == 1 ? soc_image_app_effect_str_set_zoom_in() : soc_image_app_effect_str_set_zoom_out();
  if (r->result == 1) render();
  else r->error = SOC_IMAGE_ERR_ZOOM_LIMIT;
  r->state = SOC_IMAGE_IDLE;
  r->direction = 0;
}

void pan(soc_image_pan_info* r) {
  if (!shown(r)) return;
  soc_image_app_effect_str_set_move_x(r->x);
  soc_image_app_effect_str_set_move_y(r->y);
  soc_image_effect_info* e = soc_image_app_get_image_str_ptr();
  // A pan keeps the view's rotation and zoom: only the move is new.
  r->result = soc_image_app_effect_str_set_work(e->rotate, e->zoom, e->move_x, e->move_y, g_dec.ratio_keep);
  if (r->result == 1) {
    show_view();
  } else {
    r->error = SOC_IMAGE_ERR_PAN_LIMIT;
  }
  soc_image_app_effect_str_set_move_x(0);
  soc_image_app_effect_str_set_move_y(0);
  r->state = SOC_IMAGE_IDLE;
}

void effect_out(soc_image_effect_out_info* r) {
  if (!shown(r)) return;
  soc_image_app_effect_str_set_zoom_none();
  soc_image_app_effect_str_set_rotate_none();
  soc_image_app_effect_str_set_center_offset(0, 0);
  render();
  r->state = SOC_IMAGE_IDLE;
  r->result = 1;
}

}  // namespace

SOC_Image_Dec_Info* SOC_Image_Dec_Get() { return &g_dec; }

int SOC_Image_Dec_Init() {
  g_dec = SOC_Image_Dec_Info{};
  Image_Config_Structure_Init();
  image_set_image_default_width(conWidth);
  image_set_image_default_height(conHeight);
  image_set_image_dec_default_width(conWidth);
  image_set_image_dec_default_height(conHeight);
  image_set_image_dec_scale_limit_width(conWidth);
  image_set_image_dec_scale_limit_height(conHeight);
  tc_lcdc_set_fb_image_window(conWidth, conHeight);
  tc_lcdc_set_fb_defaultaddr();
  const bool engine = soc_image_omx_socdec_init() == 0;
  soc_image_omx_socdec_set_notifier(SOC_Image_Dec_Console_NextFrame_CMD);
  const bool buffers = soc_image_str_init() == 1 && soc_image_app_memory_init() == 0;
  g_dec.state = SOC_IMAGE_IDLE;
  tc_lcdc_set_rgbOnOff(1);
  tc_lcdc_set_lcdconoff(conVideoLayer, 1);
  tc_lcdc_set_fbonoff(conVideoLayer, 1);
  soc_image_app_socdec_display_buffer_reset();
  return engine && buffers ? 1 : 0;
}

void SOC_Image_Dec_Deinit() {
  stop_decode();
  soc_image_omx_socdec_set_notifier(nullptr);
  Image_Config_Structure_DeInit();
  soc_image_str_deinit();
  soc_image_omx_socdec_deinit();
  soc_image_app_socdec_display_buffer_reset();
  soc_image_app_memory_deinit();
  g_dec = SOC_Image_Dec_Info{};
}

void SOC_Image_Dec_Process(SOC_Message* m) {
  void* p = m->payload;
  switch (m->type) {
    case SOC_IMAGE_PLAY:
      if (p) play(static_cast<soc_image_play_info*>(p));
      break;
    case SOC_IMAGE_NEXT_FRAME:
      if (p) next_frame(static_cast<soc_image_next_frame_info*>(p));
      break;
    case SOC_IMAGE_ROTATION:
      if (p) rotation(static_cast<soc_image_rotation_info*>(p));
      break;
    case SOC_IMAGE_ZOOM:
      if (p) zoom(static_cast<soc_image_zoom_info*>(p));
      break;
    case SOC_IMAGE_PAN:
      if (p) pan(static_cast<soc_image_pan_info*>(p));
      break;
    case SOC_IMAGE_EFFECT_OUT:
      if (p) effect_out(static_cast<soc_image_effect_out_info*>(p));
      break;
    case SOC_IMAGE_EXIT:
      stop_decode();
      g_dec.state = SOC_IMAGE_ENDED;
      SOC_Exit_Frame();
      break;
    default: break;
  }
  SOC_Consume_Message(m);
}
