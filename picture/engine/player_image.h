// The image player: the viewer's layer over the image decode engine. It picks the codec from
// the file name, fits the output to the screen, starts and stops decodes, paces and loops GIF
// animations, falls back from the hardware to the software JPEG decoder, and turns the engine's
// completions into WM_PLAYERNOTIFY messages (lParam: the decode's serial) for the window.
#pragma once

#include <atomic>
#include <cstdint>

#include "zarnof/zarnof.h"

// wParam of WM_PLAYERNOTIFY.
inline constexpr WPARAM PLAYER_IMAGE_FRAME = 20, PLAYER_IMAGE_DONE = 21, PLAYER_IMAGE_FAILED = 22,
                        PLAYER_IMAGE_HW_FAILED = 23, PLAYER_IMAGE_ERROR = 4;
inline constexpr int PLAYER_IMAGE_DECODING = 1, PLAYER_IMAGE_STOPPED = 3;
inline constexpr int PLAYER_IMAGE_ACTUAL_PATH = 780;

struct PlayerImageOp {
  HWND window;
  std::atomic<int32_t> state;
  std::atomic<int32_t> running;
  std::atomic<int32_t> frames;  // GIF frames delivered since the decode started
  std::atomic<int32_t> delay;   // ms, of the frame now shown
};
extern PlayerImageOp g_PlayerImageOp;

void player_image_init(HWND window);
void player_image_deinit();
// Stages the file (codec, actual path) for the next player_image_do_process; false when the
// path cannot be converted whole.
bool player_image_set_filepath(LPCWSTR path);
int player_image_get_codec_by_file(LPCWSTR path);
// Staged like the path: applied when the next decode starts.
void player_image_set_buffer(void* pixels);
void player_image_set_decoder_out_width(int w);
void player_image_set_decoder_out_height(int h);
int player_image_get_decoder_out_width();
int player_image_get_decoder_out_height();
void player_image_set_codec(int codec);
int player_image_get_codec();
const char* player_image_get_filepath();
void* player_image_get_buffer();
void player_image_set_thumbnail_offset_init();
void player_image_set_dec_flag(int status);
int player_image_get_dec_flag();
void player_image_set_width(int w);
void player_image_set_height(int h);
int player_image_get_width();
int player_image_get_height();
int player_image_omx_socdec_nextframe();
int player_image_omx_socdec_effect_nextframe();
int player_image_get_state();
void player_image_set_state(int state);
int player_video_get_call_state();
void player_video_set_call_state(int flag);
// The output size fitted to the screen from the picture's own size (w, h: in and out).
void player_image_fit(int ow, int oh, int screen_w, int screen_h, int* w, int* h);
void player_image_adment_dec_out_size();
int player_image_do_process();
void player_image_stop();
int player_image_omx_socdec_endframe(int release);
int player_image_omx_socdec_effect_endframe(int effect, int keep, int release);
// Codes 20 to 23 of the running decode (lParam its serial) run the next-frame step.
void player_image_message_proc(HWND window, WPARAM wParam, LPARAM lParam);
void player_image_message_next_frame(HWND window);
// True when the notice's lParam is the serial of the decode now running.
bool player_image_notice_is_current(LPARAM lParam);
// The engine's notifier: posts the notice for the status (on the component's thread).
void SOC_Image_Dec_NextFrame_CMD();
