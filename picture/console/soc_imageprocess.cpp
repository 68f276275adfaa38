#include "soc_imageprocess.h"

#include <sys/stat.h>

#include <cstdio>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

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
#include "omx_image_decoders.h"
#include "omx/omx_client.h"
#include "soc_exif.h"

namespace {

constexpr int32_t conWidth = 800, conHeight = 480;
constexpr const char* conVideoLayer = "/dev/fb0";

SOC_Image_Dec_Info g_dec;

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// A picture file's name (after its last "/") and codec by that name: 0, or the error code
// (name and codec are set for any file that exists).
int32_t picture_file(const char* path, const char** name, int32_t* codec) {
  if (!exists(path)) return SOC_IMAGE_ERR_FILE;
  const char* slash = strrchr(path, '/');
  *name = slash ? slash + 1 : path;
  *codec = SOC_Image_Dec_Get_Codec_Type(*name);
  return *codec >= 1 ? 0 : SOC_IMAGE_ERR_FORMAT;
}

// The current file still there and its codec known: 0, or the error code.
int32_t check_file() {
  if (!exists(g_dec.path)) return SOC_IMAGE_ERR_FILE;
  return g_dec.codec >= 1 ? 0 : SOC_IMAGE_ERR_FORMAT;
}

int32_t g_serial = 0;       // the running decode's: reports of another one are stale
int32_t g_pace_serial = 0;  // the animation frame waiting out its delay, 0 none
int g_pace_timer = -1;
bool g_animating = false;   // an animation's frames render as they come

// An animation's frame is complete in the decoder buffer while it waits out its delay.
bool animation_waiting() { return g_pace_serial != 0 && g_pace_serial == g_serial; }

// The computed view through the pipeline onto the video layer; while an animation decodes its
// next frame, that frame shows the view when it comes.
void show_view() {
  if (g_animating && !animation_waiting()) return;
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

constexpr int32_t conMinFrameMs = 100;  // a GIF frame of no delay (0 or 1 hundredth)

// The engine closed (release 1 gives its memory back) with its callbacks silent meanwhile.
void close_silenced(int release) {
  soc_image_omx_socdec_set_stop_flag(2);
  soc_image_omx_socdec_close(release);
  soc_image_omx_socdec_set_stop_flag(0);
}

// What runs gets silenced, closed (released unless it was a complete picture) and forgotten:
// its reports still queued are stale from here.
void end_decode() {
  if (soc_image_omx_socdec_get_state() != IMAGE_ENGINE_NONE)
    close_silenced(soc_image_omx_socdec_get_dec_flag() == IMAGE_DEC_DONE ? 0 : 1);
  soc_image_omx_socdec_set_stop_flag(0);
  soc_image_omx_socdec_set_dec_flag(IMAGE_DEC_CLOSED);
  SOC_Image_Dec_Set_Decode_Serial(++g_serial);
  g_pace_serial = 0;
  g_animating = false;
}

// The decode the engine is set up for, under a new serial.
void start_decode() {
  SOC_Image_Dec_Set_Decode_Serial(++g_serial);
  g_pace_serial = 0;
  soc_image_omx_socdec_set_stop_flag(0);
  g_dec.state = SOC_IMAGE_SHOWING;
  soc_image_omx_socdec_do_process();
}

void end_slide() {
  g_dec.slide_state = 0;
  soc_image_app_PhysicMemory_Recover_second_buf();
  soc_image_app_PhysicMemory_Recover_first_buf();
  soc_image_app_PhysicMemory_Recover_decbackup_buf();
  soc_image_nex_effect_memeset_memory_buffer_str();
}

// The running picture, animation or slide show ended; the picture on the layer stays.
void stop_process(soc_image_stop_info* r) {
  end_decode();
  if (g_dec.slide_state == 1) end_slide();
  g_dec.state = SOC_IMAGE_IDLE;
  if (r) r->state = SOC_IMAGE_IDLE, r->result = 1;
}

// The next frame of the animation once the shown one had its time.
void pace_tick() {
  if (g_pace_serial == 0 || g_pace_serial != g_serial) return;
  g_pace_serial = 0;
  soc_image_omx_socdec_dec_comp_fill_buffer();
}

// Starts the decode of path into the decoder buffer; the next-frame command follows.
void decode(soc_image_play_info* r, const char* path);

// The file of a play kind (1 the given path, 2 the list's current item, 3 the list's item at
// *index, made current): 0 and path and *index, or the error code.
int32_t select_item(int32_t kind, const char* given, int32_t* index, char (&path)[1024]) {
  if (kind == 1) {
    snprintf(path, sizeof path, "%s", given);
    return 0;
  }
  soc_playlist_hold hold;
  if (kind == 3 && SOC_Common_UI_Playlist_Set_Current_Track(*index) != 0) return SOC_IMAGE_ERR_NO_CONTENT;
  const soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
  if (!item || !item->path[0]) return SOC_IMAGE_ERR_NO_CONTENT;
  snprintf(path, sizeof path, "%s", item->path);
  *index = item->index;
  return 0;
}

void play(soc_image_play_info* r) {
  r->result = 0;
  stop_process(nullptr);
  soc_image_str_reset();
  char path[1024] = "";
  r->error = select_item(r->kind, r->path, &r->index, path);
  if (r->error != 0) return;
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

// Sets the engine up for path into the decoder buffer: false with the record's error.
bool prepare_decode(soc_image_play_info* r, const char* path) {
  const char* name = nullptr;
  int32_t codec = 0;
  const int32_t error = picture_file(path, &name, &codec);
  if (error == SOC_IMAGE_ERR_FILE) {
    r->error = error;
    return false;
  }
  snprintf(g_dec.path, sizeof g_dec.path, "%s", path);
  snprintf(g_dec.name, sizeof g_dec.name, "%s", name);
  g_dec.codec = codec;
  if (error != 0) {
    r->error = error;
    return false;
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
    return false;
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
  return true;
}

void decode(soc_image_play_info* r, const char* path) {
  if (!prepare_decode(r, path)) return;
  start_decode();
  const size_t shown = strnlen(g_dec.name, sizeof r->name - 1);  // the name cut to the record
  memcpy(r->name, g_dec.name, shown);
  r->name[shown] = '\0';
  r->state = g_dec.state;
  if (r->index < 1) r->index = 1;
  r->result = 1;
}

void slide_tick() {
  if (g_dec.slide_state == 1 && g_dec.state == SOC_IMAGE_IDLE) SOC_Image_Dec_Slide_CMD(g_dec.slide_effect, 0);
}

// The shown picture scaled to the screen in the first buffer, the transition from the one
// before (the backup buffer) onto the video layer, then kept as the next one's past.
void slide_show_frame(int32_t transition, int32_t timer) {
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
  soc_image_app_slide_timer_call(transition, timer);
}

// A step of the show: the list's next picture (by its repeat mode) decoded; the next-frame
// report runs the transition. The first step starts the show from black.
void slide(soc_image_play_info* r) {
  r->result = 1;
  if (!r->first_slide && g_dec.slide_state != 1) return;  // the show ended before this step
  char path[1024] = "";
  {
    soc_playlist_hold hold;
    if (SOC_Common_UI_Playlist_Get_Total_Track() <= 0 || SOC_Common_UI_Playlist_Set_Next_Track() != 0) {
      r->error = SOC_Common_UI_Playlist_Get_Total_Track() <= 0 ? SOC_IMAGE_ERR_NO_CONTENT : SOC_IMAGE_ERR_LAST;
      r->result = 0;
      if (g_dec.slide_state == 1) end_slide();
      return;
    }
    const soc_playlist_item* item = SOC_Common_UI_Playlist_Get_Current_Track();
    snprintf(path, sizeof path, "%s", item->path);
    r->index = item->index;
  }
  end_decode();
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
  if (r->result != 1 && g_dec.slide_state == 1) end_slide();
}

// A decode failed: closed and released.
void failed(soc_image_next_frame_info* r) {
  end_decode();
  if (g_dec.slide_state == 1) end_slide();
  g_dec.state = SOC_IMAGE_IDLE;
  r->error = SOC_IMAGE_ERR_FORMAT;
  r->result = 0;
}

// The engine's report of the running decode: a picture, a frame of an animation, the end of
// one, or a failure. Reports of a decode ended since are stale and change nothing.
void next_frame(soc_image_next_frame_info* r) {
  r->result = 1;
  if (r->serial != g_serial) return;
  const bool slide = g_dec.slide_state == 1;
  switch (soc_image_omx_socdec_get_dec_flag()) {
    case IMAGE_DEC_FRAME:
      if (slide) {  // the show takes an animation's last frame
        soc_image_omx_socdec_dec_comp_fill_buffer();
        return;
      }
      soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_DEC);
      g_animating = true;
      g_pace_serial = g_serial;
      render();
      {
        const int32_t delay = g_image_gif_delay.load() * 10;
        if (soc_timer_settime(0, uint32_t(delay < conMinFrameMs ? conMinFrameMs : delay), g_pace_timer, pace_tick) != 1)
          pace_tick();
      }
      return;
    case IMAGE_DEC_DONE: {
      const bool animation = g_dec.codec == IMAGE_CODEC_GIF;
      close_silenced(0);
      soc_image_omx_socdec_set_dec_flag(IMAGE_DEC_CLOSED);
      soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_DEC);
      g_dec.state = SOC_IMAGE_IDLE;
      if (slide) {
        slide_show_frame(r->transition, r->timer);
      } else if (animation) {  // its last frame was shown: again from the first
        start_decode();
      } else {
        render();
      }
      return;
    }
    case IMAGE_DEC_HW_FAILED:  // no hardware JPEG decoder: the software one, reporting again
      close_silenced(1);
      soc_image_omx_socdec_jpeg_sw_dec_do();
      return;
    case IMAGE_DEC_FAILED: failed(r); return;
    default: return;  // running, or closed already
  }
}

tsem_t* g_sync = nullptr;  // raised by the engine during a decode the main loop waits for
constexpr unsigned conSyncSeconds = 10;
constexpr int conSyncReports = 4;

void sync_notify() { tsem_up(g_sync); }

// Runs the decode the engine is set up for to its end on this thread (the software JPEG decode
// after a failed hardware one): the decode status, IMAGE_DEC_FAILED when it never ends.
int decode_now() {
  int status = IMAGE_DEC_FAILED;
  if (!g_sync) return status;
  tsem_reset(g_sync);
  soc_image_omx_socdec_set_notifier(sync_notify);
  start_decode();
  for (int report = 0; report < conSyncReports; ++report) {
    if (tsem_down_timewait(g_sync, conSyncSeconds) != 1) break;
    status = soc_image_omx_socdec_get_dec_flag();
    if (status == IMAGE_DEC_HW_FAILED) {
      close_silenced(1);
      soc_image_omx_socdec_jpeg_sw_dec_do();
    } else if (status != IMAGE_DEC_RUNNING) {
      break;
    }
    status = IMAGE_DEC_FAILED;
  }
  end_decode();
  soc_image_omx_socdec_set_notifier(SOC_Image_Dec_Console_NextFrame_CMD);
  return status;
}

// The thumbnail offset of a JPEG asked for its embedded thumbnail (0: the picture itself).
int thumbnail_offset(const char* path) {
  FILE* f = SOC_fopen(path, "rb");
  if (!f) return 0;
  const int offset = Get_Thumbnail(f);
  SOC_fclose(f);
  return offset > 0 ? offset : 0;
}

// A picture of the list or a path decoded into the caller's buffer at its size (YUV 4:2:0): an
// animation gives its first frame; with the thumbnail flag a JPEG's embedded thumbnail when it
// has one, else the picture itself. The shown picture stays on the layer.
void thumb(soc_image_thumb_info* r) {
  r->result = 0;
  stop_process(nullptr);
  char path[1024] = "";
  r->error = select_item(r->kind, r->path, &r->index, path);
  if (r->error != 0) return;
  const char* name = nullptr;
  int32_t codec = 0;
  r->error = picture_file(path, &name, &codec);
  if (r->error != 0) return;
  if (!r->buffer || r->width < 2 || r->height < 2 || r->width > IMAGE_ENGINE_MAX_SIDE ||
      r->height > IMAGE_ENGINE_MAX_SIDE || (r->width | r->height) & 1) {
    r->error = SOC_IMAGE_ERR_REFUSED_BUFFER;
    return;
  }
  // The decoders fill two bytes a pixel whatever the format: the decode goes into a buffer of
  // that size and only the picture's YUV 4:2:0 into the caller's.
  const size_t yuv = size_t(r->width) * size_t(r->height) * 3 / 2;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(r->width) * size_t(r->height) * 2]);
  if (!out) {
    r->error = SOC_IMAGE_ERR_REFUSED_BUFFER;
    return;
  }
  printf("#Current Track Name=%s\n", path);
  soc_image_omx_socdec_set_codec(codec);
  soc_image_omx_socdec_set_filepath(path);
  soc_image_omx_socdec_set_out_format_yuv();
  soc_image_omx_socdec_set_AlbumArt_offset(r->thumb_flag == 1 && codec == IMAGE_CODEC_JPEG ? thumbnail_offset(path) : 0);
  soc_image_omx_socdec_set_buffer(out.get());
  soc_image_omx_socdec_set_decoder_out_width(r->width);
  soc_image_omx_socdec_set_decoder_out_height(r->height);
  const int status = decode_now();
  soc_image_omx_socdec_set_thumbnail_offset_init();
  g_dec.state = SOC_IMAGE_IDLE;
  if (status != IMAGE_DEC_DONE && status != IMAGE_DEC_FRAME) {
    r->error = SOC_IMAGE_ERR_FORMAT;
    return;
  }
  memcpy(r->buffer, out.get(), yuv);
  const size_t n = strnlen(name, sizeof r->name - 1);
  memcpy(r->name, name, n);
  r->name[n] = '\0';
  r->state = g_dec.state;
  r->result = 1;
}

template <typename T>
bool shown(T* r) {
  r->result = 0;
  if (g_dec.state == SOC_IMAGE_SHOWING && !g_animating) {  // still decoding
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
bool SOC_Image_Dec_Redecode() {
  char path[sizeof g_dec.path];
  snprintf(path, sizeof path, "%s", g_dec.path);
  soc_image_play_info r{};
  r.kind = 1;
  r.frame_mode = g_dec.frame_mode;
  const int status = prepare_decode(&r, path) ? decode_now() : IMAGE_DEC_FAILED;
  g_dec.state = SOC_IMAGE_IDLE;
  const bool ok = status == IMAGE_DEC_DONE || status == IMAGE_DEC_FRAME;
  if (ok) soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_DEC);
  return ok;
}
bool SOC_Image_Dec_Remake_Decoder_Buffer(int32_t w, int32_t h) { return remake_decoder_buffer(w, h); }

int SOC_Image_Dec_Init() {
  g_dec = SOC_Image_Dec_Info{};
  Image_Config_Structure_Init();
  image_set_image_frame_size(conWidth, conHeight);
  g_dec.slide_timer = soc_timer_create();
  g_pace_timer = soc_timer_create();
  g_sync = omx_client_sem_create();
  SOC_Image_Dec_Set_Slide_Timer(g_dec.slide_timer);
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
  stop_process(nullptr);
  soc_image_app_set_slide_step(nullptr);
  if (g_dec.slide_timer >= 0) soc_timer_destroy(g_dec.slide_timer);
  if (g_pace_timer >= 0) soc_timer_destroy(g_pace_timer);
  g_pace_timer = -1;
  omx_client_sem_free(&g_sync);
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
    case SOC_IMAGE_STOP:
      stop_process(static_cast<soc_image_stop_info*>(p));
      break;
    case SOC_IMAGE_STOP_IND:  // the engine silent until the stop closes it
      soc_image_omx_socdec_set_stop_flag(2);
      if (p) static_cast<soc_image_stop_info*>(p)->result = 1;
      break;
    case SOC_IMAGE_THUMB:
      if (p) thumb(static_cast<soc_image_thumb_info*>(p));
      break;
    case SOC_IMAGE_FRAME_SET:
      if (p) SOC_Image_Dec_FrameSet_Process(static_cast<soc_image_frame_set_info*>(p));
      break;
    case SOC_IMAGE_HDMI_SET:  // the HDMI check and frame set
      SOC_Image_Dec_HDMISet_Process(static_cast<soc_image_hdmi_set_info*>(p));
      break;
    case SOC_IMAGE_EXIT:
      stop_process(nullptr);
      g_dec.state = SOC_IMAGE_ENDED;
      SOC_Exit_Frame();
      break;
    default: break;
  }
  SOC_Consume_Message(m);
}
