#include "soc_imageprocess.h"

#include <sys/stat.h>

#include <cstdio>
#include <atomic>
#include <cstring>

#include "image_config.h"
#include "lcdc_ctrl.h"
#include "player_image.h"
#include "soc_image_app_api.h"
#include "soc_image_app_effect.h"
#include "soc_image_app_effect_do.h"
#include "soc_image_app_slide.h"
#include "soc_image_nex_api.h"
#include "soc_image_dec_cmd.h"
#include "soc_image_dec_records.h"
#include "soc_image_dec_ui_slide.h"
#include "soc_image_omx_socdec.h"
#include "soc_imageprocess_hdmi.h"
#include "soc_mainframe.h"
#include "soc_message.h"
#include "soc_playlist.h"
#include "soc_playlist_lock.h"
#include "soc_timer.h"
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
  soc_image_app_socdec_display(image_get_image_default_width(), image_get_image_default_height());
  soc_image_app_PhysicMemory_Recover_second_buf();
  soc_image_app_PhysicMemory_Recover_first_buf();
}

// The view of the decoded picture, computed again, onto the video layer.
void render() {
  soc_image_app_effect_str_set_out_width(image_get_image_default_width());
  soc_image_app_effect_str_set_out_height(image_get_image_default_height());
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

std::atomic<int32_t> g_slide_transition{0};
std::atomic<int32_t> g_slide_off{0};

// Starts the decode of path into the decoder buffer; the next-frame command follows.
void decode(soc_image_play_info* r, const char* path);

void play(soc_image_play_info* r) {
  r->result = 0;
  stop_decode();
  soc_image_str_reset();
  g_dec.slide_state = 0;
  char path[1024] = "";
  if (r->kind == 1) {
    snprintf(path, sizeof path, "%s", r->path);
  } else {
    soc_playlist_hold hold;
    if (r->kind == 3 && SOC_Common_UI_Playlist_Set_Current_Track(r->index) != 0) {
      r->error = SOC_IMAGE_ERR_NO_CONTENT;
      return;
    }
    const soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
    if (!item) {
      r->error = SOC_IMAGE_ERR_NO_CONTENT;
      return;
    }
    snprintf(path, sizeof path, "%s", item->path);
    r->index = item->index;
  }
  SOC_Image_Dec_HDMISet_Process(nullptr);
  decode(r, path);
}

// The list moved to its next or previous item, then played.
void step(soc_image_play_info* r, int (*move)()) {
  r->result = 0;
  {
    soc_playlist_hold hold;
    if (SOC_Common_UI_Playlist_Get_Total_Track() <= 0) {
      r->error = SOC_IMAGE_ERR_FILE;
      return;
    }
    if (move() != 0) {  // past the end without repeat
      r->error = SOC_IMAGE_ERR_LAST;
      return;
    }
  }
  r->kind = 2;
  play(r);
}

// The decoder buffer made again for a w x h decode (the slide show's backup above it goes
// too; a show makes it again). A refused one leaves the default buffer in its place: false.
bool remake_decoder_buffer(int32_t w, int32_t h) {
  const soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
  if (g->dec.size && g->dec.width == w && g->dec.height == h) return true;
  soc_image_app_PhysicMemory_Recover_decbackup_buf();
  soc_image_app_PhysicMemory_Recover_dec_buf();
  soc_image_app_PhysicMemory_Init_dec_buf(w, h);
  if (g->dec.size) return true;
  const int32_t dw = image_get_image_dec_default_width(), dh = image_get_image_dec_default_height();
  if (w != dw || h != dh) soc_image_app_PhysicMemory_Init_dec_buf(dw, dh);
  return false;
}

void decode(soc_image_play_info* r, const char* path) {
  if (!exists(path)) {
    r->error = SOC_IMAGE_ERR_FILE;
    return;
  }
  snprintf(g_dec.path, sizeof g_dec.path, "%s", path);
  const char* slash = strrchr(path, '/');
  snprintf(g_dec.name, sizeof g_dec.name, "%s", slash ? slash + 1 : path);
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
  bool fits = false;
  if (g_dec.frame_mode == 1) {  // fit-original: the original size rounded up to 32
    w = (ow + 31) / 32 * 32;
    h = (oh + 31) / 32 * 32;
    fits = ow > 0 && oh > 0 && remake_decoder_buffer(w, h);
  } else {
    player_image_fit(ow, oh, image_get_image_default_width(), image_get_image_default_height(), &w, &h);
    const soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
    if (g->dec.size == 0) remake_decoder_buffer(image_get_image_dec_default_width(), image_get_image_dec_default_height());
    fits = w > 0 && h > 0 && uint64_t(w) * h * 3 / 2 <= g->dec.size;
  }
  const soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
  if (!fits) {  // nothing is decoded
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
  if (r->index < 1) r->index = 1;
  r->result = 1;
}

void slide_tick() {
  if (g_dec.slide_state == 1) SOC_Image_Dec_Slide_CMD(g_dec.slide_effect, 0);
}

// The shown picture scaled to the screen in the first buffer, the transition from the one
// before (the backup buffer) onto the video layer, then kept as the next one's past.
void slide_show_frame() {
  const int32_t width = image_get_image_default_width(), height = image_get_image_default_height();
  soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
  soc_image_str_reset();
  soc_image_app_effect_str_set_out_width(width);
  soc_image_app_effect_str_set_out_height(height);
  soc_image_app_effect_str_set_dec_out_width(g_dec.dec_out_width, g_dec.dec_out_width);
  soc_image_app_effect_str_set_dec_out_height(g_dec.dec_out_height);
  soc_image_app_effect_set_calc_value(0);
  soc_image_app_PhysicMemory_Init_first_buf();
  soc_image_app_PhysicMemory_Init_second_buf();
  const size_t frame = size_t(width) * height * 3 / 2;
  if (g->first.size >= frame && g->second.size >= frame && g->backup.size >= frame) {
    soc_image_app_effect_m2m_scaler(g->dec, g->first);
    soc_image_nex_effect_Transition(reinterpret_cast<uint8_t*>(g->backup.addr), reinterpret_cast<uint8_t*>(g->first.addr),
                                    reinterpret_cast<uint8_t*>(g->second.addr), g->second.phy, width, height,
                                    g_dec.slide_effect);
    memcpy(reinterpret_cast<void*>(g->backup.addr), reinterpret_cast<const void*>(g->first.addr), frame);
  }
  soc_image_app_PhysicMemory_Recover_second_buf();
  soc_image_app_PhysicMemory_Recover_first_buf();
  soc_image_app_slide_timer_call(g_slide_transition.load(), g_dec.slide_timer);
}

void slide(soc_image_play_info* r) {
  r->result = 1;
  if (g_slide_off.exchange(0)) g_dec.slide_state = 0;
  if (!r->first_slide && g_dec.slide_state != 1) return;
  char path[1024] = "";
  {
    soc_playlist_hold hold;
    const int total = SOC_Common_UI_Playlist_Get_Total_Track();
    const int next = total > 0 ? SOC_Common_UI_Playlist_Get_Current_Track_Index() % total + 1 : 0;
    if (next < 1 || SOC_Common_UI_Playlist_Set_Current_Track(next) != 0) {
      r->error = SOC_IMAGE_ERR_NO_CONTENT;
      r->result = 0;
      return;
    }
    snprintf(path, sizeof path, "%s", SOC_Common_UI_Playlist_Get_Current_Track()->path);
    r->index = next;
  }
  stop_decode();
  g_dec.slide_effect = r->slide_effect;
  if (r->first_slide) {
    g_dec.slide_state = 1;
    const int32_t width = image_get_image_default_width(), height = image_get_image_default_height();
    soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
    if (!g->backup.size) soc_image_app_PhysicMemory_Init_decbackup_buf(width, height);
    if (g->backup.size) {  // the first picture comes in from black
      memset(reinterpret_cast<void*>(g->backup.addr), 0, size_t(width) * height);
      memset(reinterpret_cast<uint8_t*>(g->backup.addr) + size_t(width) * height, 128,
             size_t(width) * height / 2);
    }
  }
  decode(r, path);
  if (r->result != 1) g_dec.slide_state = 0;
}

void next_frame(soc_image_next_frame_info* r) {
  r->result = 1;
  switch (soc_image_omx_socdec_get_dec_flag()) {
    case IMAGE_DEC_DONE:
    case IMAGE_DEC_FRAME:  // a GIF shows its first frame
      soc_image_omx_socdec_close(0);
      soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_DEC);
      if (g_dec.slide_state == 1) slide_show_frame();
      else render();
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
  if (r->error == 0 && !SOC_Image_Dec_HDMI_Refresh()) r->error = SOC_IMAGE_ERR_FORMAT;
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
void SOC_Image_Dec_Render() { render(); }
void SOC_Image_Dec_Decode_Current(soc_image_play_info* r) {
  char path[sizeof g_dec.path];
  snprintf(path, sizeof path, "%s", g_dec.path);
  decode(r, path);
}

void SOC_Image_Dec_Set_Slide_Transition(int32_t transition) { g_slide_transition.store(transition); }
void SOC_Image_Dec_Slide_Off() { g_slide_off.store(1); }

int SOC_Image_Dec_Init() {
  g_dec = SOC_Image_Dec_Info{};
  Image_Config_Structure_Init();
  image_set_image_frame_size(conWidth, conHeight);
  g_dec.slide_timer = soc_timer_create();
  soc_image_app_set_slide_step(slide_tick);
  tc_lcdc_set_fb_image_window(conWidth, conHeight);
  tc_lcdc_set_fb_defaultaddr();
  const bool engine = soc_image_omx_socdec_init() == 0;
  soc_image_omx_socdec_set_notifier(SOC_Image_Dec_Console_NextFrame_CMD);
  const bool buffers = soc_image_str_init() == 1 && soc_image_app_memory_init() == 0;
  g_dec.state = SOC_IMAGE_IDLE;
  tc_lcdc_set_rgbOnOff(1);
  SOC_Image_Dec_HDMI_Reset();
  SOC_Image_Dec_HDMISet_Process(nullptr);
  tc_lcdc_set_lcdconoff(conVideoLayer, 1);
  tc_lcdc_set_fbonoff(conVideoLayer, 1);
  soc_image_app_socdec_display_buffer_reset();
  return engine && buffers ? 1 : 0;
}

void SOC_Image_Dec_Deinit() {
  stop_decode();
  soc_image_app_set_slide_step(nullptr);
  if (g_dec.slide_timer >= 0) soc_timer_destroy(g_dec.slide_timer);
  soc_image_omx_socdec_set_notifier(nullptr);
  Image_Config_Structure_DeInit();
  soc_image_str_deinit();
  soc_image_omx_socdec_deinit();
  soc_image_app_socdec_display_buffer_reset();
  soc_image_app_memory_deinit();
  g_dec = SOC_Image_Dec_Info{};
}

namespace {

void info(soc_image_info_record* r) {
  soc_playlist_hold hold;
  r->repeat_mode = SOC_Common_UI_Playlist_Get_Repeat_Mode();
  r->state = g_dec.state;
  r->result = 1;
}

void playlist_mode(soc_image_playlist_mode_record* r) {
  soc_playlist_hold hold;
  if (r->mode >= SOC_REPEAT_NONE && r->mode <= SOC_REPEAT_RANDOM) SOC_Common_UI_Playlist_Set_Repeat_Mode(r->mode);
  r->mode = SOC_Common_UI_Playlist_Get_Repeat_Mode();
  r->result = 1;
}

}  // namespace

void SOC_Image_Dec_Process(SOC_Message* m) {
  void* p = m->payload;
  switch (m->type) {
    case SOC_IMAGE_PLAY:
      if (p) play(static_cast<soc_image_play_info*>(p));
      break;
    case SOC_IMAGE_NEXT:
      if (p) step(static_cast<soc_image_play_info*>(p), SOC_Common_UI_Playlist_Set_Next_Track);
      break;
    case SOC_IMAGE_PREVIOUS:
      if (p) step(static_cast<soc_image_play_info*>(p), SOC_Common_UI_Playlist_Set_Prev_Track);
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
    case SOC_IMAGE_SLIDE:
      if (p) slide(static_cast<soc_image_play_info*>(p));
      break;
    case SOC_IMAGE_INFO:
      if (p) info(static_cast<soc_image_info_record*>(p));
      break;
    case SOC_IMAGE_PLAYLIST_MODE:
      if (p) playlist_mode(static_cast<soc_image_playlist_mode_record*>(p));
      break;
    case SOC_IMAGE_FRAME_SET:
      if (p) SOC_Image_Dec_FrameSet_Process(static_cast<soc_image_frame_set_info*>(p));
      break;
    case SOC_IMAGE_HDMI_SET:
      SOC_Image_Dec_HDMISet_Process(static_cast<soc_image_hdmi_set_info*>(p));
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
