// The image player.
#include "player_image.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "omx_image_decoders.h"
#include "soc_image_omx_socdec.h"
#include "sys/soc_file.h"
#include "sys/soc_image_util.h"
#include "zarnof/zarnof_file.h"
#include "zarnof/zarnof_path.h"
#include "zarnof/zarnof_screen.h"

// Shared by the viewer's calls, the message handler and the engine's notifier.
PlayerImageOp g_PlayerImageOp;

namespace {

struct codec_row {
  char16_t pattern[16];
  int codec;
};
constexpr codec_row conImageFileCodecMap[] = {
    {u"*.jpg", IMAGE_CODEC_JPEG}, {u"*.gif", IMAGE_CODEC_GIF}, {u"*.bmp", IMAGE_CODEC_BMP}, {u"*.png", IMAGE_CODEC_PNG}};

// A picture with a side this small or smaller, including an unknown size of 0, is given the whole
// frame by player_image_fit.
constexpr int conMinSide = 7;
// Keeps the pause under one second, since usleep may reject 1000000 microseconds or more.
constexpr int conMaxPaceMs = 999;

// What the viewer hands over for the next decode; applied once the running one is closed.
struct staged {
  // The flags mark what was handed over since the last apply_stage. A null buffer or zero width
  // can therefore be staged too, and unset fields leave the engine's value as it is.
  bool path_set, buffer_set, width_set, height_set, codec_set;
  char path[PLAYER_IMAGE_ACTUAL_PATH];
  int codec;
  void* buffer;
  int width, height;
};
staged g_stage;

// Number of the current decode, sent along as lParam. Messages still queued from an earlier decode
// carry an older number and are dropped.
std::atomic<LPARAM> g_serial{0};

// Closes the engine's graph with its callbacks silenced.
void close_graph(int release) {
  // The stop flag has to be up during the close and down again afterwards, or the next graph would
  // stay silenced too.
  soc_image_omx_socdec_set_stop_flag(2);
  soc_image_omx_socdec_close(release);
  soc_image_omx_socdec_set_stop_flag(0);
  soc_image_omx_socdec_set_dec_flag(IMAGE_DEC_CLOSED);
}

// Ends whatever the engine holds: without release only for a complete picture.
void end_decode() {
  // The decode flag is read before close_graph overwrites it with IMAGE_DEC_CLOSED.
  if (soc_image_omx_socdec_get_state() != IMAGE_ENGINE_NONE)
    close_graph(soc_image_omx_socdec_get_dec_flag() == IMAGE_DEC_DONE ? 0 : 1);
  g_PlayerImageOp.state = PLAYER_IMAGE_STOPPED;
  // With running at 0, player_image_message_next_frame ignores whatever is still queued.
  g_PlayerImageOp.running = 0;
}

void apply_stage() {
  staged& s = g_stage;
  if (s.codec_set) soc_image_omx_socdec_set_codec(s.codec);
  if (s.path_set) {
    soc_image_omx_socdec_set_thumbnail_offset_init();
    soc_image_omx_socdec_set_out_format_rgb();
    soc_image_omx_socdec_set_filepath(s.path);
  }
  if (s.buffer_set) soc_image_omx_socdec_set_buffer(s.buffer);
  if (s.width_set) soc_image_omx_socdec_set_decoder_out_width(s.width);
  if (s.height_set) soc_image_omx_socdec_set_decoder_out_height(s.height);
  // Clearing the flags lets a later decode without new settings reuse what the engine already has.
  s.path_set = s.buffer_set = s.width_set = s.height_set = s.codec_set = false;
}

void post(WPARAM code) { PostMessageW(g_PlayerImageOp.window, WM_PLAYERNOTIFY, code, g_serial.load()); }

}  // namespace

void player_image_init(HWND window) {
  g_PlayerImageOp.window = window;
  soc_image_app_fbus_set_on();
  g_PlayerImageOp.state = PLAYER_IMAGE_STOPPED;
  RECT r{};
  GetScreenRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  image_set_image_frame_size(w, h);
  soc_image_omx_socdec_init();
  soc_image_omx_socdec_set_notifier(SOC_Image_Dec_NextFrame_CMD);
}

void player_image_deinit() {
  // Stops first, while the engine can still close its graph, and removes the notifier before the
  // engine itself goes.
  player_image_stop();
  soc_image_omx_socdec_set_notifier(nullptr);
  soc_image_omx_socdec_deinit();
  soc_image_app_fbus_set_off();
}

// The first matching pattern wins, with 0 (S_OK) meaning a match. A name such as a.jpeg fits none
// of them and gives IMAGE_CODEC_UNKNOWN.
int player_image_get_codec_by_file(LPCWSTR path) {
  for (const codec_row& row : conImageFileCodecMap)
    if (PathMatchSpecExW(path, reinterpret_cast<LPCWSTR>(row.pattern), 0) == 0) return row.codec;
  return IMAGE_CODEC_UNKNOWN;
}

bool player_image_set_filepath(LPCWSTR path) {
  staged& s = g_stage;
  s.codec = player_image_get_codec_by_file(path);
  s.codec_set = true;
  char actual[PLAYER_IMAGE_ACTUAL_PATH] = {};
  // A path that does not fit is not decoded (no codec) rather than cut.
  if (!PathVirtualToActual(path, actual, sizeof actual)) {
    s.codec = IMAGE_CODEC_UNKNOWN;
    actual[0] = '\0';
  }
  // An empty path is staged after a failure as well, so the previous picture is not decoded again
  // in its place.
  memcpy(s.path, actual, sizeof actual);
  s.path_set = true;
  return s.codec != IMAGE_CODEC_UNKNOWN;
}

// The staged setters take effect at the next player_image_do_process. The getters ask the engine,
// so until then they return the values of the current decode.
void player_image_set_buffer(void* pixels) { g_stage.buffer = pixels, g_stage.buffer_set = true; }
void player_image_set_decoder_out_width(int w) { g_stage.width = w, g_stage.width_set = true; }
void player_image_set_decoder_out_height(int h) { g_stage.height = h, g_stage.height_set = true; }
int player_image_get_decoder_out_width() { return soc_image_omx_socdec_get_decoder_out_width(); }
int player_image_get_decoder_out_height() { return soc_image_omx_socdec_get_decoder_out_height(); }
void player_image_set_codec(int codec) { g_stage.codec = codec, g_stage.codec_set = true; }
int player_image_get_codec() { return soc_image_omx_socdec_get_codec(); }
const char* player_image_get_filepath() { return soc_image_omx_socdec_get_filepath(); }
void* player_image_get_buffer() { return soc_image_omx_socdec_get_buffer(); }
void player_image_set_thumbnail_offset_init() { soc_image_omx_socdec_set_thumbnail_offset_init(); }
void player_image_set_dec_flag(int status) { soc_image_omx_socdec_set_dec_flag(status); }
int player_image_get_dec_flag() { return soc_image_omx_socdec_get_dec_flag(); }
void player_image_set_width(int w) { soc_image_omx_socdec_set_width(w); }
void player_image_set_height(int h) { soc_image_omx_socdec_set_height(h); }
int player_image_get_width() { return soc_image_omx_socdec_get_width(); }
int player_image_get_height() { return soc_image_omx_socdec_get_height(); }
int player_image_omx_socdec_nextframe() {
  soc_image_omx_socdec_dec_comp_fill_buffer();
  return 1;
}
int player_image_omx_socdec_effect_nextframe() { return player_image_omx_socdec_nextframe(); }
int player_image_get_state() { return g_PlayerImageOp.state; }
void player_image_set_state(int state) { g_PlayerImageOp.state = state; }
int player_video_get_call_state() { return g_PlayerImageOp.running; }
void player_video_set_call_state(int flag) { g_PlayerImageOp.running = flag; }

// Fits a picture of ow by oh into W by H, keeping its proportions and never enlarging it, apart
// from the tiny sizes that get the whole frame. W and H must be above 0, as they are divisors.
void player_image_fit(int ow, int oh, int W, int H, int* w, int* h) {
  if (ow <= conMinSide || oh <= conMinSide) {
    *w = W, *h = H;
  } else if (ow <= W && oh <= H) {
    *w = ow, *h = oh;
  } else {
    // Products in 64 bits: sides come from the picture's header.
    const auto by_width = [&] { *w = W, *h = int(int64_t(oh) * W / ow); };
    const auto by_height = [&] { *w = int(int64_t(ow) * H / oh), *h = H; };
    // Whole-number quotients give a first guess that is then corrected. For 1000 x 700 in 800 x
    // 600 both are 1, by_height gives a width of 857, which is too wide, and by_width settles on
    // 800 x 560.
    if (oh / H < ow / W) {
      by_width();
      if (*h > H) by_height();
    } else {
      by_height();
      if (*w > W) by_width();
    }
  }
  *w += *w & 1;
}

void player_image_adment_dec_out_size() {
  FILE* f = SOC_fopen(soc_image_omx_socdec_get_filepath(), "rb");
  // Without a readable file the output size stays as it was set.
  if (f == nullptr) return;
  const int W = image_get_image_default_width(), H = image_get_image_default_height();
  // Sizes left at 0 make player_image_fit choose the whole frame.
  int ow = 0, oh = 0;
  soc_image_omx_socdec_get_org_size(soc_image_omx_socdec_get_codec(), f, &ow, &oh, W, H);
  int w = 0, h = 0;
  player_image_fit(ow, oh, W, H, &w, &h);
  SOC_fclose(f);
  soc_image_omx_socdec_set_decoder_out_width(w);
  soc_image_omx_socdec_set_decoder_out_height(h);
}

// The order matters: the old decode is closed before the staged settings reach the engine, and the
// serial number rises before the new one starts, so late messages of the old one no longer match.
int player_image_do_process() {
  if (g_PlayerImageOp.state != PLAYER_IMAGE_STOPPED || soc_image_omx_socdec_get_state() != IMAGE_ENGINE_NONE)
    end_decode();
  apply_stage();
  player_image_adment_dec_out_size();
  g_serial.fetch_add(1);
  g_PlayerImageOp.running = 1;
  soc_image_omx_socdec_set_stop_flag(0);
  // At 0 the first GIF frame is announced without a pause.
  g_PlayerImageOp.frames = 0;
  g_PlayerImageOp.state = PLAYER_IMAGE_DECODING;
  if (soc_image_omx_socdec_get_codec() == IMAGE_CODEC_UNKNOWN) {
    // Nothing can decode it: told like a failed decode.
    soc_image_omx_socdec_set_dec_flag(IMAGE_DEC_FAILED);
    // The message leads player_image_message_next_frame to the IMAGE_DEC_FAILED case, which closes
    // the graph and posts PLAYER_IMAGE_ERROR.
    post(PLAYER_IMAGE_FAILED);
    return IMAGE_DEC_FAILED;
  }
  return soc_image_omx_socdec_do_process();
}

void player_image_stop() {
  if (g_PlayerImageOp.state == PLAYER_IMAGE_STOPPED && soc_image_omx_socdec_get_state() == IMAGE_ENGINE_NONE) return;
  end_decode();
}

int player_image_omx_socdec_endframe(int release) {
  close_graph(release);
  return 1;
}

int player_image_omx_socdec_effect_endframe(int, int, int release) { return player_image_omx_socdec_endframe(release); }

bool player_image_notice_is_current(LPARAM lParam) { return lParam == g_serial.load(); }

void player_image_message_proc(HWND window, WPARAM wParam, LPARAM lParam) {
  const WPARAM code = wParam & 0xFFFF;
  // The range test relies on the notice codes lying between PLAYER_IMAGE_FRAME and
  // PLAYER_IMAGE_HW_FAILED. The code just admits the message; what happens next depends on the
  // engine's decode flag at that moment.
  if (code < PLAYER_IMAGE_FRAME || code > PLAYER_IMAGE_HW_FAILED || !player_image_notice_is_current(lParam)) return;
  player_image_message_next_frame(window);
}

void player_image_message_next_frame(HWND) {
  if (g_PlayerImageOp.running == 0) return;
  switch (soc_image_omx_socdec_get_dec_flag()) {
    case IMAGE_DEC_FRAME:
      g_PlayerImageOp.frames.fetch_add(1);
      player_image_omx_socdec_nextframe();
      break;
    case IMAGE_DEC_DONE:
      player_image_omx_socdec_endframe(0);
      g_PlayerImageOp.state = PLAYER_IMAGE_STOPPED;
      // The restart keeps the serial number, so its notices stay current, and it applies no staged
      // settings. The count returns to 0 for the new round.
      if (soc_image_omx_socdec_get_codec() == IMAGE_CODEC_GIF) {  // the animation loops
        g_PlayerImageOp.frames = 0;
        g_PlayerImageOp.state = PLAYER_IMAGE_DECODING;
        soc_image_omx_socdec_do_process();
      }
      break;
    case IMAGE_DEC_FAILED:
      player_image_omx_socdec_endframe(1);
      g_PlayerImageOp.state = PLAYER_IMAGE_STOPPED;
      post(PLAYER_IMAGE_ERROR);
      break;
    // The state stays PLAYER_IMAGE_DECODING, because the software JPEG decoder takes over the same
    // picture once the graph is closed.
    case IMAGE_DEC_HW_FAILED:
      player_image_omx_socdec_endframe(1);
      soc_image_omx_socdec_jpeg_sw_dec_do();
      break;
    default: break;
  }
}

// The engine's notifier: turns the decode flag into a message for the window, so the follow-up
// runs in the message handler. A flag without a case of its own is reported as
// PLAYER_IMAGE_FAILED.
void SOC_Image_Dec_NextFrame_CMD() {
  const int status = soc_image_omx_socdec_get_dec_flag();
  WPARAM code = PLAYER_IMAGE_FAILED;
  if (status == IMAGE_DEC_FRAME) code = PLAYER_IMAGE_FRAME;
  else if (status == IMAGE_DEC_DONE) code = PLAYER_IMAGE_DONE;
  else if (status == IMAGE_DEC_HW_FAILED) code = PLAYER_IMAGE_HW_FAILED;
  if (soc_image_omx_socdec_get_codec() == IMAGE_CODEC_GIF) {
    const int delay = g_PlayerImageOp.delay;
    // The pause uses the delay stored at the previous notice, so a frame stays up for its own time
    // before the next is announced. Delays of 0 or above 999 ms are skipped, not shortened.
    if (g_PlayerImageOp.frames > 0 && (status == IMAGE_DEC_DONE || status == IMAGE_DEC_FRAME) && delay >= 1 &&
        delay <= conMaxPaceMs)
      usleep(useconds_t(delay) * 1000);
    // GIF delays count hundredths of a second: 10 becomes 100 ms. Storing it after the pause
    // leaves it for the next notice.
    g_PlayerImageOp.delay = g_image_gif_delay.load() * 10;
  }
  post(code);
}
